/*
 * Finds thin contour lines in an image and replaces the image with a 0/1 map of them. Half-window
 * sums around each pixel give a gradient magnitude and one of four directions; a pixel becomes a
 * contour candidate when its magnitude beats both neighbours along that direction. Candidates may
 * then be graded against two thresholds, kept only where they join strong ones, and linked across
 * gaps, before repeated thinning. The label image carries state between the steps: it first holds
 * directions, then labels 0 to 3, and any nonzero label counts as contour at the end. Thinning
 * works on a separate 0/1 mask with a one-pixel margin and also serves callers that have a ready
 * mask.
 */
#include "algorithms/morphology/canny_contour.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "row_streams.h"

#include "api/wide_loops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using algo::detail::label_store;

constexpr float half_pi = 1.5707964f;
constexpr float pi_f = 3.1415927f;

// Angle bounds of the four suppression sectors; a bound belongs to the higher sector.
int sector_of(float t) {
    // Sector 0 takes both ends of the range because angles near 0 and near pi describe almost the
    // same axis. A NaN angle fails each comparison and ends in sector 3.
    if (t < 0.39269909f || t >= 2.7488937f)
        return 0;
    if (t < 1.1780972f)
        return 1;
    if (t < 1.9634955f)
        return 2;
    return 3;
}

// The gradient's angle in [0, pi) from the weighted half-window sums; the
// signs of a and b say which side of each axis is brighter.
float angle_of(float rw, float lw, float bw, float uw) {
    const float gx = rw - lw, gy = bw - uw;
    float a = std::fabs(gx), b = std::fabs(gy);
    if (!(std::fabs(rw) >= std::fabs(lw)))
        a = -a;
    if (!(std::fabs(bw) >= std::fabs(uw)))
        b = -b;
    // The guard keeps signed zeros away from atan2, which would give pi or -pi for some of them. A
    // flat pixel thus always ends at half_pi.
    float t = a == 0.0f && b == 0.0f ? 0.0f : float(std::atan2(double(a), double(b)));
    // The shifted angle lies between about -pi/2 and 3pi/2, and folding it into one half turn
    // gives opposite gradients the same axis. With a = 0, b = -5 the angle is pi, then 3pi/2, then
    // pi/2, the same as for b = 5.
    t = t + half_pi;
    if (t < 0.0f)
        t += pi_f;
    if (t >= pi_f)
        t -= pi_f;
    if (t >= pi_f)
        t -= pi_f;
    return t;
}

// Magnitudes and sectors of the processed pixels h <= x < nx - h of one row
// from its half-window sums (L at x is R at x - h - 1); 0 elsewhere. A rough
// angle (a polynomial atan within 1e-5) settles the sector unless it lies
// within 1e-3 of a bound, where the exact angle decides; near the wrap at 0
// and pi both angles give sector 0. The first loop has no branch, so it runs
// on vectors.
QOR_WIDE_LOOPS void sector_row(const float *__restrict R, const float *__restrict B,
                               const float *__restrict U, float w, int h, int nx,
                               const bool *__restrict bkgr, const bool *__restrict roi,
                               float *__restrict m, std::uint8_t *__restrict sec) {
    // At x = h the left sum is R[-1], so R needs a readable element before its first one.
    for (int x = h; x < nx - h; ++x) {
        const float rw = R[x] * w, lw = R[x - h - 1] * w;
        const float bw = B[x] * w, uw = U[x] * w;
        const float gx = rw - lw, gy = bw - uw;
        const float mag = std::sqrt(gy * gy + gx * gx);
        const float a = std::fabs(rw) >= std::fabs(lw) ? std::fabs(gx) : -std::fabs(gx);
        const float b = std::fabs(bw) >= std::fabs(uw) ? std::fabs(gy) : -std::fabs(gy);
        const float ya = std::fabs(a), xb = std::fabs(b);
        const bool steep = ya > xb;
        // The smaller part goes over the larger, so the polynomial only has to cover 0 to 1. When
        // both are zero the ratio is NaN, which fails the tests for far below and sends the pixel
        // to the exact angle.
        const float r = (steep ? xb : ya) / (steep ? ya : xb);
        const float r2 = r * r;
        float t = r * (0.99997726f +
                       r2 * (-0.33262347f +
                             r2 * (0.19354346f +
                                   r2 * (-0.11643287f + r2 * (0.05265332f + r2 * -0.01172120f)))));
        // These three steps undo the reduction: atan(y/x) is pi/2 - atan(x/y) for the steep half,
        // then the signs of b and a pick the quadrant as atan2 does.
        t = steep ? half_pi - t : t;
        t = b < 0.0f ? pi_f - t : t;
        t = a < 0.0f ? -t : t;
        t = t + half_pi;
        t = t < 0.0f ? t + pi_f : t;
        t = t >= pi_f ? t - pi_f : t;
        const int far =
            int(std::fabs(t - 0.39269909f) >= 1e-3f) & int(std::fabs(t - 1.1780972f) >= 1e-3f) &
            int(std::fabs(t - 1.9634955f) >= 1e-3f) & int(std::fabs(t - 2.7488937f) >= 1e-3f);
        // Counting the bounds passed gives the sector, and the mask returns it to 0 beyond the
        // last bound: t = 2.0 gives 3, while t = 3.0 gives 3 & 0 = 0.
        const int sector = (int(t >= 0.39269909f) + int(t >= 1.1780972f) + int(t >= 1.9634955f)) &
                           -int(t < 2.7488937f);
        const int used = int(roi[x] > bkgr[x]);
        m[x] = algo::detail::processed_or(bkgr[x], roi[x], mag, 0.0f);
        // The sector goes into the high four bits, at most 0x30, so 0x80 is free to mark a pixel
        // whose angle is too close to a bound. Pixels outside the processed region get 0 and never
        // reach the exact path.
        sec[x] = std::uint8_t(-used & ((-far & (sector << 4)) | (~-far & 0x80)));
    }
    for (int x = h; x < nx - h; ++x)
        if (sec[x] == 0x80)
            sec[x] = std::uint8_t(
                sector_of(angle_of(R[x] * w, R[x - h - 1] * w, B[x] * w, U[x] * w)) << 4);
}

constexpr std::array<bool, 512> deletable_codes() {
    std::array<bool, 512> d{};
    // Codes are built in thin_contour_object, where 16 is the bit of the pixel itself; each code
    // here contains it, so an unset pixel is never chosen. The four pixels of a lone 2x2 block
    // have the codes 432, 54, 216 and 27, and 54 is absent, so one pixel survives even though the
    // others go at once. A lone pixel has code 16 and stays.
    for (int c : {27,  89,  91,  152, 153, 155, 176, 180, 184, 185, 188, 216, 217,
                  219, 240, 244, 248, 249, 252, 308, 408, 409, 411, 432, 436, 440,
                  441, 444, 464, 472, 473, 475, 496, 500, 504, 505, 508})
        d[std::size_t(c)] = true;
    return d;
}
constexpr std::array<bool, 512> deletable = deletable_codes();

// Labels 2 joined to a label 3 through 8-connected processed interior labels 2
// become 3: the fixed point that repeated row-order passes reach.
void keep_connected_weak(label_store &labels, const bool_store &bkgr, const bool_store &roi) {
    const int nx = labels.size[0], ny = labels.size[1];
    // Holds pixels of label 3 whose neighbours are still to be searched, as y * nx + x. The order
    // of visits does not change the result.
    std::vector<std::int64_t> stack;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (labels(x, y) == 3)
                stack.push_back(std::int64_t(y) * nx + x);
    while (!stack.empty()) {
        const std::int64_t p = stack.back();
        stack.pop_back();
        const int x = int(p % nx), y = int(p / nx);
        // The clamps leave out the outermost rows and columns, so a label 2 there is not promoted,
        // though a label 3 there still acts as a seed.
        for (int j = std::max(1, y - 1); j <= std::min(ny - 2, y + 1); ++j)
            for (int i = std::max(1, x - 1); i <= std::min(nx - 2, x + 1); ++i)
                if (labels(i, j) == 2 && algo::processed(bkgr(i, j), roi(i, j))) {
                    // Relabelling before the push keeps a pixel from entering the stack twice.
                    labels(i, j) = 3;
                    stack.push_back(std::int64_t(j) * nx + i);
                }
    }
}

} // namespace

namespace algo::detail {

// Gives the thinning table's answer for one neighbourhood code; codes outside 0 to 511 are not
// deletable.
bool contour_code_deletable(int code) {
    return code >= 0 && code < 512 && deletable[std::size_t(code)];
}

// Sets unlabelled interior pixels to 3 where the neighbours suggest an interrupted line. It treats
// labels 1, 2 and 3 alike, so weak labels must be cleared beforehand if they are not to take part.
void canny_link(label_store &labels, const bool_store &bkgr, const bool_store &roi) {
    const int nx = labels.size[0], ny = labels.size[1];
    for (int y = 1; y < ny - 1; ++y) {
        const std::uint8_t *u = labels.row(y - 1), *d = labels.row(y + 1);
        std::uint8_t *m = labels.row(y);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (!algo::processed(b[x], r[x]) || m[x] != 0)
                continue;
            // The scan works in place: a pixel set here is already w for the next pixel and
            // belongs to the row above for the next row, so the result depends on the scan order.
            const bool n = u[x] != 0, ne = u[x + 1] != 0, s = d[x] != 0, se = d[x + 1] != 0,
                       sw = d[x - 1] != 0, w = m[x - 1] != 0, e = m[x + 1] != 0;
            if ((!w && !e && (n || ne || s || se || sw)) || (!n && !s && (w || e)))
                m[x] = 3;
        }
    }
}

// The object holds (nx + 2) * (ny + 2) bytes with a zero margin, and its bytes must be 0 or 1,
// since larger values would push the code past the 512 entries of the table.
void thin_contour_object(std::uint8_t *object, int nx, int ny, int passes) {
    const std::ptrdiff_t stride = nx + 2;
    auto row = [&](int y) { return object + std::ptrdiff_t(y + 1) * stride + 1; };
    std::vector<std::uint16_t> column(std::size_t(nx + 2));
    // Pixels are collected first and cleared after the sub-pass, so all codes of one sub-pass are
    // taken from the same mask.
    std::vector<std::uint8_t *> doomed;
    auto sub_pass = [&](std::int64_t &empty, std::int64_t &kept) {
        doomed.clear();
        for (int y = 0; y < ny; ++y) {
            // The pointers start at the left margin, so col[x + 1] is the column of pixel x and
            // its neighbours are col[x] and col[x + 2].
            const std::uint8_t *u = row(y - 1) - 1, *m = row(y) - 1, *d = row(y + 1) - 1;
            std::uint16_t *col = column.data();
            for (int x = 0; x < nx + 2; ++x)
                col[x] = std::uint16_t(u[x] + 2 * m[x] + 4 * d[x]);
            std::uint8_t *o = row(y);
            for (int x = 0; x < nx; ++x) {
                if ((col[x] | col[x + 1] | col[x + 2]) == 0) {
                    ++empty;
                    continue;
                }
                // Three bits per column, left to right, each column read from top to bottom. The
                // lower right pixel of a 2x2 block has 3 in the left and middle columns, so its
                // code is 3 + 8 * 3 = 27.
                const int code = col[x] + 8 * col[x + 1] + 64 * col[x + 2];
                if (deletable[std::size_t(code)]) {
                    ++empty;
                    doomed.push_back(o + x);
                } else {
                    // Unset pixels beside a set one are counted here too, because their codes are
                    // not in the table.
                    ++kept;
                }
            }
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        std::int64_t empty = 0, kept = 0;
        sub_pass(empty, kept);
        // This must be noted before the second sub-pass, which empties the list.
        bool removed = !doomed.empty();
        for (std::uint8_t *p : doomed)
            *p = 0;
        sub_pass(empty, kept);
        // With nothing set, kept is 0 and the work ends at once. Deletable pixels count as empty,
        // so empty == 0 means that neither sub-pass found one.
        if (empty == 0 || kept == 0)
            break;
        removed = removed || !doomed.empty();
        for (std::uint8_t *p : doomed)
            *p = 0;
        // An unchanged mask would give the same counts and removals in every later pass.
        if (!removed)
            break;
    }
}

} // namespace algo::detail

// In this mask false marks contour and true marks the rest, the reverse of the object bytes, so
// the values are inverted on the way in and out.
void thin_contour_mask(bool_store &mask, int passes) {
    const int nx = mask.size[0], ny = mask.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    // Contour flags inside a margin of one pixel that is never contour.
    const std::ptrdiff_t stride = nx + 2;
    std::vector<std::uint8_t> object(std::size_t(stride) * std::size_t(ny + 2), 0);
    for (int y = 0; y < ny; ++y) {
        const bool *m = mask.row(y);
        std::uint8_t *o = object.data() + (y + 1) * stride + 1;
        for (int x = 0; x < nx; ++x)
            o[x] = m[x] ? 0 : 1;
    }
    algo::detail::thin_contour_object(object.data(), nx, ny, passes);
    for (int y = 0; y < ny; ++y) {
        bool *m = mask.row(y);
        const std::uint8_t *o = object.data() + (y + 1) * stride + 1;
        for (int x = 0; x < nx; ++x)
            m[x] = o[x] == 0;
    }
}

// Only the last loop writes data, so the cancelled cases return before that step. NL is the window
// size, differential takes the magnitude from the difference to a smoothed copy instead of the
// gradient, and ratio scales the mean magnitude to the upper threshold.
void MyCannyWQ(float_store &data, const bool_store &background, const bool_store &roi, int NL,
               bool prefilter, bool differential, bool thresholding, float ratio, bool reject_weak,
               bool link) {
    algo::detail::require_masks(data, background, roi);
    if (NL < 3) {
        algo::report("MyCannyWQ: NL < 3 , Procedure is canceled");
        return;
    }
    if (NL > 99) {
        algo::report("MyCannyWQ: NL > 99 , Procedure is canceled");
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    // An even NL is widened to the next odd window: both 4 and 5 give h = 2 and c = 5. As NL is at
    // least 3, h is at least 1, which keeps the neighbour rows used in the suppression inside the
    // image.
    const int h = NL / 2, c = 2 * h + 1;

    float_store work = algo::detail::processed_values(data, background, roi);
    // The differential mode needs the smoothed copy even when no prefilter is asked for.
    if (prefilter || differential)
        gauss_filter(work, background, roi, 1, float(c));
    if (differential) {
        float vmin = 1e30f, vmax = -1e30f;
        for (int y = 0; y < ny; ++y) {
            const float *d = data.row(y);
            float *w = work.row(y);
            for (int x = 0; x < nx; ++x) {
                w[x] = d[x] - w[x];
                if (w[x] < vmin)
                    vmin = w[x];
                if (w[x] > vmax)
                    vmax = w[x];
            }
        }
        // This keeps the division below away from zero and also catches an empty image, where the
        // range is still -2e30.
        if (double(vmax - vmin) < 1e-6) {
            algo::report("Too Small Signal Range, Procedure is canceled");
            return;
        }
        const float k = 255.999f / (vmax - vmin);
        for (int y = 0; y < ny; ++y) {
            const bool *b = background.row(y), *r = roi.row(y);
            float *w = work.row(y);
            // The subtraction has put nonzero values at unprocessed pixels; they must return to 0
            // because the window sums add them untested.
            for (int x = 0; x < nx; ++x)
                w[x] = algo::processed(b[x], r[x]) ? (w[x] - vmin) * k : 0.0f;
        }
    }

    // From here on the work copy is read only at processed pixels and is 0 at
    // the others, so the window sums need no test (adding +0 to a sum that
    // starts at +0 leaves it as skipping would). The magnitudes replace it, a
    // row once no later window reads it; the differential magnitude is the
    // work value itself. Each label byte holds the pixel's sector above its label.
    label_store labels(nx, ny);
    labels.fill(0);
    if (nx >= c && ny >= c) {
        algo::detail::half_window_rows rows(work, h);
        const float wt = rows.weight();
        std::vector<float> ring(std::size_t(h + 1) * std::size_t(nx));
        // With h = 2 there are three slots: row 0 is copied to work after row 2 is done, just
        // before row 3 takes over its slot.
        auto slot = [&](int y) { return ring.data() + std::size_t(y % (h + 1)) * nx; };
        auto commit = [&](int y) {
            if (!differential)
                std::copy_n(slot(y), nx, work.row(y));
        };
        for (int y = 0; y < ny; ++y) {
            float *m = slot(y);
            // The slot still holds an older row, and sector_row writes only the columns from h to
            // nx - h - 1.
            std::fill_n(m, nx, 0.0f);
            algo::detail::half_window_rows::sums s;
            if (rows.next_sums(s))
                sector_row(s.r, s.b, s.u, wt, h, nx, background.row(y), roi.row(y), m,
                           labels.row(y));
            if (y >= h)
                commit(y - h);
        }
        // The main loop commits up to row ny - 1 - h, which leaves the last h rows in the ring.
        for (int y = std::max(0, ny - h); y < ny; ++y)
            commit(y);
    } else if (!differential) {
        work.fill(0.0f);
    }
    const float_store &magnitude = work;

    // Non-maximum suppression across the gradient; the sectors leave the labels.
    for (int y = h; y < ny - h; ++y) {
        const float *u = magnitude.row(y - 1), *m = magnitude.row(y), *d = magnitude.row(y + 1);
        const bool *b = background.row(y), *r = roi.row(y);
        std::uint8_t *l = labels.row(y);
        for (int x = h; x < nx - h; ++x) {
            const int sector = l[x] >> 4;
            // The sector must go before any skip, or a leftover such as 0x20 would later count as
            // a label.
            l[x] = 0;
            const float v = m[x];
            // The negated comparison drops NaN along with vanishing magnitudes.
            if (!algo::processed(b[x], r[x]) || !(double(v) >= 1e-20))
                continue;
            float a, e;
            switch (sector) {
            case 0:
                a = m[x + 1], e = m[x - 1];
                break;
            case 1:
                a = u[x + 1], e = d[x - 1];
                break;
            case 2:
                a = u[x], e = d[x];
                break;
            default:
                a = u[x - 1], e = d[x + 1];
                break;
            }
            // Both comparisons are strict, so a flat ridge such as 5, 7, 7, 5 gives no candidate.
            if (v > a && v > e)
                l[x] = 3;
        }
    }

    if (thresholding) {
        std::int64_t n = 0;
        float s = 0.0f;
        for (int y = 0; y < ny; ++y) {
            const float *m = magnitude.row(y);
            const bool *b = background.row(y), *r = roi.row(y);
            for (int x = 0; x < nx; ++x)
                if (algo::processed(b[x], r[x])) {
                    ++n;
                    s += m[x];
                }
        }
        if (n < 64) {
            algo::report("Too Small Active Region, Procedure is canceled");
            return;
        }
        // With a mean of 10 and a ratio of 1.5 the thresholds are 15 and 6: magnitude 20 keeps
        // label 3, 9 becomes 2 and 4 becomes 1. Without reject_weak the lower labels stay nonzero
        // and still count as contour.
        const float high = s / float(n) * ratio;
        const float low = high * 0.4f;
        for (int y = 0; y < ny; ++y) {
            const float *m = magnitude.row(y);
            std::uint8_t *l = labels.row(y);
            for (int x = 0; x < nx; ++x) {
                if (l[x] != 3)
                    continue;
                if (m[x] >= low && m[x] < high)
                    l[x] = 2;
                else if (m[x] < low)
                    l[x] = 1;
            }
        }
        if (reject_weak) {
            // Promotion has to come first, since the loop after it clears whatever is not 3.
            keep_connected_weak(labels, background, roi);
            for (int y = 0; y < ny; ++y) {
                std::uint8_t *l = labels.row(y);
                for (int x = 0; x < nx; ++x)
                    if (l[x] != 3)
                        l[x] = 0;
            }
        }
    }
    if (link)
        algo::detail::canny_link(labels, background, roi);

    // Labels are set only at processed pixels.
    const std::ptrdiff_t stride = nx + 2;
    std::vector<std::uint8_t> object(std::size_t(stride) * std::size_t(ny + 2), 0);
    for (int y = 0; y < ny; ++y) {
        const std::uint8_t *l = labels.row(y);
        std::uint8_t *o = object.data() + (y + 1) * stride + 1;
        for (int x = 0; x < nx; ++x)
            o[x] = l[x] != 0;
    }
    // The 100 is a ceiling; thinning ends earlier once a pass removes nothing.
    algo::detail::thin_contour_object(object.data(), nx, ny, 100);
    for (int y = 0; y < ny; ++y) {
        const std::uint8_t *o = object.data() + (y + 1) * stride + 1;
        float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            d[x] = o[x] ? 1.0f : 0.0f;
    }
}
