/*
 * Pixelwise arithmetic on float images and conversion between the background and ROI masks, all
 * done in place or into a store the caller supplies. The binary operations compare sizes first
 * and, on a mismatch, report it and return with their stores unchanged. Most of the loops run
 * through row_pairs, which hands matching rows of two stores to a lambda. The masks decide which
 * pixels take part in the division and the contrast change, while the subtractions cover the whole
 * image.
 */
#include "algorithms/core/image_arithmetic.h"

#include "algorithms/core/quiet_mode.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using masked_ops::same_sizes;

// f(row of a, row of b, row length) over the rows of two stores of one size,
// each addressed with its own row stride.
template <class A, class B, class F>
void row_pairs(A& a, B& b, F f) {
    // The extent comes from `a` alone, so callers must have established that both stores have the
    // same size before coming here.
    const int nx = a.size[0], ny = a.size[1];
    for (int y = 0; y < ny; ++y)
        f(a.row(y), b.row(y), nx);
}

const char* const different_dimensions =
    "Images have different dimensions. Procedure is terminated";

template <class T>
void copy_store(const qor::arrayStore<T, 2>& source, qor::arrayStore<T, 2>& destination,
                const char* routine) {
    if (source.size[0] != destination.size[0]) {
        algo::report(std::string("(") + routine +
                     ") BitMaps Have Different Horizontal Dimensions!");
        return;
    }
    if (source.size[1] != destination.size[1]) {
        algo::report(std::string("(") + routine + ") BitMaps Have Different Vertical Dimensions!");
        return;
    }
    // A store copied onto itself already holds the result, so the row copies are skipped.
    if (source.data == destination.data)
        return;
    row_pairs(destination, source, [](T* d, const T* s, int nx) { std::copy_n(s, nx, d); });
}

// to := not from, then from := all `from_becomes`: the two mask conversions.
void convert_mask(bool_store& from, bool_store& to, bool from_becomes) {
    if (!same_sizes(from, to)) {
        algo::report_always("Different dimensions");
        return;
    }
    row_pairs(from, to, [from_becomes](bool* f, bool* t, int nx) {
        for (int x = 0; x < nx; ++x) {
            // `to` must be taken from the old flag before the next statement overwrites it: a true
            // in `from` gives false in `to`, and `from` then becomes the constant whatever it
            // held.
            t[x] = !f[x];
            f[x] = from_becomes;
        }
    });
}

} // namespace

// The two mask parameters are unnamed and play no part: background pixels and pixels outside the
// ROI are subtracted too.
void subtract_image(float_store& a, const bool_store&, const float_store& b, const bool_store&) {
    if (!same_sizes(a, b)) {
        algo::report(different_dimensions);
        return;
    }
    row_pairs(a, b, [](float* ra, const float* rb, int nx) {
        for (int x = 0; x < nx; ++x)
            ra[x] = ra[x] - rb[x];
    });
}

void difference_clamped(const float_store& a, const float_store& b, float_store& c) {
    if (!same_sizes(a, b) || !same_sizes(a, c)) {
        algo::report(different_dimensions);
        return;
    }
    const int nx = a.size[0], ny = a.size[1];
    for (int y = 0; y < ny; ++y) {
        const float* ra = a.row(y);
        const float* rb = b.row(y);
        float* rc = c.row(y);
        for (int x = 0; x < nx; ++x) {
            const float v = ra[x] - rb[x];
            // Negative differences become 0, so 3 - 5 gives 0 while 5 - 3 gives 2. A NaN fails the
            // comparison and is passed on.
            rc[x] = v < 0.0f ? 0.0f : v;
        }
    }
}

void divide_image(float_store& a, const bool_store& a_bkgr, const bool_store& a_roi,
                  const float_store& b, const bool_store& b_bkgr, const bool_store& b_roi) {
    if (!same_sizes(a, b)) {
        algo::report("Images Have Different Dimensions");
        return;
    }
    // Masks that do not fit their image mark no pixel as processed.
    const bool fit = algo::masks_fit(a, a_bkgr, a_roi) && algo::masks_fit(b, b_bkgr, b_roi);
    const int nx = a.size[0], ny = a.size[1];
    for (int y = 0; y < ny; ++y) {
        float* ra = a.row(y);
        const float* rb = b.row(y);
        if (!fit) {
            std::fill_n(ra, nx, 0.0f);
            continue;
        }
        const bool* ab = a_bkgr.row(y);
        const bool* ar = a_roi.row(y);
        const bool* bb = b_bkgr.row(y);
        const bool* br = b_roi.row(y);
        for (int x = 0; x < nx; ++x) {
            // Both images must have the pixel processed, and the divisor must exceed 1e-10 in
            // magnitude; a NaN divisor fails that test as well. Pixels that fail are set to 0
            // rather than left alone.
            const bool divide = algo::processed(ab[x], ar[x]) && algo::processed(bb[x], br[x]) &&
                                std::fabs(rb[x]) > 1e-10f;
            ra[x] = divide ? ra[x] / rb[x] : 0.0f;
        }
    }
}

void nonlinear_contrast(float_store& a, const bool_store& bkgr, const bool_store& roi,
                        float power) {
    float m = -1e30f;
    algo::for_processed(a, bkgr, roi, [&m](float v, int, int) {
        if (v > m)
            m = v;
    });
    // With no processed pixel, m is still -1e30 and ends here too, so the division by m below has
    // a positive divisor.
    if (!(m > 0.0f)) {
        algo::report_always("Image is Absent or Negative");
        return;
    }
    algo::for_processed(a, bkgr, roi, [m, power](float& v, int, int) {
        // Scaling by the maximum keeps the peak in place: with m = 200 and power 0.5, a value of
        // 50 becomes 200 * sqrt(0.25) = 100, and 200 stays 200. A negative value under a
        // fractional power gives NaN, and the pixel then keeps its old value.
        const float r = m * std::pow(v / m, power);
        if (!std::isnan(r))
            v = r;
    });
}

void background_to_roi(bool_store& bkgr, bool_store& roi) {
    convert_mask(bkgr, roi, false);
}

void roi_to_background(bool_store& roi, bool_store& bkgr) {
    convert_mask(roi, bkgr, true);
}

void copy_ROI(const bool_store& source, bool_store& destination) {
    copy_store(source, destination, "copy_ROI");
}

void copy_field(const float_store& source, float_store& destination) {
    copy_store(source, destination, "copy_field");
}
