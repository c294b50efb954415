#pragma once

#include "ui/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// Device-independent bitmaps: a 40-byte header, a colour table (8 bits: up to 256
// entries blue, green, red, 0) and rows bottom-up (row 0 is the bottom line; a
// negative height stores them top-down), each padded to a multiple of 4 bytes.
constexpr std::uint32_t BI_RGB = 0;
constexpr unsigned DIB_RGB_COLORS = 0;

struct rgb_quad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    bool operator==(const rgb_quad &) const = default;
};

struct bitmap_info_header {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bit_count = 8;
    std::uint32_t compression = BI_RGB;
    std::uint32_t size_image = 0;
    std::int32_t x_pels_per_meter = 0;
    std::int32_t y_pels_per_meter = 0;
    std::uint32_t clr_used = 0;
    std::uint32_t clr_important = 0;
};

struct UI_API bitmap_info {
    bitmap_info_header header;
    std::vector<rgb_quad> colors; // 8 bits: the table (clr_used entries, 0 meaning 256)
    // Entries the pixels may index: clr_used, or 256 for 8 bits when it is 0.
    int table_size() const;
};

// Bytes per row: width * bits rounded up to a multiple of 32 bits (1037 at 8 bits: 1040).
UI_API int dib_stride(int width, int bit_count);

// A bitmap in memory: header, table and pixel rows.
class UI_API dib {
  public:
    dib() = default;
    // 8 bits (256 table entries, all black) or 24 bits; rows zeroed.
    dib(int width, int height, int bit_count);

    int width() const { return info.header.width; }
    int height() const { return info.header.height < 0 ? -info.header.height : info.header.height; }
    int bit_count() const { return info.header.bit_count; }
    int stride() const { return dib_stride(width(), bit_count()); }
    // Row r counted from the bottom line (r = 0) whatever the storage order.
    std::uint8_t *row(int r);
    const std::uint8_t *row(int r) const;
    // Header sane and the rows all there.
    bool valid() const;

    bitmap_info info;
    std::vector<std::uint8_t> bits;
};

// The BMP file of a bitmap: 14-byte file header ("BM", file size, 0, 0, offset of
// the pixels), the 40-byte header, the colour table and the rows as stored.
// Empty for a bitmap that is not valid().
UI_API std::string bmp_file_bytes(const dib &d);

// Writes bmp_file_bytes through a temporary file. False, and an older file left
// as it was, when it cannot be written.
UI_API bool write_bmp(const std::string &path, const dib &d);

// Writes the bitmap as a PNG file (8-bit pixels through their colour table),
// through a temporary file like write_bmp.
UI_API bool write_png(const std::string &path, const dib &d);

// Nearest-neighbour stretch of a DIB's rectangle (xs, ys, ws, hs; ys counts rows
// from the bottom, as the header's origin is the lower-left corner) onto 32-bit
// pixels 0x00RRGGBB of a destination rectangle (xd, yd, wd, hd; yd from the top).
// Destination column i takes source column xs + (2i + 1) ws / (2 wd); destination
// row j counted from the bottom of the rectangle takes source row
// ys + (2j + 1) hs / (2 hd). Pixels outside the destination size are clipped;
// indices outside the colour table give black. False for a header it cannot show
// (not 8 or 24 bits, compressed, empty rectangles).
struct stretch_target {
    std::uint32_t *pixels;
    int stride; // in pixels
    int width, height;
};
UI_API bool stretch_dib_to(const stretch_target &dst, int xd, int yd, int wd, int hd, int xs,
                           int ys, int ws, int hs, const void *bits, const bitmap_info &info);

} // namespace ui
