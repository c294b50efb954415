/*
 * Turns an image into a map of 1 at contour pixels and 0 elsewhere, in the manner of the Canny
 * edge detector. MyCannyWQ takes gradients from half-window sums of a working copy, labels the
 * peaks across them, and can grade, reject and link these labels. Label 0 means no contour; 1 to 3
 * are rising strengths. The labels then become a mask, where true means no contour, for
 * thin_contour_mask to thin. Data is written only in the last loop, so a cancelled run leaves it
 * unchanged.
 */
#include "algorithms/canny_contour.h"

#include "algorithms/gauss_filter.h"
#include "algorithms/quiet_mode.h"
#include "count_check.h"
#include "row_streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr float half_pi = 1.5707964f;
constexpr float pi_f = 3.1415927f;

// Angle bounds of the four suppression sectors; a bound belongs to the higher sector.
int sector_of(float t) {
    // Sector 0 lies on both sides of the wrap at pi: 0.1 and 3.0 both stand for a nearly
    // horizontal gradient.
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
    // With rw = 5, lw = 0 and bw = uw this gives pi/2, which the shift and wrap below turn into 0,
    // sector 0. A vertical gradient ends at pi/2, sector 2, and so does no gradient at all.
    float t = a == 0.0f && b == 0.0f ? 0.0f : float(std::atan2(double(a), double(b)));
    t = t + half_pi;
    if (t < 0.0f)
        t += pi_f;
    if (t >= pi_f)
        t -= pi_f;
    if (t >= pi_f)
        t -= pi_f;
    return t;
}

constexpr std::array<bool, 512> deletable_codes() {
    std::array<bool, 512> d{};
    // Every code here contains 16, the centre pixel's own bit, so a clear pixel is never deleted.
    // By the weights in thin_contour_mask, 89 = 1 + 8 + 16 + 64 is a contour pixel whose only
    // contour neighbours are the three above it.
    for (int c : {27,  89,  91,  152, 153, 155, 176, 180, 184, 185, 188, 216, 217,
                  219, 240, 244, 248, 249, 252, 308, 408, 409, 411, 432, 436, 440,
                  441, 444, 464, 472, 473, 475, 496, 500, 504, 505, 508})
        d[std::size_t(c)] = true;
    return d;
}
constexpr std::array<bool, 512> deletable = deletable_codes();

// Labels 2 joined to a label 3 through 8-connected processed interior labels 2
// become 3: the fixed point that repeated row-order passes reach.
void keep_connected_weak(int_store &labels, const bool_store &excluded) {
    const int nx = labels.size[0], ny = labels.size[1];
    std::vector<std::int64_t> stack;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (labels(x, y) == 3)
                stack.push_back(std::int64_t(y) * nx + x);
    while (!stack.empty()) {
        const std::int64_t p = stack.back();
        stack.pop_back();
        const int x = int(p % nx), y = int(p / nx);
        for (int j = std::max(1, y - 1); j <= std::min(ny - 2, y + 1); ++j)
            for (int i = std::max(1, x - 1); i <= std::min(nx - 2, x + 1); ++i)
                if (labels(i, j) == 2 && !excluded(i, j)) {
                    // Relabelling before the push lets a pixel enter the stack only once, so the
                    // fill ends.
                    labels(i, j) = 3;
                    stack.push_back(std::int64_t(j) * nx + i);
                }
    }
}

} // namespace

namespace algo::detail {

bool contour_code_deletable(int code) {
    return code >= 0 && code < 512 && deletable[std::size_t(code)];
}

// Sets unlabelled processed pixels to 3 in one scan, counting neighbours of any strength. It works
// in place: a pixel set at x is already the w neighbour at x + 1 and part of row u for the next y.
// The result therefore depends on the scan order.
void canny_link(int_store &labels, const bool_store &excluded) {
    const int nx = labels.size[0], ny = labels.size[1];
    for (int y = 1; y < ny - 1; ++y) {
        const int *u = labels.row(y - 1), *d = labels.row(y + 1);
        int *m = labels.row(y);
        const bool *ex = excluded.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (ex[x] || m[x] != 0)
                continue;
            const bool n = u[x] != 0, ne = u[x + 1] != 0, s = d[x] != 0, se = d[x + 1] != 0,
                       sw = d[x - 1] != 0, w = m[x - 1] != 0, e = m[x + 1] != 0;
            if ((!w && !e && (n || ne || s || se || sw)) || (!n && !s && (w || e)))
                m[x] = 3;
        }
    }
}

} // namespace algo::detail

// Contour pixels are only ever cleared, so thinning adds none, and passes of 0 or less leave the
// mask as it was.
void thin_contour_mask(bool_store &mask, int passes) {
    const int nx = mask.size[0], ny = mask.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    // Contour flags inside a margin of one pixel that is never contour.
    const std::ptrdiff_t stride = nx + 2;
    std::vector<std::uint8_t> object(std::size_t(stride) * std::size_t(ny + 2), 0);
    // Rows -1 and ny are valid and lie in the margin, so the neighbourhood codes need no border
    // test.
    auto row = [&](int y) { return object.data() + std::ptrdiff_t(y + 1) * stride + 1; };
    for (int y = 0; y < ny; ++y) {
        const bool *m = mask.row(y);
        std::uint8_t *o = row(y);
        for (int x = 0; x < nx; ++x)
            o[x] = m[x] ? 0 : 1;
    }
    std::vector<std::uint16_t> column(std::size_t(nx + 2));
    std::vector<std::uint8_t *> doomed;
    // Reads all codes from one unchanged state and only collects the deletable pixels; the caller
    // clears them afterwards. Clearing them at once would alter the codes of pixels still to be
    // read.
    auto sub_pass = [&](std::int64_t &empty, std::int64_t &kept) {
        doomed.clear();
        for (int y = 0; y < ny; ++y) {
            // The - 1 puts the left margin at index 0, so pixel x has its left, own and right
            // columns at col[x], col[x + 1] and col[x + 2].
            const std::uint8_t *u = row(y - 1) - 1, *m = row(y) - 1, *d = row(y + 1) - 1;
            std::uint16_t *col = column.data();
            for (int x = 0; x < nx + 2; ++x)
                col[x] = std::uint16_t(u[x] + 2 * m[x] + 4 * d[x]);
            std::uint8_t *o = row(y);
            for (int x = 0; x < nx; ++x) {
                // A column sum is at most 7, so the code is at most 7 + 56 + 448 = 511, the
                // table's last index.
                const int code = col[x] + 8 * col[x + 1] + 64 * col[x + 2];
                if (code == 0) {
                    ++empty;
                } else if (deletable[std::size_t(code)]) {
                    ++empty;
                    doomed.push_back(o + x);
                } else {
                    ++kept;
                }
            }
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        std::int64_t empty = 0, kept = 0;
        sub_pass(empty, kept);
        bool removed = !doomed.empty();
        for (std::uint8_t *p : doomed)
            *p = 0;
        sub_pass(empty, kept);
        // The counts cover both halves of the pass. A mask without contour gives only code 0, so
        // kept is 0 and the first pass ends here.
        if (empty == 0 || kept == 0)
            break;
        removed = removed || !doomed.empty();
        for (std::uint8_t *p : doomed)
            *p = 0;
        // With nothing deleted, the next pass would see the same codes.
        if (!removed)
            break;
    }
    for (int y = 0; y < ny; ++y) {
        bool *m = mask.row(y);
        const std::uint8_t *o = row(y);
        for (int x = 0; x < nx; ++x)
            m[x] = o[x] == 0;
    }
}

// NL must be 3 to 99. The ratio and reject_weak act only with thresholding, and prefilter changes
// nothing when differential is on, since either one triggers the same smoothing.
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
    // An even NL widens to the next odd window: 4 gives h = 2 and c = 5, as 5 does. NL >= 3 keeps
    // h at 1 or more, which the neighbour reads in the suppression loop need.
    const int h = NL / 2, c = 2 * h + 1;

    bool_store excluded(nx, ny);
    float_store work(nx, ny);
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *b = background.row(y), *r = roi.row(y);
        bool *ex = excluded.row(y);
        float *w = work.row(y);
        for (int x = 0; x < nx; ++x) {
            ex[x] = !algo::processed(b[x], r[x]);
            w[x] = ex[x] ? 0.0f : d[x];
        }
    }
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
        if (double(vmax - vmin) < 1e-6) {
            algo::report("Too Small Signal Range, Procedure is canceled");
            return;
        }
        // With vmin = -2 and vmax = 6, k is about 32, so a difference of 2 becomes about 128.
        const float k = 255.999f / (vmax - vmin);
        for (int y = 0; y < ny; ++y) {
            float *w = work.row(y);
            for (int x = 0; x < nx; ++x)
                w[x] = (w[x] - vmin) * k;
        }
    }

    // Magnitude and suppression sector; only processed pixels enter the sums.
    float_store magnitude(nx, ny);
    magnitude.fill(0.0f);
    std::vector<std::uint8_t> sectors(std::size_t(nx) * std::size_t(ny), 0);
    if (nx >= c && ny >= c) {
        // The differential rescaling moves excluded pixels away from 0, so they are cleared again
        // before the sums.
        float_store source(nx, ny);
        for (int y = 0; y < ny; ++y) {
            const float *w = work.row(y);
            const bool *ex = excluded.row(y);
            float *s = source.row(y);
            for (int x = 0; x < nx; ++x)
                s[x] = ex[x] ? 0.0f : w[x];
        }
        algo::detail::half_window_rows rows(source, h);
        const float wt = rows.weight();
        for (int y = 0; y < ny; ++y) {
            algo::detail::half_window_rows::sums s;
            // Called once per row, before any skip, to keep the sums in step with y.
            if (!rows.next_sums(s))
                continue;
            const bool *ex = excluded.row(y);
            float *m = magnitude.row(y);
            std::uint8_t *sec = sectors.data() + std::size_t(y) * nx;
            for (int x = h; x < nx - h; ++x) {
                if (ex[x])
                    continue;
                // The left side reuses r from h + 1 pixels further left: with h = 2, x = 10 reads
                // r[10] and r[7]. At x = h that index is -1.
                const float rw = s.r[x] * wt, lw = s.r[x - h - 1] * wt;
                const float bw = s.b[x] * wt, uw = s.u[x] * wt;
                const float gx = rw - lw, gy = bw - uw;
                m[x] = std::sqrt(gy * gy + gx * gx);
                sec[x] = std::uint8_t(sector_of(angle_of(rw, lw, bw, uw)));
            }
        }
    }
    // Peaks are now sought in the rescaled difference itself, while the sectors still come from
    // its gradient.
    if (differential)
        for (int y = 0; y < ny; ++y) {
            const float *w = work.row(y);
            const bool *ex = excluded.row(y);
            float *m = magnitude.row(y);
            for (int x = 0; x < nx; ++x)
                if (!ex[x])
                    m[x] = w[x];
        }

    // Non-maximum suppression across the gradient.
    int_store labels(nx, ny);
    labels.fill(0);
    for (int y = h; y < ny - h; ++y) {
        const float *u = magnitude.row(y - 1), *m = magnitude.row(y), *d = magnitude.row(y + 1);
        const bool *ex = excluded.row(y);
        const std::uint8_t *sec = sectors.data() + std::size_t(y) * nx;
        int *l = labels.row(y);
        for (int x = h; x < nx - h; ++x) {
            const float v = m[x];
            // Zero, negative and NaN values all fail this comparison and get no label.
            if (ex[x] || !(double(v) >= 1e-20))
                continue;
            float a, b;
            switch (sec[x]) {
            case 0:
                a = m[x + 1], b = m[x - 1];
                break;
            case 1:
                a = u[x + 1], b = d[x - 1];
                break;
            case 2:
                a = u[x], b = d[x];
                break;
            default:
                a = u[x - 1], b = d[x + 1];
                break;
            }
            // Both comparisons are strict: in a run of 5, 7, 7, 5 neither 7 is labelled.
            if (v > a && v > b)
                l[x] = 3;
        }
    }

    if (thresholding) {
        std::int64_t n = 0;
        float s = 0.0f;
        for (int y = 0; y < ny; ++y) {
            const float *m = magnitude.row(y);
            const bool *ex = excluded.row(y);
            for (int x = 0; x < nx; ++x)
                if (!ex[x]) {
                    ++n;
                    s += m[x];
                }
        }
        if (n < 64) {
            algo::report("Too Small Active Region, Procedure is canceled");
            return;
        }
        // A mean of 10 and a ratio of 1.5 give high = 15 and low = 6: magnitude 15 stays 3, 8
        // becomes 2 and 5 becomes 1.
        const float high = s / float(n) * ratio;
        const float low = high * 0.4f;
        for (int y = 0; y < ny; ++y) {
            const float *m = magnitude.row(y);
            int *l = labels.row(y);
            for (int x = 0; x < nx; ++x) {
                if (l[x] != 3)
                    continue;
                if (m[x] >= low && m[x] < high)
                    l[x] = 2;
                else if (m[x] < low)
                    l[x] = 1;
            }
        }
        // Without this step labels 1 and 2 remain and count as contour, because the mask below
        // tests only for 0.
        if (reject_weak) {
            keep_connected_weak(labels, excluded);
            for (int y = 0; y < ny; ++y) {
                int *l = labels.row(y);
                const bool *ex = excluded.row(y);
                for (int x = 0; x < nx; ++x)
                    if (!ex[x] && l[x] != 3)
                        l[x] = 0;
            }
        }
    }
    // Linking comes after the rejection, so dropped labels cannot start a link, and before the
    // thinning, which can remove surplus pixels it adds.
    if (link)
        algo::detail::canny_link(labels, excluded);

    bool_store mask(nx, ny);
    for (int y = 0; y < ny; ++y) {
        const int *l = labels.row(y);
        const bool *ex = excluded.row(y);
        bool *k = mask.row(y);
        for (int x = 0; x < nx; ++x)
            k[x] = ex[x] || l[x] == 0;
    }
    thin_contour_mask(mask, 100);
    for (int y = 0; y < ny; ++y) {
        const bool *k = mask.row(y);
        float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            d[x] = k[x] ? 0.0f : 1.0f;
    }
}
