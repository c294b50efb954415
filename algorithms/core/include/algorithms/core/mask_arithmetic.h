#pragma once
// Masks and per-pixel arithmetic over the processed pixels of an image.
// A processed pixel has background false and ROI true; routines take the masks
// in that order. A mask whose size differs from its store's marks no pixel as
// processed, so nothing outside a store is ever read.

#include "api/array_store.h"
#include "api/masked_map.h"

#include <bit>
#include <cstdint>
#include <cstring>

using bool_store = qor::arrayStore<bool, 2>;
using float_store = qor::arrayStore<float, 2>;
using int_store = qor::arrayStore<int, 2>;

// Every pixel becomes its negation.
void invert_mask(bool_store& mask);
// Every pixel becomes true.
void fill_mask(bool_store& mask);
// True when at least one pixel of the mask is false.
bool mask_any_clear(const bool_store& mask);
// True when at least one pixel of the mask is true.
bool mask_any_set(const bool_store& mask);

// Smallest and largest processed value; both 0 when no pixel is processed.
// NaN values take no part.
void masked_min_max(const float_store& data, const bool_store& bkgr, const bool_store& roi,
                    float& min, float& max);
// Sum of the processed values, accumulated in single precision in row order,
// over their number; 0 when no pixel is processed.
float masked_mean(const float_store& data, const bool_store& bkgr, const bool_store& roi);
// Operation 1: v + c, 2: v - c, 3: v * c, 4: v / c on the processed pixels; any
// other code, and division by |c| < 1e-10, changes nothing.
void arithmetic_with_constant(float_store& data, const bool_store& bkgr, const bool_store& roi,
                              int operation, float c);
// With the maximum flag 1, processed values above the maximum become it; then,
// with the minimum flag 1, processed values below the minimum become it.
void cut_off_intensities(float_store& data, const bool_store& bkgr, const bool_store& roi,
                         int maximum_flag, float maximum, int minimum_flag, float minimum);
// Multiplies the processed values by target / m, m their largest value, unless m is 0.
void scale_to_max(float_store& data, const bool_store& bkgr, const bool_store& roi, float target);

// Where a trimmed or lengthened image is placed: (a + c, b + d) with the flag
// set, else (c, d).
void crop_origin(int a, int b, int c, int d, int flag, int& x, int& y);

namespace algo {

// The pixel is processed: inside the ROI and outside the background.
inline bool processed(bool bkgr, bool roi) {
    return roi && !bkgr;
}

// The same as 0 or 1, without a branch (a bool holds 0 or 1).
inline int processed_bit(bool bkgr, bool roi) {
    return int(roi) & (int(bkgr) ^ 1);
}

// The first processed pixel of a row at or after x (nx when none), passing
// over the others eight at a time.
inline int next_processed(const bool* bkgr, const bool* roi, int x, int nx) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    for (; x + 8 <= nx; x += 8) {
        std::uint64_t b, r;
        std::memcpy(&b, bkgr + x, 8);
        std::memcpy(&r, roi + x, 8);
        if (const std::uint64_t p = r & ~b) // a byte of 1 where processed
            return x + std::countr_zero(p) / 8;
    }
    while (x < nx && !processed(bkgr[x], roi[x]))
        ++x;
    return x;
}

// Both masks have the store's size.
template <class Store>
bool masks_fit(const Store& data, const bool_store& bkgr, const bool_store& roi) {
    return masked_ops::same_sizes(data, bkgr) && masked_ops::same_sizes(data, roi);
}

// Calls f(value, x, y) for each processed pixel in row order; the store may be const.
template <class Store, class F>
void for_processed(Store& data, const bool_store& bkgr, const bool_store& roi, F f) {
    if (!masks_fit(data, bkgr, roi))
        return;
    const int nx = data.size[0], ny = data.size[1];
    for (int y = 0; y < ny; ++y) {
        auto* d = data.row(y);
        const bool* b = bkgr.row(y);
        const bool* r = roi.row(y);
        for (int x = 0; x < nx; ++x)
            if (processed(b[x], r[x]))
                f(d[x], x, y);
    }
}

} // namespace algo
