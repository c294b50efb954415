/*
 * Turns rows of packed 12-bit pixels, two in every three bytes, into float values and background
 * flags. unpack12_region walks the rows of a region, and unpack12_row takes an odd first pixel,
 * whole pairs, then a leftover one. Of a pair, the first pixel is byte 0 and the high half of byte
 * 1, the second the low half and byte 2.
 */
#include "ruvel/io_photonics.h"

namespace {

inline unsigned first_of(const std::uint8_t* b) {
    return unsigned(b[0]) * 16u + (unsigned(b[1]) >> 4);
}

inline unsigned second_of(const std::uint8_t* b) {
    return (unsigned(b[1]) & 15u) * 256u + unsigned(b[2]);
}

// A zero sample sets only the flag; its value slot is left as it was.
inline void put(unsigned v, float*& value, bool*& background) {
    if (v > 0)
        *value = float(v);
    else
        *background = true;
    ++value;
    ++background;
}

} // namespace

int packed12_stride(int width) {
    // Rounded up to an even count: 650 pixels need 975 bytes and get 976.
    int stride = (width * 12 + 7) / 8;
    return stride + stride % 2;
}

void unpack12_row(const std::uint8_t* row, int x0, int x1, float* values, bool* background) {
    int x = x0;
    if (x < x1 && x % 2 == 1) { // a region may start on the second pixel of a pair
        put(second_of(row + 3 * (x / 2)), values, background);
        ++x;
    }
    for (const std::uint8_t* b = row + 3 * (x / 2); x + 1 < x1; x += 2, b += 3) {
        put(first_of(b), values, background);
        put(second_of(b), values, background);
    }
    if (x < x1)
        put(first_of(row + 3 * (x / 2)), values, background);
}

void unpack12_region(const std::uint8_t* rows, std::size_t stride, const qor::qorRect& region,
                     qor::image& im) {
    float* values = im.data().data;
    bool* background = im.bkgr().data;
    const std::size_t nx = std::size_t(im.nx);
    for (int r = region.y0; r < region.y1; ++r) {
        const std::size_t y = std::size_t(r - region.y0);
        unpack12_row(rows + std::size_t(r) * stride, region.x0, region.x1, values + y * nx,
                     background + y * nx);
    }
}
