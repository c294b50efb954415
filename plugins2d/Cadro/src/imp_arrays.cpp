#include "cadro/io_imp.h"
#include "imp_internal.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "frame2d/qor_file_io.h"
#include "frame2d/safe_write.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <zlib.h>

// Arrays are stored little-endian, as they lie in memory here.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(bool) == 1 && sizeof(float) == 4);

namespace {

using imp_io::source;

// Bytes per gzip call: large enough to keep zlib busy, small enough for its
// unsigned count.
constexpr std::size_t chunk = std::size_t(1) << 22;
constexpr unsigned gzip_buffer = 1u << 18;

struct array_lines {
    int open_failed;
    int short_data;
    int raw_small;
    int missing;
    const char* missing_text;
};

constexpr array_lines float_read{434, 440, 448, 455, "Data File missing"};
constexpr array_lines mask_read{467, 473, 481, 488, "File error!"};

class gz_file {
public:
    explicit gz_file(gzFile f) : file(f) {}
    ~gz_file() {
        if (file)
            gzclose(file);
    }
    gz_file(const gz_file&) = delete;
    gz_file& operator=(const gz_file&) = delete;
    // Z_OK when the stream was flushed and closed cleanly.
    int close() {
        int result = gzclose(file);
        file = nullptr;
        return result;
    }
    gzFile file;
};

// Plain gzip streams that any inflater reads. Noisy float values hardly
// repeat: Huffman coding alone ("1h") packs them as tightly as the default
// level, four times faster. Masks repeat a lot: level 1 keeps them small and
// is faster still.
constexpr const char* float_mode = "wb1h";
constexpr const char* mask_mode = "wb1";

void write_bytes(safe_write& save, const std::string& path, const char* log_text, const void* data,
                 std::size_t bytes, const char* mode, int open_line, int write_line) {
    std::string target = path + ".gz";
    get_log().set_level(5).write(log_text).write(target);
    gz_file gz(gzopen(save.temporary_for(target).c_str(), mode));
    if (!gz.file)
        qor::raise<qor::SystemError>(source, open_line, "Error in gzOpen", 0);
    gzbuffer(gz.file, gzip_buffer);
    const char* p = static_cast<const char*>(data);
    for (std::size_t done = 0; done < bytes;) {
        unsigned n = unsigned(std::min(chunk, bytes - done));
        if (gzwrite(gz.file, p + done, n) <= 0)
            qor::raise<qor::FileError>(source, write_line, "Not enough data");
        done += n;
    }
    // The last block reaches the file only here: a failure now is a failed write.
    if (gz.close() != Z_OK)
        qor::raise<qor::FileError>(source, write_line, "Not enough data");
}

// A small file needs no large buffer: making and clearing one costs more than
// reading a small array.
unsigned read_buffer(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || st.st_size >= off_t(gzip_buffer))
        return gzip_buffer;
    return std::max(8192u, unsigned(st.st_size) + 1);
}

template <class T> void resize_for(qor::arrayStore<T, 2>& store, int width, int height) {
    if (!(store.owned && store.size[0] == width && store.size[1] == height))
        store.resize(width, height);
}

// Bytes from the file into the store. A mask byte other than 0 or 1 is no
// bool: any set byte counts as set.
template <class T> void take_bytes(T* target, const char* source_bytes, std::size_t bytes) {
    if constexpr (std::is_same_v<T, bool>) {
        auto* t = reinterpret_cast<unsigned char*>(target);
        for (std::size_t k = 0; k < bytes; ++k)
            t[k] = source_bytes[k] != 0;
    } else {
        std::memcpy(target, source_bytes, bytes);
    }
}

template <class T> void settle_bytes(T* target, std::size_t bytes) {
    if constexpr (std::is_same_v<T, bool>)
        take_bytes(target, reinterpret_cast<const char*>(target), bytes);
}

// Deflate makes at most 1032 bytes of one compressed byte.
constexpr std::uint64_t max_inflate_ratio = 1032;

// Refuses, before the store is made, an array whose file is too short to hold
// it: a raw file shorter than the array, or a ".gz" file that could not
// inflate to it.
template <class T>
void check_length(const std::string& path, int width, int height, const array_lines& lines) {
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(T);
    struct stat st;
    if (::stat((path + ".gz").c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode) && std::uint64_t(st.st_size) * max_inflate_ratio < bytes)
            qor::raise<qor::FileError>(source, lines.short_data, "Not enough data");
        return;
    }
    if (::stat(path.c_str(), &st) != 0)
        qor::raise<qor::FileError>(source, lines.missing, lines.missing_text);
    if (S_ISREG(st.st_mode) && std::uint64_t(st.st_size) < bytes)
        qor::raise<qor::FileError>(source, lines.raw_small, "File too small");
}

// Fills the store from the ".gz" file, or else from the raw file; the ".gz"
// stream is read in pieces and refused as soon as it ends short.
template <class T>
void read_bytes(const std::string& path, qor::arrayStore<T, 2>& store, int width, int height,
                bool log_missing_gz, const array_lines& lines) {
    const std::string gz_path = path + ".gz";
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(T);
    bool compressed = log_missing_gz ? file_exists(gz_path) : access(gz_path.c_str(), F_OK) == 0;
    if (compressed) {
        gz_file gz(gzopen(gz_path.c_str(), "rb"));
        if (!gz.file)
            qor::raise<qor::SystemError>(source, lines.open_failed, "Error in gzOpen", 0);
        gzbuffer(gz.file, read_buffer(gz_path));
        resize_for(store, width, height);
        char* p = reinterpret_cast<char*>(store.data);
        for (std::size_t done = 0; done < bytes;) {
            unsigned n = unsigned(std::min(chunk, bytes - done));
            int got = gzread(gz.file, p + done, n);
            if (got <= 0)
                qor::raise<qor::FileError>(source, lines.short_data, "Not enough data");
            settle_bytes(reinterpret_cast<T*>(p + done), std::size_t(got));
            done += std::size_t(got);
        }
        return;
    }
    if (!file_exists(path))
        qor::raise<qor::FileError>(source, lines.missing, lines.missing_text);
    qor_file_io mapped(path, true);
    if (mapped.size < bytes)
        qor::raise<qor::FileError>(source, lines.raw_small, "File too small");
    resize_for(store, width, height);
    take_bytes(store.data, static_cast<const char*>(mapped.view), bytes);
    mapped.close();
}

} // namespace

void write_float_data(safe_write& save, const std::string& path,
                      const qor::arrayStore<float, 2>& values) {
    write_bytes(save, path, "Writing compressed array:", values.data,
                std::size_t(values.count) * sizeof(float), float_mode, 501, 505);
}

void write_mask_data(safe_write& save, const std::string& path,
                     const qor::arrayStore<bool, 2>& mask) {
    write_bytes(save, path, "writing compressed array:", mask.data, std::size_t(mask.count),
                mask_mode, 523, 527);
}

void check_float_data(const std::string& path, int width, int height) {
    check_length<float>(to_backslashes(path), width, height, float_read);
}

void check_mask_data(const std::string& path, int width, int height) {
    check_length<bool>(to_backslashes(path), width, height, mask_read);
}

void check_unfilled(const std::string& header_path, std::uint64_t bytes) {
    struct stat st;
    if (::stat(header_path.c_str(), &st) == 0 &&
        std::uint64_t(st.st_size) * max_inflate_ratio < bytes)
        qor::raise<qor::FileError>(source, 54);
}

void read_float_data(const std::string& path, qor::arrayStore<float, 2>& values, int width,
                     int height) {
    read_bytes(to_backslashes(path), values, width, height, false, float_read);
}

void read_mask_data(const std::string& path, qor::arrayStore<bool, 2>& mask, int width,
                    int height) {
    read_bytes(to_backslashes(path), mask, width, height, true, mask_read);
}
