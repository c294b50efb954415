#include "photonics_input.h"
#include "ruvel/io_photonics.h"

#include "api/generic_error.h"
#include "daxo/messages.h"
#include "frame2d/image_info.h"
#include "frame2d/read_function.h"
#include "frame2d/reader_region.h"

#include <algorithm>
#include <vector>

using namespace photonics;

namespace {

// The fixed layout: 512 rows of 648 packed pixels, each followed by 3 bytes
// that are dropped.
constexpr int tif_rows = 512;
constexpr int tif_columns = 648;
constexpr std::size_t tif_stride = 972;
constexpr std::size_t tif_skip = 3;

// The signed little-endian word at the position; false when it lies past the
// end of the file or cannot be read.
bool word_at(std::FILE* f, std::uint64_t length, std::uint64_t pos, int& word) {
    std::uint8_t b[2];
    if (pos + 2 > length || fseeko(f, off_t(pos), SEEK_SET) != 0 || std::fread(b, 1, 2, f) != 2)
        return false;
    word = std::int16_t(std::uint16_t(b[0] | (b[1] << 8)));
    return true;
}

} // namespace

void read_tif(qor::image& im, const std::string& path, qor::qorRect region) {
    file_ptr f = open_bytes(path);
    if (!f)
        qor::raise<qor::FileError>(source, 162);
    std::uint8_t header[8] = {};
    std::fread(header, 1, sizeof header, f.get());
    if (std::ferror(f.get()))
        qor::raise<qor::FileError>(source, 168);

    // The rows with their dropped bytes in one read; the unpacking steps over
    // those.
    constexpr std::size_t row_step = tif_stride + tif_skip;
    std::vector<std::uint8_t>& rows = zeroed_rows(tif_rows * row_step);
    std::fread(rows.data(), 1, rows.size(), f.get());
    if (std::ferror(f.get()))
        qor::raise<qor::FileError>(source, 186);
    f.reset();

    // Width and height are the values of the first directory's second and
    // third entries, at fixed places after its offset.
    f = open_bytes(path);
    if (!f)
        qor::raise<qor::FileError>(source, 191);
    std::uint64_t length = 0;
    if (!file_length(f.get(), length))
        qor::raise<qor::FileError>(source, 191);
    const std::uint64_t ifd = std::uint64_t(header[4]) | std::uint64_t(header[5]) << 8 |
                              std::uint64_t(header[6]) << 16 | std::uint64_t(header[7]) << 24;
    const std::uint64_t width_pos = 2 * ((ifd + 24) / 2 - 1);
    int width = 0, height = 0;
    if (!word_at(f.get(), length, width_pos, width))
        qor::raise<qor::FileError>(source, 197);
    if (!word_at(f.get(), length, width_pos + 12, height))
        qor::raise<qor::FileError>(source, 205);
    f.reset();

    // The rows hold 648 pixels: a file describing anything else does not fit
    // them.
    if (width < tif_columns || width > tif_columns + 2 || height > tif_rows)
        qor::raise<qor::FileError>(source, 218);
    qor::qorRect r = reader_region(std::min(width, tif_columns), height, im, region);
    if (r.x1 == 0 && r.y1 == 0)
        qor::raise<qor::FileError>(source, 218);

    double offset, scale;
    parse_image_info(im, "", offset, scale);
    unpack12_region(rows.data(), row_step, r, im);
    im.info.name = path;
}

qor::image* read_tif_file(qor::imagesList& list, const std::string& path, qor::qorRect region) {
    try {
        return read_new_image(list, [&](qor::image& im) { read_tif(im, path, region); });
    } catch (const qor::FileError& e) {
        qor::message(e.what);
        throw;
    }
}
