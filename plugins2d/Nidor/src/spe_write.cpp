#include "nidor/io_spe.h"
#include "spe_layout.h"

#include "api/counted_lanes.h"
#include "api/generic_error.h"
#include "api/string_utils.h"
#include "frame2d/free_space.h"
#include "frame2d/image_info.h"
#include "frame2d/little_endian.h"
#include "frame2d/safe_write.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// Counts are written as they lie in memory here.
static_assert(std::endian::native == std::endian::little);

namespace {

// The scaling of the last image written; its information text is made from
// these.
double spe_scale = 1.0;
double spe_offset = 0.0;

[[noreturn]] void fail_write() {
    qor::raise<qor::FileError>(spe::source, 363);
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

std::vector<unsigned char> header_of(int width, int height, const std::string& text) {
    std::vector<unsigned char> h(spe::header_size, 0);
    std::string date = date_string();
    std::memcpy(&h[spe::date_at], date.data(), std::min<std::size_t>(date.size(), 8));
    put_u16(&h[spe::height_at], std::uint16_t(height));
    put_u16(&h[spe::width_at], std::uint16_t(width));
    put_u16(&h[spe::type_at], spe::type_u16);
    put_u16(&h[spe::rows_at], std::uint16_t(height));
    std::memcpy(&h[spe::version_at], "01.000 02/01/90", 16);
    std::memcpy(&h[spe::text_at], text.c_str(), text.size() + 1);
    put_u32(&h[spe::id_at], spe::id_value);
    put_f64(&h[3000], 0.0);
    put_f64(&h[3008], 1.0);
    put_f64(&h[3489], 0.0);
    put_f64(&h[3497], 1.0);
    return h;
}

// Nearest count, halves away from zero, kept within 1..32767 (NaN gives 1).
// A negative v rounds below 1, and so does NaN; from 32768 up the count is
// above 32767; in between the truncation is the count. So the row runs
// without branches and vectorises.
inline std::uint16_t count_of(float value, double scale, double offset) {
    const double v = double(float(double(value) * scale + offset)); // narrowed, as the file wants
    double r = v >= 0.0 ? v + 0.5 : 0.0;
    r = r >= 1.0 ? r : 1.0;
    r = r < double(spe::max_count) ? r : double(spe::max_count);
    return std::uint16_t(std::int32_t(r));
}

// One file row: 0 for background (where a mask is given), else the fixed
// count when every value is one, else the value's count.
template <bool Masked>
void counts_row(const float* __restrict v, const bool* __restrict background, int n,
                std::uint16_t fixed, double scale, double offset, std::uint16_t* __restrict out) {
    const auto* b = reinterpret_cast<const unsigned char*>(background);
    for (int x = 0; x < n; ++x) {
        const std::uint16_t count = fixed ? fixed : count_of(v[x], scale, offset);
        out[x] = Masked ? std::uint16_t(count & (std::uint16_t(b[x] & 1u) - 1u)) : count;
    }
}

} // namespace

void write_spe(const qor::image* im, const std::string& path) {
    const qor::arrayStore<float, 2>& values = im->data_const();
    const qor::arrayStore<bool, 2>* bkgr = im->has_bkgr() ? &im->bkgr_const() : nullptr;
    const int width = values.size[0], height = values.size[1];
    check_free_space(path, std::uint64_t(width) * std::uint64_t(height) * 2 + 4612, spe::source,
                     270);
    // Readers take both sizes as signed 16-bit numbers: a larger image could
    // only come back as another one.
    if (width > spe::max_count || height > spe::max_count)
        fail_write();

    // The extremes of one running comparison from 1e30 and -1e30; which zero
    // they hold does not change the scaling.
    qor::range_lanes lanes;
    for (int y = 0; y < height; ++y)
        lanes.add_row(values.row(y), bkgr ? bkgr->row(y) : nullptr, nullptr, width);
    const float lo = lanes.min() < 1e30f ? lanes.min() : 1e30f;
    const float hi = lanes.max() > -1e30f ? lanes.max() : -1e30f;
    float range = hi - lo;
    std::uint16_t fixed = 0; // the count of every value, when they are all one
    if (std::fabs(range) < 1e-10f && std::fabs(hi) < 1e-10f) {
        spe_scale = 1.0;
        spe_offset = 1.0;
        fixed = 1;
    } else if (std::fabs(range) < 1e-10f) {
        spe_offset = 0.0;
        spe_scale = double(spe::max_count) / double(hi);
        fixed = spe::max_count;
    } else {
        spe_scale = double(float(spe::max_count - 1) / range);
        spe_offset = 1.0 - double(lo) * spe_scale;
    }

    std::string text;
    if (!fitted_image_info_text(*im, float(spe_offset), float(spe_scale),
                                spe::id_at - spe::text_at - 1, text))
        fail_write();
    std::vector<unsigned char> header = header_of(width, height, text);

    // A new file beside the old one, renamed over it only when complete.
    safe_write save;
    file_ptr file(std::fopen(save.temporary_for(path).c_str(), "wb"));
    if (!file || std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
        fail_write();
    // Rows are converted into a block of about a megabyte, written at once.
    const int block_rows = std::max(1, int((std::size_t(1) << 20) / (std::size_t(width) * 2 + 1)));
    // Filled before it is written: no clearing.
    const std::size_t block_values =
        std::size_t(width) * std::size_t(std::max(1, std::min(block_rows, height)));
    std::unique_ptr<std::uint16_t[]> block(new std::uint16_t[block_values]);
    for (int r0 = 0; r0 < height; r0 += block_rows) {
        const int rows = std::min(block_rows, height - r0);
        for (int r = r0; r < r0 + rows; ++r) {
            const int y = height - 1 - r;
            std::uint16_t* out = block.get() + std::size_t(r - r0) * std::size_t(width);
            if (bkgr)
                counts_row<true>(values.row(y), bkgr->row(y), width, fixed, spe_scale, spe_offset,
                                 out);
            else
                counts_row<false>(values.row(y), nullptr, width, fixed, spe_scale, spe_offset,
                                  out);
        }
        const std::size_t bytes = std::size_t(rows) * std::size_t(width) * 2;
        if (std::fwrite(block.get(), 1, bytes, file.get()) != bytes)
            fail_write();
    }
    if (std::fclose(file.release()) != 0)
        fail_write();
    save.commit(spe::source, 363);
}
