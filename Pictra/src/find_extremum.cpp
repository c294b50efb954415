/*
 * Locates a dark or bright spot inside a square of an image, to a fraction of a pixel. One pass
 * finds the smallest and largest values of the square and of its border, and their comparison
 * decides whether there is a spot and of which kind. A weighted mean over a small window around
 * the extreme pixel then gives the position. The result is false, with the square's centre in x
 * and y, when no spot stands out.
 */
#include "pictra/find_extremum.h"

#include <algorithm>
#include <cstddef>

namespace {

// The square's centre pixel, held on the image.
bool centre_of(const qor::image& im, const ui::rect& q, double& x, double& y) {
    // Integer division drops a half: left 10 and right 15 give 12. The inner max keeps the upper
    // bound at 0 for an empty image, since clamp needs bounds in order.
    x = std::clamp((q.left + q.right) / 2, 0, std::max(im.nx - 1, 0));
    y = std::clamp((q.top + q.bottom) / 2, 0, std::max(im.ny - 1, 0));
    return false;
}

// Pixel values with background read as the image's smallest active value, which
// is only computed when a background pixel is met.
class pixel_values {
public:
    // Only pointers and a reference into the image are held, so the image must outlive this
    // object. A null bkgr_ means the image has no background mask.
    explicit pixel_values(const qor::image& im)
        : im_(im), data_(im.data_const().data),
          bkgr_(im.bkgr_store ? im.bkgr_store->data : nullptr) {}

    const float* row(int r) const { return data_ + std::size_t(r) * std::size_t(im_.nx); }
    const bool* background(int r) const {
        return bkgr_ ? bkgr_ + std::size_t(r) * std::size_t(im_.nx) : nullptr;
    }
    double background_value() {
        // The minimum is looked up once and reused for later background pixels.
        if (!have_bg_) {
            bg_ = im_.min_value();
            have_bg_ = true;
        }
        return bg_;
    }

private:
    const qor::image& im_;
    const float* data_;
    const bool* bkgr_;
    double bg_ = 0.0;
    bool have_bg_ = false;
};

} // namespace

bool find_extremum(const qor::image& im, const ui::rect& square, int size, double& x, double& y) {
    // Below 3 pixels a side there is no inner pixel to compare with the border. The test is
    // repeated after clipping, which may shrink the square.
    if (square.width() < 3 || square.height() < 3)
        return centre_of(im, square, x, y);
    // Only pixels of the image are read; callers give squares on it.
    const ui::rect q{std::max(square.left, 0), std::max(square.top, 0),
                     std::min(square.right, im.nx), std::min(square.bottom, im.ny)};
    if (q.width() < 3 || q.height() < 3)
        return centre_of(im, square, x, y);
    pixel_values values(im);

    // The extremes with the pixel of their first occurrence column by column, and
    // the extremes of the border; read row by row.
    double lo = 0.0, hi = 0.0, border_lo = 0.0, border_hi = 0.0;
    int lo_c = -1, lo_r = -1, hi_c = -1, hi_r = -1;
    bool any = false, any_border = false;
    for (int r = q.top; r < q.bottom; ++r) {
        const float* d = values.row(r);
        const bool* b = values.background(r);
        const bool border_row = r == q.top || r == q.bottom - 1;
        for (int c = q.left; c < q.right; ++c) {
            const double v = b && b[c] ? values.background_value() : double(d[c]);
            if (!any) {
                lo = hi = v;
                lo_c = hi_c = c;
                lo_r = hi_r = r;
                any = true;
            } else {
                // On equal values the smaller column wins, and within a column the upper row stays
                // because rows are read downwards. Equal minima at column 7, row 2 and column 4,
                // row 5 give column 4.
                if (v < lo || (v == lo && c < lo_c)) {
                    lo = v;
                    lo_c = c;
                    lo_r = r;
                }
                if (v > hi || (v == hi && c < hi_c)) {
                    hi = v;
                    hi_c = c;
                    hi_r = r;
                }
            }
            if (border_row || c == q.left || c == q.right - 1) {
                if (!any_border) {
                    border_lo = border_hi = v;
                    any_border = true;
                } else {
                    border_lo = std::min(border_lo, v);
                    border_hi = std::max(border_hi, v);
                }
            }
        }
    }
    // Both extremes also occur on the border, so nothing inside stands out from it.
    if (lo == border_lo && hi == border_hi)
        return centre_of(im, square, x, y);

    // Size 5 gives h = 2, a window of 5 by 5; sizes below 2 still give 3 by 3. The window is cut
    // at the image edges, not at the square, so it may reach beyond the square.
    const int h = std::max(size, 2) / 2;
    // The extreme farther from the border's range wins, and a tie counts as bright. With a border
    // of 10 to 20 and a square of 4 to 23, 6 below beats 3 above, so the spot is dark.
    const bool dark = border_lo - lo > hi - border_hi;
    const int c0 = dark ? lo_c : hi_c, r0 = dark ? lo_r : hi_r;
    const int left = std::max(c0 - h, 0), right = std::min(c0 + h, im.nx - 1);
    const int top = std::max(r0 - h, 0), bottom = std::min(r0 + h, im.ny - 1);

    // The base: the window's largest value for a dark spot, its smallest for a
    // bright one.
    double base = dark ? lo : hi;
    for (int r = top; r <= bottom; ++r) {
        const float* d = values.row(r);
        const bool* b = values.background(r);
        for (int c = left; c <= right; ++c) {
            const double v = b && b[c] ? values.background_value() : double(d[c]);
            base = dark ? std::max(base, v) : std::min(base, v);
        }
    }
    double sum = 0.0, sum_c = 0.0, sum_r = 0.0;
    for (int r = top; r <= bottom; ++r) {
        const float* d = values.row(r);
        const bool* b = values.background(r);
        for (int c = left; c <= right; ++c) {
            // Measured from the base, weights are zero or negative for a dark spot and zero or
            // positive for a bright one. The sign cancels in the quotient, so both kinds share the
            // same formula.
            const double w = (b && b[c] ? values.background_value() : double(d[c])) - base;
            sum += w;
            sum_c += c * w;
            sum_r += r * w;
        }
    }
    // As the weights share one sign, a zero sum means a flat window; the extreme pixel itself is
    // then the answer and no division takes place.
    if (sum == 0.0) {
        x = c0;
        y = r0;
        return true;
    }
    x = sum_c / sum;
    y = sum_r / sum;
    return true;
}
