#include "b16_layout.h"
#include "halm/io_b16.h"

#include "api/generic_error.h"
#include "frame2d/image_info.h"
#include "frame2d/little_endian.h"
#include "frame2d/qor_file_io.h"
#include "frame2d/raw16_scaling.h"
#include "frame2d/read_function.h"
#include "frame2d/reader_region.h"

#include <algorithm>
#include <cstring>

void read_b16(qor::image& im, const std::string& path, qor::qorRect region) {
    qor_file_io file(path, true);
    const auto* p = static_cast<const unsigned char*>(file.view);
    const std::uint64_t size = file.size;
    if (size < b16::header_size)
        qor::raise<qor::FileError>(b16::source, 84);
    if (std::memcmp(p, "PCO-", 4) != 0)
        qor::raise<qor::FileError>(b16::source, 78);
    if (get_u16(p + b16::size_at) != b16::header_size)
        qor::raise<qor::FileError>(b16::source, 81);
    const int width = get_u16(p + b16::width_at);
    const int height = get_u16(p + b16::height_at);
    // Every row must be there before any is read.
    if (size < b16::header_size + std::uint64_t(width) * std::uint64_t(height) * 2)
        qor::raise<qor::FileError>(b16::source, 84);
    // The text ends at its zero or with its field.
    const char* text = reinterpret_cast<const char*>(p + b16::text_at);
    const char* field_end = reinterpret_cast<const char*>(p + b16::header_size);
    const std::string info(text, std::find(text, field_end, '\0'));

    const qor::qorRect r = reader_region(width, height, im, region, false);
    if (r.is_empty())
        qor::raise<qor::FileError>(b16::source, 91);
    double offset = 0.0, scale = 1.0;
    parse_image_info(im, info, offset, scale);

    // Image row t is stored row y end - 1 - t; rows and columns of the image
    // count from the region's start. Every element of the three stores is
    // written, and the range of the values found on the way.
    const int nx = r.x1 - r.x0;
    qor::arrayStore<float, 2>& values = im.data();
    qor::arrayStore<bool, 2>& bkgr = im.bkgr();
    qor::range_lanes range;
    for_file_rows(file, b16::header_size, std::size_t(width) * 2, r.y0, r.y1,
                  [&](int stored_row, const unsigned char* stored) {
                      const int t = r.y1 - 1 - stored_row;
                      raw16_row_to_values(stored + std::size_t(r.x0) * 2, nx, scale, offset,
                                          values.row(t), bkgr.row(t));
                      range.add_row(values.row(t), bkgr.row(t), nullptr, nx);
                  });
    im.roi().fill(true);
    im.keep_counted_range(range);
    im.info.name = path;
    file.close();
}

qor::image* read_b16_file(qor::imagesList& list, const std::string& path, qor::qorRect region) {
    return read_new_image(list, [&](qor::image& im) { read_b16(im, path, region); });
}
