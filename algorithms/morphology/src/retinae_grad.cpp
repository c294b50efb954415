/*
 * Normalises the processed pixels to 0 ... 1 and marks edges where two tests agree: a sign change
 * or zero in a map D comparing the extrema of a small and a big disc, and a gradient above a
 * multiple of its mean. Disc extrema come as rows from disc_range_rows, which must be asked once
 * per image row, from the top. Gradient and D are both made from a scaled copy, so the caller's
 * data stay unchanged until every check that can cancel the call has passed.
 */
#include "algorithms/morphology/retinae_grad.h"

#include "algorithms/core/circle_offsets.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "disc_sweep.h"

#include "api/wide_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using algo::detail::disc_sweep;
using algo::detail::take_max;
using algo::detail::take_min;

// The disc of radius r (disc_offsets) as the half-width of each of its rows,
// every row being one run about the centre column; empty for no offsets.
std::vector<int> disc_half_widths(int r) {
    std::vector<int> dx, dy;
    disc_offsets(r, dx, dy);
    int q = 0;
    for (int v : dy)
        q = std::max(q, std::abs(v));
    // Index q is the centre row. The -1 tells a row without offsets from one holding only the
    // centre column, which gets 0. Offsets (0,-1), (-1,0), (0,0), (1,0), (0,1) give q = 1 and
    // half-widths 0, 1, 0.
    std::vector<int> half(dx.empty() ? 0 : std::size_t(2 * q + 1), -1);
    for (std::size_t i = 0; i < dx.size(); ++i) {
        int &w = half[std::size_t(dy[i] + q)];
        w = std::max(w, std::abs(dx[i]));
    }
    return half;
}

// Hands out rows of the store itself, not copies, so the store must outlive the sweeps and keep
// its values while they run.
struct work_rows {
    const float_store *work;
    const float *operator()(int y) const { return work->row(y); }
};

// Both extrema of every pixel's disc, one sweep each, a row at a time from the
// top. Extrema are exact, so the sweep equals a fold over the disc's offsets in
// any order. Without offsets every row holds the starting values.
class disc_range_rows {
  public:
    disc_range_rows(const float_store &work, const bool_store &bkgr, const bool_store &roi,
                    const std::vector<int> &half)
        : _none_lo(std::size_t(std::max(work.size[0], 0)), take_min::start),
          _none_hi(_none_lo.size(), take_max::start) {
        // Without a sweep, next() falls back to the constant rows, so callers need no case of
        // their own for an empty disc.
        if (!half.empty() && work.size[0] > 0 && work.size[1] > 0) {
            _lo = std::make_unique<disc_sweep<take_min, work_rows>>(work_rows{&work}, bkgr, roi,
                                                                    half);
            _hi = std::make_unique<disc_sweep<take_max, work_rows>>(work_rows{&work}, bkgr, roi,
                                                                    half);
        }
    }
    // Moves both sweeps on by one row; the caller keeps its own y in step with the calls.
    void next(const float *&lo, const float *&hi) {
        lo = _lo ? _lo->next() : _none_lo.data();
        hi = _hi ? _hi->next() : _none_hi.data();
    }

  private:
    // Declared in this order because the constructor sizes _none_hi from _none_lo.
    std::vector<float> _none_lo, _none_hi;
    std::unique_ptr<disc_sweep<take_min, work_rows>> _lo;
    std::unique_ptr<disc_sweep<take_max, work_rows>> _hi;
};

QOR_WIDE_FLAT_LOOPS void sweep_ranges(const float_store &work, const bool_store &bkgr,
                                      const bool_store &roi, const std::vector<int> &half,
                                      float_store &lo, float_store &hi) {
    disc_range_rows ranges(work, bkgr, roi, half);
    for (int y = 0; y < work.size[1]; ++y) {
        const float *l, *h;
        ranges.next(l, h);
        std::copy_n(l, work.size[0], lo.row(y));
        std::copy_n(h, work.size[0], hi.row(y));
    }
}

// D = (big max - small max) - (small min - big min) at the processed pixels,
// 1.0 at the others; the disc ranges stream through without stores of their own.
QOR_WIDE_FLAT_LOOPS void difference(const float_store &work, const bool_store &bkgr,
                                    const bool_store &roi, const std::vector<int> &small_half,
                                    const std::vector<int> &big_half, float_store &D) {
    // Both ranges advance together in the loop, so the four rows always belong to the same y.
    disc_range_rows small(work, bkgr, roi, small_half), big(work, bkgr, roi, big_half);
    for (int y = 0; y < work.size[1]; ++y) {
        const float *sl, *sh, *bl, *bh;
        small.next(sl, sh);
        big.next(bl, bh);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        float *d = D.row(y);
        // With a small range of 0.4 ... 0.6 and a big one of 0.1 ... 0.7, D is 0.1 - 0.3 = -0.2:
        // negative where the big disc extends the range further down than up, 0 where it adds
        // nothing. The 1.0 keeps an unprocessed neighbour from passing as the negative side of a
        // sign change.
        for (int x = 0; x < work.size[0]; ++x)
            d[x] = algo::detail::processed_or(b[x], r[x], (bh[x] - sh[x]) - (sl[x] - bl[x]), 1.0f);
    }
}

} // namespace

namespace algo::detail {

void retinae_disc_ranges(const float_store &work, const bool_store &background,
                         const bool_store &roi, int r, float_store &lo, float_store &hi) {
    require_masks(work, background, roi);
    require_masks(lo, background, roi);
    require_masks(hi, background, roi);
    sweep_ranges(work, background, roi, disc_half_widths(r), lo, hi);
}

} // namespace algo::detail

void RetinaeGrad(float_store &data, const bool_store &background, const bool_store &roi, int RSmall,
                 int RBig, float ratio, float value) {
    algo::detail::require_masks(data, background, roi);
    if (RSmall > 48) {
        algo::report("RetinaeGrad: RSmall > 48 , Too Big Value, Procedure is Canceled");
        return;
    }
    if (RBig > 49) {
        algo::report("RetinaeGrad: RBig > 49 , Too Big Value, Procedure is Canceled");
        return;
    }
    if (RSmall >= RBig) {
        algo::report("RetinaeGrad: RSmall >= RBig , Procedure is Canceled");
        return;
    }
    ratio = std::clamp(ratio, 0.01f, 100.0f);
    const int nx = data.size[0], ny = data.size[1];

    float vmin = 1e30f, vmax = -1e30f;
    algo::for_processed(data, background, roi, [&](float v, int, int) {
        if (v < vmin)
            vmin = v;
        if (v > vmax)
            vmax = v;
    });
    // With no processed pixel the start values remain and their difference, about -2e30, passes
    // this test; the maximum gradient then stays 0 and cancels the call further down.
    if (std::fabs(double(vmax - vmin)) < 1e-10) {
        algo::report("RetinaeGrad: Image is Seemed to be Flat, Procedure is canceled");
        return;
    }
    float_store work(nx, ny);
    work = data;
    const float scale = 1.0f / (vmax - vmin);
    algo::for_processed(work, background, roi, [&](float &v, int, int) { v = (v - vmin) * scale; });

    float_store gradient(nx, ny);
    gradient.fill(0.0f);
    const float k = 1.4142135f;
    float G = 0.0f;
    for (int y = 1; y < ny - 1; ++y) {
        const float *u = work.row(y - 1), *m = work.row(y), *d = work.row(y + 1);
        const bool *b = background.row(y), *r = roi.row(y);
        float *g = gradient.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (!algo::processed(b[x], r[x]))
                continue;
            // Differences of opposite sides, the middle pixel weighted by k. A step from 0 to 1 at
            // the right column gives gv = 0 and gh = 3.414. The outermost rows and columns keep
            // gradient 0.
            const float gv = (k * u[x] + u[x - 1] + u[x + 1]) - (k * d[x] + d[x - 1] + d[x + 1]);
            const float gh =
                (k * m[x + 1] + u[x + 1] + d[x + 1]) - (k * m[x - 1] + u[x - 1] + d[x - 1]);
            g[x] = std::sqrt(gv * gv + gh * gh);
            if (g[x] > G)
                G = g[x];
        }
    }
    if (ny < 3 || double(G) < 1e-10) {
        algo::report("RetinaeGrad: Too Small Gradient Max.Value, Procedure is Canceled");
        return;
    }
    std::int64_t n = 0;
    float s = 0.0f;
    algo::for_processed(gradient, background, roi, [&](float &v, int, int) {
        v = v / G;
        s += v;
        ++n;
    });
    // G above 0 means at least one pixel was processed, so n is not 0. Processed border pixels
    // count in the mean with their 0. For a mean of 0.2 and ratio 1.5, t is 0.3, and a gradient of
    // 0.5 becomes 0.2; afterwards the sign alone tells which side of the threshold a pixel is on.
    const float t = s * ratio / float(n);
    algo::for_processed(gradient, background, roi, [&](float &v, int, int) { v = v - t; });

    float_store D(nx, ny);
    difference(work, background, roi, disc_half_widths(RSmall), disc_half_widths(RBig), D);
    // No check cancels the call from here on, and D no longer needs the data.
    algo::for_processed(data, background, roi, [](float &v, int, int) { v = 0.0f; });
    for (int y = 1; y < ny - 1; ++y) {
        const float *u = D.row(y - 1), *m = D.row(y), *d = D.row(y + 1);
        const bool *b = background.row(y), *r = roi.row(y);
        float *o = data.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (!algo::processed(b[x], r[x]))
                continue;
            // Only the positive side of a sign change is marked: 0.2 beside -0.1 gets value, while
            // the -0.1 pixel stays 0. A D of practically 0 gets twice the value without looking at
            // its neighbours.
            if (std::fabs(double(m[x])) < 1e-6)
                o[x] = 2.0f * value;
            else if (m[x] > 0.0f &&
                     (m[x - 1] < 0.0f || m[x + 1] < 0.0f || u[x] < 0.0f || d[x] < 0.0f))
                o[x] = value;
        }
    }
    // Runs last because the marks above ignore the gradient; a pixel exactly at the threshold is
    // cleared too.
    algo::for_processed(data, background, roi, [&](float &v, int x, int y) {
        if (gradient(x, y) <= 0.0f)
            v = 0.0f;
    });
}
