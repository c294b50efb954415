#include "nidor/io_spe.h"
#include "spe_layout.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "frame2d/image_info.h"
#include "frame2d/little_endian.h"
#include "frame2d/qor_file_io.h"
#include "frame2d/raw16_scaling.h"
#include "frame2d/read_function.h"
#include "frame2d/reader_region.h"

#include <algorithm>

namespace {

// Rows of the region, the file's first row becoming the image's last; a
// stored 0 is background with value 0. `row` converts n stored values into
// values and background flags. Every element of the three stores is written,
// and the range of the values found on the way.
template <class Row>
void take_rows(qor::image& im, const qor_file_io& file, std::size_t row_bytes,
               std::size_t value_bytes, const qor::qorRect& r, Row row) {
    const int nx = r.x1 - r.x0;
    qor::arrayStore<float, 2>& values = im.data();
    qor::arrayStore<bool, 2>& bkgr = im.bkgr();
    qor::range_lanes range;
    for_file_rows(file, spe::header_size, row_bytes, r.y0, r.y1,
                  [&](int i, const unsigned char* stored) {
                      const int y = (r.y1 - 1) - i;
                      row(stored + std::size_t(r.x0) * value_bytes, nx, values.row(y),
                          bkgr.row(y));
                      range.add_row(values.row(y), bkgr.row(y), nullptr, nx);
                  });
    im.roi().fill(true);
    im.keep_counted_range(range);
}

// 32-bit counts go through single precision first.
void u32_row(const unsigned char* s, int n, double scale, double offset, float* v, bool* b) {
    for (int x = 0; x < n; ++x, s += 4) {
        const std::uint32_t stored = get_u32(s);
        v[x] = stored ? float(double(float(stored)) * scale + offset) : 0.0f;
        b[x] = stored == 0;
    }
}

} // namespace

void read_spe(qor::image& im, const std::string& path, qor::qorRect region) {
    get_log().set_level(5).write("Reading SPE:").write(path);
    qor_file_io file(path, true);
    const auto* p = static_cast<const unsigned char*>(file.view);
    const std::uint64_t size = file.size;
    if (size < spe::header_size)
        qor::raise<qor::FileError>(spe::source, 168);
    if (get_u32(p + spe::id_at) != spe::id_value)
        qor::raise<qor::FileError>(spe::source, 171);
    const int width = get_i16(p + spe::width_at);
    const int height = get_i16(p + spe::rows_at);
    const std::uint16_t type = get_u16(p + spe::type_at);
    if (type != spe::type_u16 && type != spe::type_u32)
        qor::raise<qor::FileError>(spe::source, 246, "Unsupported data type!");
    const std::size_t value_bytes = type == spe::type_u16 ? 2 : 4;
    // Every row must be there before any is read.
    if (width >= 1 && height >= 1 &&
        size < spe::header_size + std::uint64_t(width) * std::uint64_t(height) * value_bytes)
        qor::raise<qor::FileError>(spe::source, 251);

    qor::qorRect r = reader_region(width, height, im, region, false);
    if (r.is_empty())
        qor::raise<qor::FileError>(spe::source, type == spe::type_u16 ? 190 : 220);

    // The text ends at its zero, and never past the header.
    const char* text = reinterpret_cast<const char*>(p + spe::text_at);
    const char* header_end = reinterpret_cast<const char*>(p + spe::header_size);
    double offset = 0.0, scale = 1.0;
    parse_image_info(im, std::string(text, std::find(text, header_end, '\0')), offset, scale);
    im.info.type = 4;

    const std::size_t row_bytes = std::size_t(width) * value_bytes;
    if (type == spe::type_u16)
        take_rows(im, file, row_bytes, 2, r, [&](const unsigned char* s, int n, float* v, bool* b) {
            raw16_row_to_values(s, n, scale, offset, v, b);
        });
    else
        take_rows(im, file, row_bytes, 4, r, [&](const unsigned char* s, int n, float* v, bool* b) {
            u32_row(s, n, scale, offset, v, b);
        });
    im.info.name = path;
    file.close();
}

qor::image* read_spe_file(qor::imagesList& list, const std::string& path, qor::qorRect region) {
    return read_new_image_as(
        list, [&](qor::image& im) { read_spe(im, path, region); }, spe::source, 261);
}
