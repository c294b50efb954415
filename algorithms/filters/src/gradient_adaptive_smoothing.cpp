/*
 * Smooths an image over several passes while holding back where the gradient is strong. A pass
 * copies the last result to B, measures its gradient in D and turns that into a retention weight
 * E. Each pixel is then mixed with a weighted mean of the more numerous brightness group in its
 * window, and the result goes to C. After the last pass C is optionally stretched, faded into the
 * untouched input and passed through a median filter. The parameters are checked before any pixel
 * work.
 */
#include "algorithms/filters/gradient_adaptive_smoothing.h"

#include "algorithms/core/median_filter.h"
#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The parameter refusal, or null when the parameters are accepted.
const char *refusal(int nl, float power, int iter, int im, int iout) {
    if (iout < 0 || iout > 2)
        return "IOUT Must be INT 0, 1, 2 only.";
    if ((power < 0.1f || power > 5.0f) && iout != 2)
        return "POWER Must be FLOAT 0.1 <= POWER <= 5.0";
    if (im != 0 && (im < 3 || im > 99 || im % 2 == 0))
        return "IM Must be INT ODD 3 <= IM <= 99, or 0";
    if (iter < 1 || iter > 99)
        return "ITER Must be INT 1 <= ITER <= 99";
    if (nl < 3)
        return "NL Must be INT ODD NL >=3";
    if (nl % 2 == 0)
        return "NL Must be INT ODD NL >=3, 5, 7 an so on";
    return nullptr;
}

struct plane_view {
    const float_store &v;
    const bool_store &bkgr, &roi;
    int nx, ny;
    // The bounds are tested first because the masks are indexed without any check of their own.
    bool inside_processed(int x, int y) const {
        return x >= 0 && x < nx && y >= 0 && y < ny && algo::processed(bkgr(x, y), roi(x, y));
    }
};

// Mean of the processed pixels of columns x0 .. x1, rows y0 .. y1; a half
// without one takes the centre's value, so that the gradient stays finite.
float half_mean(const plane_view &p, int x0, int x1, int y0, int y1, float centre) {
    // There is no bounds test here: the caller must keep the whole rectangle inside the image,
    // which gradient does by staying R pixels from each edge.
    float s = 0.0f;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (algo::processed(p.bkgr(x, y), p.roi(x, y))) {
                s += p.v(x, y);
                ++n;
            }
    return n > 0 ? s / float(n) : centre;
}

// The gradient of the pass into D (0 where none is computed).
void gradient(const plane_view &B, float_store &D, int type, int R) {
    // R matters for type 1 alone, since type 2 has a fixed 3 by 3 window. Any other type leaves D
    // at 0 everywhere, which with a positive power means full smoothing.
    const int nx = B.nx, ny = B.ny;
    D.fill(0.0f);
    if (type == 1) {
        for (int y = R; y < ny - R; ++y)
            for (int x = R; x < nx - R; ++x) {
                if (!algo::processed(B.bkgr(x, y), B.roi(x, y)))
                    continue;
                const float c = B.v(x, y);
                // The four halves leave out the centre row or column, so they overlap in the
                // corners but the centre pixel enters only as the fallback value.
                const float right = half_mean(B, x + 1, x + R, y - R, y + R, c);
                const float left = half_mean(B, x - R, x - 1, y - R, y + R, c);
                const float lower = half_mean(B, x - R, x + R, y + 1, y + R, c);
                const float upper = half_mean(B, x - R, x + R, y - R, y - 1, c);
                const float gy = lower - upper, gx = right - left;
                D(x, y) = std::sqrt(gy * gy + gx * gx);
            }
    } else if (type == 2) {
        const float_store &b = B.v;
        for (int y = 1; y < ny - 1; ++y)
            for (int x = 1; x < nx - 1; ++x) {
                if (!algo::processed(B.bkgr(x, y), B.roi(x, y)))
                    continue;
                // Sobel differences over the eight neighbours; unlike type 1, the masks are
                // consulted for the centre alone.
                const float gy = (b(x - 1, y - 1) + 2 * b(x, y - 1) + b(x + 1, y - 1)) -
                                 (b(x - 1, y + 1) + 2 * b(x, y + 1) + b(x + 1, y + 1));
                const float gx = (b(x + 1, y - 1) + 2 * b(x + 1, y) + b(x + 1, y + 1)) -
                                 (b(x - 1, y - 1) + 2 * b(x - 1, y) + b(x - 1, y + 1));
                D(x, y) = std::sqrt(gy * gy + gx * gx);
            }
    }
}

} // namespace

void gradient_adaptive_smoothing(float_store &data, const bool_store &bkgr, const bool_store &roi,
                                 int nl, int gradient_type, float power, int iter, float fade,
                                 int im, int iout) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::library_progress bar(algo::filter_bar_box);
    if (const char *text = refusal(nl, power, iter, im, iout)) {
        algo::report_always(text);
        return;
    }
    fade = std::clamp(fade, 0.0f, 1.0f);
    const int nx = data.size[0], ny = data.size[1], R = nl / 2;
    float_store C, B, D(nx, ny), E(nx, ny);
    C = data;
    // The view refers to B rather than copying it, so the assignment at the start of each pass is
    // what gradient and the window loop then see.
    const plane_view view{B, bkgr, roi, nx, ny};
    auto each_processed = [&](auto f) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (algo::processed(bkgr(x, y), roi(x, y)))
                    f(x, y);
    };
    const std::size_t window = std::size_t(nl) * std::size_t(nl);
    std::vector<float> wv(window), wq(window);
    std::vector<int> wdx(window), wdy(window);
    const float ln_half = float(std::log(0.5));
    const std::int64_t rows = std::int64_t(iter) * ny;
    for (int p = 0; p < iter; ++p) {
        B = C;
        E.fill(0.0f);
        gradient(view, D, gradient_type, R);
        float dmax = -1e30f;
        // D holds no negative value, so dmax stays below 0 when no pixel is processed. The return
        // then leaves data unchanged, as results so far live in C.
        each_processed([&](int x, int y) { dmax = std::max(dmax, D(x, y)); });
        if (dmax < 0.0f) {
            algo::report_always("Max Gradient Value < 0 (Gradient) Stop!");
            return;
        }
        float pmax = -1e30f;
        each_processed([&](int x, int y) {
            D(x, y) = std::pow(D(x, y), power);
            pmax = std::max(pmax, D(x, y));
        });
        // Without any gradient every processed pixel is fully smoothed.
        if (pmax > 0.0f) {
            float sum = 0.0f;
            int count = 0;
            each_processed([&](int x, int y) {
                // Dividing by the largest value puts E in 0 to 1, with 1 at the strongest
                // gradient.
                E(x, y) = D(x, y) / pmax;
                sum += E(x, y);
                ++count;
            });
            const float e = sum / float(count);
            const float ln_e = std::log(e);
            // e = 1 leaves every E at 1 already.
            if (ln_e != 0.0f) {
                // This exponent sends the mean e to one half: e = 0.25 gives ln 0.5 / ln 0.25 =
                // 0.5, and 0.25 to the power 0.5 is 0.5. A pixel of average gradient therefore
                // keeps half of its own value.
                const float exponent = ln_half / ln_e;
                each_processed([&](int x, int y) { E(x, y) = std::pow(E(x, y), exponent); });
            }
        }
        for (int y = 0; y < ny; ++y) {
            bar.set_done(std::int64_t(p) * ny + y, rows);
            for (int x = 0; x < nx; ++x) {
                if (!algo::processed(bkgr(x, y), roi(x, y)))
                    continue;
                // D was already raised to power above, so the differences below compare the
                // powered gradients.
                const float dk = D(x, y);
                int n = 0;
                float msum = 0.0f, t3 = 0.0f;
                // Skipped neighbours shift the list, so the centre's place in it has to be
                // recorded while filling.
                std::size_t centre = 0;
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx) {
                        if (!view.inside_processed(x + dx, y + dy))
                            continue;
                        const float v = B(x + dx, y + dy);
                        const float diff = std::fabs(D(x + dx, y + dy) - dk);
                        // Neighbours whose gradient resembles the centre's weigh more: a
                        // difference of 4 gives 0.25. The fixed 2 replaces a division by almost
                        // zero.
                        const float q = double(diff) < 1e-6 ? 2.0f : 1.0f / diff;
                        if (dx == 0 && dy == 0)
                            centre = std::size_t(n);
                        if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
                            t3 += q;
                        wv[std::size_t(n)] = v;
                        wq[std::size_t(n)] = q;
                        ++n;
                        msum += v;
                    }
                // The centre compared with itself would get the fixed 2, so it takes the sum over
                // its 3 by 3 block divided by 9. With nine equal gradients that is 18 / 9 = 2;
                // missing neighbours lower it.
                wq[centre] = t3 / 9.0f;
                const float m = msum / float(n);
                int upper = 0;
                for (int i = 0; i < n; ++i)
                    upper += wv[std::size_t(i)] >= m;
                // The larger group wins and a tie keeps the upper one. Values 1, 1, 1, 9 have mean
                // 3, one upper and three lower, so the 9 is dropped. The centre itself may fall in
                // the dropped group.
                const bool keep_upper = !(n - upper > upper);
                float s = 0.0f, sw = 0.0f;
                for (int i = 0; i < n; ++i) {
                    const float v = wv[std::size_t(i)];
                    if ((v >= m) != keep_upper)
                        continue;
                    s += wq[std::size_t(i)] * v;
                    sw += wq[std::size_t(i)];
                }
                const float S = double(std::fabs(sw)) < 1e-10 ? 0.0f : s / sw;
                const float ek = E(x, y);
                // B and D stay fixed during the scan and the result goes to C, so the pixel order
                // has no influence.
                C(x, y) = ek * B(x, y) + (1.0f - ek) * S;
            }
        }
    }
    float cmin = 1e30f, cmax = -1e30f;
    each_processed([&](int x, int y) {
        cmin = std::min(cmin, C(x, y));
        cmax = std::max(cmax, C(x, y));
    });
    if (iout == 2)
        cmin = 0.0f;
    // For iout 1 the range cmin to cmax becomes 0 to cmax: 50 to 200 has scale 200 / 150, so 50
    // goes to 0 and 200 stays. With cmin set to 0 for iout 2 the scale is 1. A flat result gets
    // scale 0 instead of a division by zero.
    const float scale = double(std::fabs(cmax - cmin)) < 1e-6 ? 0.0f : cmax / (cmax - cmin);
    each_processed([&](int x, int y) {
        float c = C(x, y);
        if (iout == 1 || iout == 2)
            c = (c - cmin) * scale;
        // data still holds the input at this point, so fade 0 returns the input and fade 1 the
        // filtered value.
        data(x, y) = (1.0f - fade) * data(x, y) + fade * c;
    });
    if (im >= 3)
        median_filter(data, bkgr, roi, 1, im);
}
