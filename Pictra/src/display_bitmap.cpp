// The display bitmap of the image document: the active image as 8-bit indices
// into the palette's colours.
#include "pictra/image_doc.h"

#include "api/wide_loops.h"
#include "daxo/images.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// The 32-byte vector types never cross a call: the row loop builds its own.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

std::uint8_t* allocate_with_new(std::size_t bytes) {
    return new (std::nothrow) std::uint8_t[bytes];
}

ui::bitmap_info_header header_of(const std::uint8_t* block) {
    ui::bitmap_info_header h;
    std::memcpy(&h, block, sizeof h);
    return h;
}

std::size_t table_entries(const ui::bitmap_info_header& h) {
    if (h.clr_used != 0)
        return h.clr_used;
    switch (h.bit_count) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Rows of 8-bit indices are padded to a multiple of 4 bytes.
std::size_t row_stride(int width) { return (std::size_t(width) + 3) & ~std::size_t(3); }

// An index from a value: scaled, clamped into [lo, hi] and truncated; NaN takes lo.
inline std::uint8_t index_of(double v, double lo, double hi) {
    if (!(v >= lo))
        return std::uint8_t(lo);
    if (v > hi)
        return std::uint8_t(hi);
    return std::uint8_t(int(v));
}

// The scale of the values inside the ROI (a, b into [paint_lo, paint_hi]) and
// outside it (c, d into [pale_lo, pale_hi]), and the background indices.
struct index_scale {
    double a, b, c, d;
    double paint_lo, paint_hi, pale_lo, pale_hi;
    std::uint8_t roi_bkgr, pale_bkgr;
};

inline std::uint8_t pixel_index(float value, bool background, bool inside,
                                const index_scale& s) {
    if (background)
        return inside ? s.roi_bkgr : s.pale_bkgr;
    if (inside)
        return index_of(double(value) * s.a + s.b, s.paint_lo, s.paint_hi);
    return index_of(double(value) * s.c + s.d, s.pale_lo, s.pale_hi);
}

using f4 = float __attribute__((vector_size(16)));
using d4 = double __attribute__((vector_size(32)));
using l4 = std::int64_t __attribute__((vector_size(32)));
using i4 = std::int32_t __attribute__((vector_size(16)));
using b4 = std::uint8_t __attribute__((vector_size(4)));
using b16 = std::uint8_t __attribute__((vector_size(16)));

// One row of indices, four pixels at a time with selects in place of the
// branches: the same products, sums, comparisons and truncation per pixel.
QOR_WIDE_LOOPS void index_row(const float* __restrict value, const bool* background,
                              const bool* inside, int w, const index_scale& s,
                              std::uint8_t* __restrict out) {
    const d4 a = {s.a, s.a, s.a, s.a}, b = {s.b, s.b, s.b, s.b};
    const d4 c = {s.c, s.c, s.c, s.c}, d = {s.d, s.d, s.d, s.d};
    const d4 paint_lo = {s.paint_lo, s.paint_lo, s.paint_lo, s.paint_lo};
    const d4 paint_hi = {s.paint_hi, s.paint_hi, s.paint_hi, s.paint_hi};
    const d4 pale_lo = {s.pale_lo, s.pale_lo, s.pale_lo, s.pale_lo};
    const d4 pale_hi = {s.pale_hi, s.pale_hi, s.pale_hi, s.pale_hi};
    const b4 roi_bkgr = {s.roi_bkgr, s.roi_bkgr, s.roi_bkgr, s.roi_bkgr};
    const b4 pale_bkgr = {s.pale_bkgr, s.pale_bkgr, s.pale_bkgr, s.pale_bkgr};
    const l4 byte_of_lane = {0xff, 0xff00, 0xff0000, 0xff000000};
    int j = 0;
    for (; j + 4 <= w; j += 4) {
        f4 v;
        b4 in, bg;
        std::uint32_t in_bytes;
        std::memcpy(&v, value + j, sizeof v);
        std::memcpy(&in, inside + j, sizeof in);
        std::memcpy(&in_bytes, inside + j, sizeof in_bytes);
        std::memcpy(&bg, background + j, sizeof bg);
        // Flag k of the four into lane k, as a whole-lane mask.
        const l4 roi = ((l4{} + std::int64_t(in_bytes)) & byte_of_lane) != 0;
        const d4 x = __builtin_convertvector(v, d4) * (roi ? a : c) + (roi ? b : d);
        const d4 lo = roi ? paint_lo : pale_lo, hi = roi ? paint_hi : pale_hi;
        const d4 clamped = x >= lo ? (x > hi ? hi : x) : lo; // NaN takes lo
        const i4 whole = __builtin_convertvector(clamped, i4);
        b16 bytes;
        std::memcpy(&bytes, &whole, sizeof bytes);
        b4 index = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12); // low bytes: 0..255
        index = bg != 0 ? (in != 0 ? roi_bkgr : pale_bkgr) : index;
        std::memcpy(out + j, &index, sizeof index);
    }
    for (; j < w; ++j)
        out[j] = pixel_index(value[j], background[j], inside[j], s);
}

} // namespace

std::uint8_t* (*ImageDoc::allocate_bitmap)(std::size_t) = &allocate_with_new;

const std::uint8_t* find_bitmap_bits(const std::uint8_t* block) {
    if (!block)
        return nullptr;
    const ui::bitmap_info_header h = header_of(block);
    return block + h.size + table_entries(h) * sizeof(ui::rgb_quad);
}

std::uint8_t* find_bitmap_bits(std::uint8_t* block) {
    return const_cast<std::uint8_t*>(find_bitmap_bits(static_cast<const std::uint8_t*>(block)));
}

std::uint8_t* ImageDoc::find_bitmap_bits() const {
    return ::find_bitmap_bits(display_bitmap.get());
}

ui::bitmap_info ImageDoc::display_info() const {
    ui::bitmap_info info;
    if (!display_bitmap) {
        info.header.width = info.header.height = 0;
        return info;
    }
    info.header = header_of(display_bitmap.get());
    info.colors.resize(256);
    std::memcpy(info.colors.data(), display_bitmap.get() + bitmap_header_size,
                bitmap_table_size);
    return info;
}

bool ImageDoc::build_display_bitmap(int width, int height, bool reset) {
    qor::imagesList& list = qor::get_images();
    qor::image* im = list.current();
    if (!im || width < 0 || height < 0)
        return false;
    im->min_max(display_min, display_max); // the range a reader kept, or one scan
    const qor::value_range range = list.current_range();
    if (range.first > range.second)
        list.set_current_range(display_min, display_max);

    if (display_bitmap) {
        const ui::bitmap_info_header h = header_of(display_bitmap.get());
        if (h.width != width || h.height != height || h.planes != 1 || h.bit_count != 8)
            display_bitmap.reset();
    }
    const std::size_t stride = row_stride(width);
    if (!display_bitmap) {
        const std::size_t bytes =
            bitmap_header_size + bitmap_table_size + stride * std::size_t(height);
        display_bitmap.reset(allocate_bitmap(bytes));
        if (!display_bitmap) {
            qor::message("Memory allocation failture!", false);
            return false;
        }
        // Table entries no pixel uses are left black.
        std::memset(display_bitmap.get(), 0, bitmap_header_size + bitmap_table_size);
    }

    ui::bitmap_info_header h;
    h.size = std::uint32_t(bitmap_header_size);
    h.width = width;
    h.height = height; // positive: image row 0 is the bottom line
    h.planes = 1;
    h.bit_count = 8;
    h.compression = ui::BI_RGB;
    h.size_image = std::uint32_t(stride * std::size_t(height));
    h.x_pels_per_meter = 1;
    h.y_pels_per_meter = 1;
    h.clr_used = 0;
    h.clr_important = 0;
    std::memcpy(display_bitmap.get(), &h, sizeof h);

    refresh_colors();
    if (reset)
        zoom_rect = prev_zoom_rect = ui::rect{0, 0, width, height};
    return true;
}

bool ImageDoc::refresh_display() {
    qor::image* im = qor::get_images().current();
    if (!im || !display_bitmap)
        return false;
    const ui::bitmap_info_header h = header_of(display_bitmap.get());
    const int w = h.width, rows = h.height;
    // A bitmap made for another size is rebuilt by its caller first.
    if (w != im->nx || rows != im->ny)
        return false;
    // Read only: a range the image keeps stays valid.
    const qor::image& shown = *im;
    const float* values = shown.data_const().data;
    const bool* bkgr = shown.bkgr_const().data;
    const bool* roi = shown.roi_mask().data;

    double range = display_max - display_min;
    if (!(range > 1e-5))
        range = 1e-5;
    const image_palette& p = paint_palette;
    index_scale scale;
    scale.paint_lo = p.paint_lo;
    scale.paint_hi = p.paint_hi;
    scale.pale_lo = p.pale_lo;
    scale.pale_hi = p.pale_hi;
    scale.a = (scale.paint_hi - scale.paint_lo) / range;
    scale.b = scale.paint_lo - display_min * scale.a;
    scale.c = (scale.pale_hi - scale.pale_lo) / range;
    scale.d = scale.pale_lo - display_min * scale.c;
    scale.roi_bkgr = p.roi_bkgr;
    scale.pale_bkgr = p.pale_bkgr;

    const std::size_t stride = row_stride(w);
    std::uint8_t* bits = find_bitmap_bits();
    for (int i = 0; i < rows; ++i) {
        const std::size_t at = std::size_t(i) * std::size_t(w);
        std::uint8_t* out = bits + std::size_t(i) * stride;
        index_row(values + at, bkgr + at, roi + at, w, scale, out);
        std::fill(out + w, out + stride, std::uint8_t(0)); // the row's padding
    }
    return true;
}

bool ImageDoc::refresh_colors() {
    if (display_bitmap) {
        const image_palette& p = paint_palette;
        const int first = p.paint_lo, last = p.pale_hi + 1;
        if (first <= last && last < 256)
            std::memcpy(display_bitmap.get() + bitmap_header_size + std::size_t(first) * 4,
                        &p.colors[size_t(first)], std::size_t(last - first + 1) * 4);
    }
    make_display_palette();
    return true;
}

bool ImageDoc::make_display_palette() {
    display_palette.clear();
    if (!display_bitmap)
        return false;
    display_palette.resize(256);
    std::memcpy(display_palette.data(), display_bitmap.get() + bitmap_header_size,
                bitmap_table_size);
    return true;
}
