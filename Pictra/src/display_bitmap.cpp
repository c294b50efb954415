// The display bitmap of the image document: the active image as 8-bit indices
// into the palette's colours.
#include "pictra/image_doc.h"

#include "daxo/images.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cstring>
#include <new>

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
    const double paint_lo = p.paint_lo, paint_hi = p.paint_hi;
    const double pale_lo = p.pale_lo, pale_hi = p.pale_hi;
    const double a = (paint_hi - paint_lo) / range, b = paint_lo - display_min * a;
    const double c = (pale_hi - pale_lo) / range, d = pale_lo - display_min * c;
    const std::uint8_t roi_bkgr = p.roi_bkgr, pale_bkgr = p.pale_bkgr;

    const std::size_t stride = row_stride(w);
    std::uint8_t* bits = find_bitmap_bits();
    for (int i = 0; i < rows; ++i) {
        const std::size_t at = std::size_t(i) * std::size_t(w);
        const float* value = values + at;
        const bool* background = bkgr + at;
        const bool* inside = roi + at;
        std::uint8_t* out = bits + std::size_t(i) * stride;
        for (int j = 0; j < w; ++j) {
            if (background[j])
                out[j] = inside[j] ? roi_bkgr : pale_bkgr;
            else if (inside[j])
                out[j] = index_of(double(value[j]) * a + b, paint_lo, paint_hi);
            else
                out[j] = index_of(double(value[j]) * c + d, pale_lo, pale_hi);
        }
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
