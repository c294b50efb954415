/*
 * Two smoothers that replace a pixel using statistics of its used neighbours.
 * ConservativeSmoothing pulls a pixel into limits drawn from square rings around it, while
 * KuwaharaFilter takes the mean of the most uniform of four overlapping quadrants. Both turn
 * neighbourhoods into lists of pointer steps within a padded plane once, then walk those lists for
 * every pixel. The plane is the source that is read, and it must be refilled between passes so
 * that a pass sees the finished values of the one before.
 */
#include "algorithms/filters/edge_keeping_smoothing.h"

#include "algorithms/core/median_filter.h"
#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "padded_plane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const char *conservative_refusal(int ihsl, int islwidth, int iter) {
    if (islwidth < 1)
        return "ConservativeSmoothing: ISLWIDTH < 1 , Procedure is canceled";
    if (islwidth > 31)
        return "ConservativeSmoothing: ISLWIDTH > 31 , Procedure is canceled";
    if (ihsl < 1)
        return "ConservativeSmoothing: IHSL < 1 , Procedure is canceled";
    if (ihsl > 99)
        return "ConservativeSmoothing: IHSL > 99 , Procedure is canceled";
    if (iter < 1)
        return "ConservativeSmoothing: ITER < 1 , Procedure is canceled";
    if (iter > 99)
        return "ConservativeSmoothing: ITER > 99 , Procedure is canceled";
    return nullptr;
}

const char *kuwahara_refusal(int nl, int iter) {
    if (nl < 3)
        return "KuwaharaFilter: NL < 3 , Procedure is canceled";
    if (nl > 99)
        return "KuwaharaFilter: NL > 99 , Procedure is canceled";
    if (iter < 1)
        return "KuwaharaFilter: ITER < 1 , Procedure is canceled";
    if (iter > 99)
        return "KuwaharaFilter: ITER > 99 , Procedure is canceled";
    return nullptr;
}

// The steps of the square rings of radii inner .. inner + width - 1 in their
// gathering order; positions beyond the plane's margins never land inside.
std::vector<std::ptrdiff_t> ring_steps(const algo::detail::padded_plane &P, int inner, int width,
                                       int rx, int ry) {
    std::vector<std::ptrdiff_t> s;
    // Steps longer than the margins are dropped here, so the pixel loops can add a step to a
    // pointer without a bounds check.
    auto take = [&](int dx, int dy) {
        if (std::abs(dx) <= rx && std::abs(dy) <= ry)
            s.push_back(P.step(dx, dy));
    };
    // Top and bottom sides take the corners and the vertical sides leave them out, so no position
    // is counted twice: radius 1 gives 6 + 2 = 8 steps. The order fixes the order of the float
    // sums.
    for (int R = inner; R < inner + width; ++R) {
        for (int c = -R; c <= R; ++c) {
            take(c, -R);
            take(c, R);
        }
        for (int r = -R + 1; r <= R - 1; ++r) {
            take(-R, r);
            take(R, r);
        }
    }
    return s;
}

} // namespace

// Each ring reads plane A and writes B, and A is reloaded before the next, smaller ring, so the
// rings act one after another. With ihsl 1 there are no rings, and only the closing median changes
// the image.
void ConservativeSmoothing(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int ihsl, int islwidth, int iter) {
    algo::detail::require_masks(data, bkgr, roi);
    {
        // The enclosing block ends the bar's life, and frees the planes, before the median runs.
        algo::library_progress bar(algo::filter_bar_box);
        if (const char *text = conservative_refusal(ihsl, islwidth, iter)) {
            algo::report_always(text);
            return;
        }
        const int nx = data.size[0], ny = data.size[1];
        if (nx == 0 || ny == 0)
            return;
        // The outermost radius of the widest ring, which sets the margins: ihsl 5 and islwidth 2
        // give 2 + 2 - 1 = 3.
        const int widest = ihsl / 2 + islwidth - 1;
        const int rx = algo::detail::reach(widest, nx), ry = algo::detail::reach(widest, ny);
        algo::detail::padded_plane A(bkgr, roi, rx, ry);
        float_store B(nx, ny);
        B.fill(0.0f);
        algo::for_processed(data, bkgr, roi, [&](float v, int x, int y) { B(x, y) = v; });
        // The ring steps of each inner radius, widest first, ten at most.
        std::vector<std::vector<std::ptrdiff_t>> rings;
        // Inner radii count down from ihsl / 2; for ihsl 99 they are 49 to 40.
        for (int L = ihsl / 2; L >= 1 && rings.size() < 10; --L)
            rings.push_back(ring_steps(A, L, islwidth, rx, ry));
        const std::int64_t rows = std::int64_t(ny) * iter;
        for (int p = 0; p < iter; ++p) {
            A.take_processed(B);
            for (const std::vector<std::ptrdiff_t> &ring : rings) {
                for (int y = 0; y < ny; ++y) {
                    bar.set_done(std::int64_t(p) * ny + y, rows);
                    const std::int8_t *u = A.used_row(y);
                    const float *row = A.row(y);
                    float *b = B.row(y);
                    for (int x = 0; x < nx; ++x) {
                        if (!u[x])
                            continue;
                        const float *c = row + x;
                        const std::int8_t *cu = u + x;
                        float sum = 0.0f, mn = 0.0f, mx = 0.0f;
                        int n = 0;
                        for (const std::ptrdiff_t s : ring)
                            if (cu[s]) {
                                const float v = c[s];
                                mn = n == 0 || v < mn ? v : mn;
                                mx = n == 0 || v > mx ? v : mx;
                                sum += v;
                                ++n;
                            }
                        // A pixel without used neighbours keeps its value, and the division by n
                        // is never by 0.
                        if (n == 0)
                            continue;
                        const float m = sum / float(n);
                        // The limits move inwards by half the distance from the mean to the nearer
                        // extreme. Ring values 10, 20 and 60 have mean 30, so d = 20 and the
                        // limits are 20 and 50: a pixel of 90 becomes 50, one of 15 becomes 20,
                        // and 30 stays. As d is at most half the range, lower does not pass upper,
                        // rounding aside.
                        const float d = std::min(std::fabs(mx - m), std::fabs(mn - m));
                        const float lower = mn + d * 0.5f, upper = mx - d * 0.5f;
                        const float v = *c;
                        b[x] = v < lower ? lower : (v > upper ? upper : v);
                    }
                }
                A.take_processed(B);
            }
        }
        algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = B(x, y); });
    }
    median_filter(data, bkgr, roi, 1, 3);
}

void KuwaharaFilter(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                    int iter) {
    algo::detail::require_masks(data, bkgr, roi);
    if (const char *text = kuwahara_refusal(nl, iter)) {
        algo::report_always(text);
        return;
    }
    const int h = nl / 2, nx = data.size[0], ny = data.size[1];
    if (nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(h, nx), ry = algo::detail::reach(h, ny);
    // Quadrants reach h pixels outwards and one pixel past the centre on the other side, so each
    // spans h + 2 by h + 2 pixels. For nl 5 that is 4 by 4; for nl 3 all four are the same 3 by 3
    // square, and the result is its plain mean.
    algo::detail::padded_plane W(bkgr, roi, rx, ry);
    // Rows and columns of the quadrants as offsets from the pixel.
    const int rows[4][2] = {{-h, 1}, {-h, 1}, {-1, h}, {-1, h}};
    const int cols[4][2] = {{-h, 1}, {-1, h}, {-1, h}, {-h, 1}};
    std::vector<std::ptrdiff_t> quadrant[4];
    for (int q = 0; q < 4; ++q)
        for (int dy = rows[q][0]; dy <= rows[q][1]; ++dy)
            for (int dx = cols[q][0]; dx <= cols[q][1]; ++dx)
                if (std::abs(dx) <= rx && std::abs(dy) <= ry)
                    quadrant[q].push_back(W.step(dx, dy));
    for (int it = 0; it < iter; ++it) {
        W.take_processed(data);
        W.map_processed(data, [&](const float *c, const std::int8_t *cu) {
            // The pixel's own value remains if no quadrant has a deviation below the starting
            // bound.
            float best = 1.0e30f, chosen = *c;
            for (int q = 0; q < 4; ++q) {
                float sum = 0.0f;
                int n = 0;
                for (const std::ptrdiff_t s : quadrant[q])
                    if (cu[s]) {
                        sum += c[s];
                        ++n;
                    }
                // Step (0, 0) belongs to every quadrant, so n is at least 1 wherever the centre
                // itself is used.
                const float mean = sum / float(n);
                float ss = 0.0f;
                for (const std::ptrdiff_t s : quadrant[q])
                    if (cu[s]) {
                        const float e = c[s] - mean;
                        ss += e * e;
                    }
                const float sd = std::sqrt(ss / float(n));
                // The strict comparison lets the earlier quadrant win a tie.
                if (sd < best) {
                    best = sd;
                    chosen = mean;
                }
            }
            return chosen;
        });
    }
}
