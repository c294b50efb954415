/*
 * An FLF file's picture size is chosen from the file's length alone; then just the rows of the
 * wanted region are read into a zeroed buffer and unpacked into the image. read_flf does this for
 * an image the caller owns, and read_flf_file runs it on a new image for the list.
 */
#include "photonics_input.h"
#include "ruvel/io_photonics.h"

#include "api/generic_error.h"
#include "frame2d/image_info.h"
#include "frame2d/read_function.h"
#include "frame2d/reader_region.h"

#include <algorithm>
#include <vector>

using namespace photonics;

namespace {

constexpr std::uint64_t header_bytes = 32;

} // namespace

bool flf_size(std::uint64_t length, int& width, int& height) {
    // A full file of this size has 1030 rows of 1950 bytes, so a shorter one is accepted with rows
    // missing.
    if (length >= 1500001) {
        width = 1300;
        height = 1030;
        return true;
    }
    if (length >= 450001 && length <= 1499999) {
        width = 650;
        height = 515;
        return true;
    }
    return false; // exactly 1,500,000 belongs to neither form
}

void read_flf(qor::image& im, const std::string& path, qor::qorRect region) {
    file_ptr f = open_bytes(path);
    if (!f)
        qor::raise<qor::FileError>(source, 63);
    std::uint8_t header[header_bytes];
    std::size_t skipped = std::fread(header, 1, header_bytes, f.get()); // not looked at
    std::uint64_t length = 0;
    if (!file_length(f.get(), length))
        qor::raise<qor::FileError>(source, 67);
    int width = 0, height = 0;
    if (!flf_size(length, width, height))
        qor::raise<qor::FileError>(source, 79);

    double offset, scale;
    parse_image_info(im, "", offset, scale);
    qor::qorRect r = reader_region(width, height, im, region);
    if (r.x1 == 0 && r.y1 == 0)
        qor::raise<qor::FileError>(source, 104);

    // Only the region's rows are read (a window of a large frame is a small
    // read); what the file lacks of them reads as background.
    const std::size_t stride = std::size_t(packed12_stride(width));
    std::vector<std::uint8_t>& rows = zeroed_rows(std::size_t(r.y1 - r.y0) * stride);
    const std::uint64_t start = skipped + std::uint64_t(r.y0) * stride;
    if (start < length) {
        // The last rows may be cut short, so no more is asked for than the file still holds.
        std::size_t present = std::size_t(std::min<std::uint64_t>(rows.size(), length - start));
        if (fseeko(f.get(), off_t(start), SEEK_SET) != 0)
            qor::raise<qor::FileError>(source, 96);
        std::fread(rows.data(), 1, present, f.get());
    }
    // A short read alone is no failure, as the rest of the buffer is 0 and becomes background.
    if (std::ferror(f.get()))
        qor::raise<qor::FileError>(source, 96);
    f.reset();
    // The buffer's first row is the region's first.
    r.y1 -= r.y0;
    // y1 was lowered first because it needs the old y0: rows 100 to 300 become 0 to 200.
    r.y0 = 0;
    unpack12_region(rows.data(), stride, r, im);
    im.info.name = path;
}

qor::image* read_flf_file(qor::imagesList& list, const std::string& path, qor::qorRect region) {
    return read_new_image_as(
        list, [&](qor::image& im) { read_flf(im, path, region); }, source, 155);
}
