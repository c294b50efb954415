/*
 * Queries and fills boolean masks and does per-pixel arithmetic on the part of an image that
 * for_processed selects from the bkgr and roi masks. Each image function hands a small lambda to
 * that traversal; statistics gather through captured variables, while the others change pixels in
 * place. An empty selection yields 0 for the statistics and leaves the data unchanged.
 */
#include "algorithms/core/mask_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

using algo::for_processed;

namespace {

// Blocks of a row are folded without a branch per pixel, so the scan runs
// on vectors and still stops soon after the first match.
bool any_equal(const bool_store& mask, bool value) {
    const int nx = mask.size[0], ny = mask.size[1];
    constexpr int block = 1024;
    // As bytes (0 or 1): 1 ^ (cell ^ value) is 1 where they are equal.
    const unsigned char other = value ? 0 : 1;
    for (int y = 0; y < ny; ++y) {
        const unsigned char* r = reinterpret_cast<const unsigned char*>(mask.row(y));
        for (int x0 = 0; x0 < nx; x0 += block) {
            unsigned char found = 0;
            // A row of 2500 cells is scanned in blocks of 1024, 1024 and 452, and found is tested
            // once after each.
            for (int x = x0; x < std::min(nx, x0 + block); ++x)
                found |= r[x] ^ other;
            if (found)
                return true;
        }
    }
    // Also the answer for a mask without cells, whichever value is asked for.
    return false;
}

template <class F>
void each_element(bool_store& mask, F f) {
    const int nx = mask.size[0], ny = mask.size[1];
    for (int y = 0; y < ny; ++y) {
        bool* r = mask.row(y);
        for (int x = 0; x < nx; ++x)
            r[x] = f(r[x]);
    }
}

} // namespace

void invert_mask(bool_store& mask) {
    each_element(mask, [](bool v) { return !v; });
}

void fill_mask(bool_store& mask) {
    each_element(mask, [](bool) { return true; });
}

bool mask_any_clear(const bool_store& mask) {
    return any_equal(mask, false);
}

bool mask_any_set(const bool_store& mask) {
    return any_equal(mask, true);
}

void masked_min_max(const float_store& data, const bool_store& bkgr, const bool_store& roi,
                    float& min, float& max) {
    const float inf = std::numeric_limits<float>::infinity();
    // Starting from reversed infinities lets the first number set both ends. NaN fails both
    // comparisons, so it is ignored.
    float lo = inf, hi = -inf;
    for_processed(data, bkgr, roi, [&](float v, int, int) {
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    });
    // Still reversed means that no number was seen, and both results become 0.
    if (!(lo <= hi))
        lo = hi = 0.0f;
    min = lo;
    max = hi;
}

float masked_mean(const float_store& data, const bool_store& bkgr, const bool_store& roi) {
    float sum = 0.0f;
    long count = 0;
    for_processed(data, bkgr, roi, [&](float v, int, int) {
        sum += v;
        ++count;
    });
    // Unlike the minimum and maximum, the sum takes in NaN, so one such pixel makes the mean NaN.
    return count > 0 ? sum / float(count) : 0.0f;
}

void arithmetic_with_constant(float_store& data, const bool_store& bkgr, const bool_store& roi,
                              int operation, float c) {
    switch (operation) {
    case 1:
        for_processed(data, bkgr, roi, [c](float& v, int, int) { v = v + c; });
        break;
    case 2:
        for_processed(data, bkgr, roi, [c](float& v, int, int) { v = v - c; });
        break;
    case 3:
        for_processed(data, bkgr, roi, [c](float& v, int, int) { v = v * c; });
        break;
    case 4:
        // A divisor this close to zero leaves the data unchanged, as does an unknown operation
        // code.
        if (std::fabs(c) >= 1e-10f)
            for_processed(data, bkgr, roi, [c](float& v, int, int) { v = v / c; });
        break;
    default:
        break;
    }
}

void cut_off_intensities(float_store& data, const bool_store& bkgr, const bool_store& roi,
                         int maximum_flag, float maximum, int minimum_flag, float minimum) {
    const bool cut_max = maximum_flag == 1, cut_min = minimum_flag == 1;
    if (!cut_max && !cut_min)
        return;
    // The maximum is applied first, so the minimum wins if the limits cross: with maximum 5 and
    // minimum 8, a value of 9 becomes 5 and then 8.
    for_processed(data, bkgr, roi, [&](float& v, int, int) {
        if (cut_max && v > maximum)
            v = maximum;
        if (cut_min && v < minimum)
            v = minimum;
    });
}

void scale_to_max(float_store& data, const bool_store& bkgr, const bool_store& roi, float target) {
    float m = 0.0f;
    bool found = false;
    for_processed(data, bkgr, roi, [&](float v, int, int) {
        // Starts from the first number rather than from 0, so a selection of negative values finds
        // its own maximum.
        if (!found && !std::isnan(v)) {
            m = v;
            found = true;
        } else if (v > m)
            m = v;
    });
    // A maximum of 0 cannot be scaled to target and would divide by zero.
    if (!found || m == 0.0f)
        return;
    // Values 2 and 8 with target 4 give a factor of 0.5 and become 1 and 4.
    const float factor = target / m;
    for_processed(data, bkgr, roi, [factor](float& v, int, int) { v = v * factor; });
}

void crop_origin(int a, int b, int c, int d, int flag, int& x, int& y) {
    // With a = 10 and c = 3, x is 13 for any non-zero flag and 3 otherwise.
    x = flag ? a + c : c;
    y = flag ? b + d : d;
}
