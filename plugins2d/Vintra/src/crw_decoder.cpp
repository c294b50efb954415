#include "crw_internal.h"

#include "api/generic_error.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

using crw_io::source;

namespace {

constexpr int sensor_height = 1024;
constexpr int sensor_width = 1552;
constexpr std::size_t row_bytes = 1940; // 194 groups of 10 bytes, 8 samples each
constexpr std::uint32_t pro70_filter = 0x1e4b4e1b;
constexpr char pro70_model[] = "Canon PowerShot Pro70"; // compared with its zero

// The raw area does not fit in the file.
constexpr int short_raw_line = 320;

} // namespace

crw_decoder::~crw_decoder() {
    if (file)
        std::fclose(file);
}

void crw_unpack_group(const std::uint8_t* d, unsigned* p) {
    p[0] = (d[1] * 4u + d[0] / 64u) % 1024u;
    p[1] = (d[0] * 16u + d[3] / 16u) % 1024u;
    p[2] = (d[3] * 64u + d[2] / 4u) % 1024u;
    p[3] = (d[2] * 256u + d[5]) % 1024u;
    p[4] = (d[4] * 4u + d[7] / 64u) % 1024u;
    p[5] = (d[7] * 16u + d[6] / 16u) % 1024u;
    p[6] = (d[6] * 64u + d[9] / 4u) % 1024u;
    p[7] = (d[9] * 256u + d[8]) % 1024u;
}

// The raw rows from the file's position; false when one is cut. Apart from
// the header's checks (and never inlined into them), so that the fuzzers can
// leave this pixel loop without coverage.
namespace {

[[gnu::noinline]] bool unpack_raw_rows(crw_decoder& d) {
    std::uint8_t row[row_bytes];
    unsigned p[8];
    for (int r = 0; r < sensor_height; ++r) {
        if (std::fread(row, 1, row_bytes, d.file) != row_bytes)
            return false;
        std::uint16_t* out = d.raw.data + std::size_t(r) * sensor_width;
        for (const std::uint8_t* g = row; g < row + row_bytes; g += 10, out += 8) {
            crw_unpack_group(g, p);
            for (int k = 0; k < 8; ++k)
                out[k] = std::uint16_t(p[k] * 16u);
        }
    }
    return true;
}

} // namespace

void open_crw(crw_decoder& d, const std::string& path) {
    if (d.file)
        std::fclose(d.file);
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file)
        qor::raise<qor::FileError>(source, 273);
    struct stat st;
    d.file_size = fstat(fileno(d.file), &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    std::memset(d.model, 0, sizeof d.model);

    std::uint8_t mark[2] = {};
    crw_io::input probe(d.file, d.file_size, false);
    if (!probe.bytes(0, mark, 2) || mark[0] != mark[1] || (mark[0] != 'I' && mark[0] != 'M'))
        qor::raise<qor::FileError>(source, 304);
    d.big_endian = mark[0] == 'M';
    const crw_io::input in(d.file, d.file_size, d.big_endian);

    std::uint32_t header_length = 0;
    char signature[8] = {};
    if (!in.u32(2, header_length) || !in.bytes(6, signature, 8) ||
        std::memcmp(signature, "HEAPCCDR", 8) != 0)
        qor::raise<qor::FileError>(source, 289);
    d.root = header_length;

    // The root heap runs from the header's end to the file's end.
    if (d.root <= d.file_size)
        crw_io::find_model(in, d.root, d.file_size - d.root, d.model);
    if (d.model[0] == 0)
        qor::raise<qor::FileError>(source, 292);
    if (std::memcmp(d.model, pro70_model, sizeof pro70_model) != 0)
        qor::raise<qor::FileError>(source, 302);

    d.height = sensor_height;
    d.width = sensor_width;
    d.filter = pro70_filter;
    // Every row must come from the file: a cut file is refused, not read
    // with rows it does not hold.
    const std::uint64_t area = std::uint64_t(sensor_height) * row_bytes;
    if (d.root > d.file_size || area > d.file_size - d.root ||
        fseeko(d.file, off_t(d.root), SEEK_SET) != 0)
        qor::raise<qor::FileError>(source, short_raw_line);
    d.raw.init({sensor_width, sensor_height});
    if (!unpack_raw_rows(d))
        qor::raise<qor::FileError>(source, short_raw_line);
}
