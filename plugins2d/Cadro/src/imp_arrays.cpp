#include "cadro/io_imp.h"
#include "imp_internal.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "frame2d/qor_file_io.h"
#include "frame2d/safe_write.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>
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
// repeat: Huffman coding alone packs them as tightly as the default level,
// four times faster. Masks repeat a lot: level 1 keeps them small and is
// faster still.
struct gzip_settings {
    const char* mode; // for a stream written in one piece
    int level, strategy;
};
constexpr gzip_settings float_settings{"wb1h", 1, Z_HUFFMAN_ONLY};
constexpr gzip_settings mask_settings{"wb1", 1, Z_DEFAULT_STRATEGY};

// An array of more than one piece is deflated in pieces on several threads,
// each a run of whole deflate blocks ended on a byte boundary, so that the
// pieces joined make one gzip stream: any inflater reads it as it reads a
// stream written in one go. A piece starts without the previous one's
// window, which costs the masks a few bytes and the floats (no matches) none.
constexpr std::size_t piece_bytes = std::size_t(1) << 17;

struct deflated_piece {
    std::vector<unsigned char> bytes;
    uLong crc = 0;
    bool ok = false;
};

void deflate_piece(const unsigned char* in, std::size_t n, const gzip_settings& settings,
                   bool last, deflated_piece& out) {
    z_stream s{};
    if (deflateInit2(&s, settings.level, Z_DEFLATED, -MAX_WBITS, 8, settings.strategy) != Z_OK)
        return;
    // The bound of a finished stream, with room for the flush's empty block.
    out.bytes.resize(deflateBound(&s, uLong(n)) + 64);
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = uInt(n);
    s.next_out = out.bytes.data();
    s.avail_out = uInt(out.bytes.size());
    const int result = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.ok = s.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK && s.avail_out > 0);
    out.bytes.resize(s.total_out);
    deflateEnd(&s);
    out.crc = crc32(0, in, uInt(n));
}

// The pieces of bytes [0, n) deflated, several at a time, the last one
// finishing the stream when `last`; false when one failed.
bool deflate_pieces(const char* data, std::size_t n, const gzip_settings& settings, bool last,
                    unsigned cores, std::vector<deflated_piece>& pieces) {
    pieces.resize((n + piece_bytes - 1) / piece_bytes);
    const std::size_t count = pieces.size();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < count;) {
            const std::size_t at = k * piece_bytes;
            deflate_piece(reinterpret_cast<const unsigned char*>(data) + at,
                          std::min(piece_bytes, n - at), settings, last && k + 1 == count,
                          pieces[k]);
        }
    };
    const std::size_t helpers = std::min<std::size_t>(count, cores) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the others share the work.
    }
    work();
    for (std::thread& t : threads)
        t.join();
    return std::all_of(pieces.begin(), pieces.end(), [](const deflated_piece& p) { return p.ok; });
}

void put_le32(unsigned char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

// The gzip stream of the array into the file: the header zlib itself writes
// at level 1 (no name, no time, Unix), the pieces a batch at a time (a few
// per core, so that a large array is never held twice), the check and the
// length.
void write_in_pieces(const std::string& file, const char* data, std::size_t bytes,
                     const gzip_settings& settings, int open_line, int write_line) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        qor::raise<qor::SystemError>(source, open_line, "Error in gzOpen", 0);
    const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 4, 3};
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t batch = std::size_t(cores) * 4 * piece_bytes;
    uLong crc = crc32(0, nullptr, 0);
    std::vector<deflated_piece> pieces;
    for (std::size_t at = 0; at < bytes && ok; at += batch) {
        const std::size_t n = std::min(batch, bytes - at);
        ok = deflate_pieces(data + at, n, settings, at + n == bytes, cores, pieces);
        for (std::size_t k = 0; k < pieces.size() && ok; ++k) {
            const deflated_piece& p = pieces[k];
            ok = std::fwrite(p.bytes.data(), 1, p.bytes.size(), f) == p.bytes.size();
            crc = crc32_combine(crc, p.crc, z_off_t(std::min(piece_bytes, n - k * piece_bytes)));
        }
    }
    unsigned char trailer[8];
    put_le32(trailer, std::uint32_t(crc));
    put_le32(trailer + 4, std::uint32_t(bytes)); // the length modulo 2^32
    ok = ok && std::fwrite(trailer, 1, sizeof trailer, f) == sizeof trailer;
    if (std::fclose(f) != 0 || !ok)
        qor::raise<qor::FileError>(source, write_line, "Not enough data");
}

void write_bytes(safe_write& save, const std::string& path, const char* log_text, const void* data,
                 std::size_t bytes, const gzip_settings& settings, int open_line, int write_line) {
    std::string target = path + ".gz";
    get_log().set_level(5).write(log_text).write(target);
    const std::string file = save.temporary_for(target);
    const char* p = static_cast<const char*>(data);
    if (bytes > piece_bytes) {
        write_in_pieces(file, p, bytes, settings, open_line, write_line);
        return;
    }
    gz_file gz(gzopen(file.c_str(), settings.mode));
    if (!gz.file)
        qor::raise<qor::SystemError>(source, open_line, "Error in gzOpen", 0);
    gzbuffer(gz.file, gzip_buffer);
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
                std::size_t(values.count) * sizeof(float), float_settings, 501, 505);
}

void write_mask_data(safe_write& save, const std::string& path,
                     const qor::arrayStore<bool, 2>& mask) {
    write_bytes(save, path, "writing compressed array:", mask.data, std::size_t(mask.count),
                mask_settings, 523, 527);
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
