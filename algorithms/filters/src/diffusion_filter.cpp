/*
 * Smooths an image while holding back at edges, by repeated weighted averaging over a disc. V
 * holds the working values, stretched to 0 .. 256. Each iteration copies them to M, derives
 * gradients G and weights Wt from that copy, and writes the new averages to V. The image itself is
 * written once, after the last iteration, with the stretch undone.
 */
#include "algorithms/filters/diffusion_filter.h"

#include "count_check.h"
#include "float_math.h"
#include "padded_plane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using algo::detail::exp_float;

// The weights of the five kinds from the squared gradients G.
struct weight_of {
    int kind;
    // c is 1 / (2K^2), two_k2 its inverse and inv_k2 is 1 / K^2. The gradients arrive already
    // multiplied by c, so g * two_k2 and g / c both recover the plain squared gradient.
    float K, c, two_k2, inv_k2, power;
    float U; // the largest gradient

    float operator()(float g) const {
        switch (kind) {
        case 1:
            return exp_float(std::max(-g, -200.0f));
        case 2:
            return 1.0f / (g + 1.0f);
        case 3: {
            // Here a is the gradient's size. The weight is the share of a bell centred at 0, with
            // part 0.95, against two bells at -20 and +20 with 0.025 each. For K = 10, a = 0 gives
            // about 0.99 and a = 20 about 0.84.
            const float a = std::sqrt(g * two_k2);
            const float e0 = exp_float(-std::min(g, 88.0f));
            const float ep = exp_float(-std::min((a + 20.0f) * (a + 20.0f) * c, 88.0f));
            const float em = exp_float(-std::min((a - 20.0f) * (a - 20.0f) * c, 88.0f));
            const float n = 0.95f * e0;
            const float d = n + 0.025f * (ep + em);
            return std::fabs(d) > 1.0e-10f ? n / d : 0.0f;
        }
        case 4:
            // The weight is 1 / gradient, capped at K: with K = 0.5, a gradient of 4 gives 0.25
            // and one of 1 gives 0.5.
            return g / c > inv_k2 ? 1.0f / std::sqrt(g / c) : K;
        default: {
            if (U == 0)
                return 1.0f; // no gradient anywhere: no edge to stop at
            // The factor c cancels in this ratio. The steepest pixel gets 0, and one with half its
            // gradient gets 0.5 to the given power.
            const float su = std::sqrt(U);
            return float(std::pow(double((su - std::sqrt(g)) / su), double(power)));
        }
        }
    }
};

} // namespace

void diffusion_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                      int iterations, float K, int kind, int diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    if (kind < 1 || kind > 5 || nx == 0 || ny == 0)
        return;
    const int rho = diameter / 2;
    const int rx = algo::detail::reach(rho, nx), ry = algo::detail::reach(rho, ny);
    algo::detail::padded_plane V(bkgr, roi, rx, ry);
    V.take_processed(data);
    // The range is taken over the whole image without testing the used flags. A flat image returns
    // unchanged, which also keeps s finite.
    float lo = 1.0e30f, hi = -1.0e30f;
    for (int y = 0; y < ny; ++y) {
        const float *v = V.row(y);
        for (int x = 0; x < nx; ++x) {
            lo = v[x] < lo ? v[x] : lo;
            hi = v[x] > hi ? v[x] : hi;
        }
    }
    if (double(hi - lo) < 1.0e-10)
        return;
    // K therefore applies to the stretched scale, not to the image's own values: a range of 10 ..
    // 74 gives s = 4.
    const float s = 256.0f / (hi - lo);
    for (int y = 0; y < ny; ++y) {
        float *v = V.row(y);
        for (int x = 0; x < nx; ++x)
            v[x] = (v[x] - lo) * s;
    }

    // For rho = 1 the limit is 1.21, so the four direct neighbours are in and the diagonals, at 2,
    // are out. Squares are formed in 64 bits so that large radii do not overflow.
    const double r = double(rho) + 0.1;
    const auto w = algo::detail::make_window_steps(rx, ry, V, [&](int dx, int dy) {
        return double(std::int64_t(dx) * dx + std::int64_t(dy) * dy) <= r * r;
    });
    weight_of weight{
        kind, K, 1.0f / (2.0f * K * K), 2.0f * K * K, 1.0f / (K * K), std::clamp(K, 0.1f, 10.0f),
        0.0f};
    // Wt needs the same margins as V, because the steps in w are pointer offsets computed for V's
    // layout.
    algo::detail::padded_plane M(bkgr, roi, rx, ry);
    algo::detail::padded_plane Wt(bkgr, roi, rx, ry);
    std::vector<float> G(std::size_t(nx) * std::size_t(ny));
    const std::ptrdiff_t *step = w.step.data();
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < ny; ++y)
            std::copy_n(V.row(y), nx, M.row(y));
        // The loops below skip the outermost rows and columns, which thus count as having no
        // gradient.
        std::fill(G.begin(), G.end(), 0.0f);
        for (int y = 1; y + 1 < ny; ++y) {
            const float *a = M.row(y - 1), *b = M.row(y), *d = M.row(y + 1);
            float *g = G.data() + std::size_t(y) * std::size_t(nx);
            for (int x = 1; x + 1 < nx; ++x) {
                // Sobel differences: a straight vertical edge of height 10 gives gx = 40 and gy =
                // 0, so with K = 40 the stored value is 1600 / 3200 = 0.5.
                const float gy =
                    (a[x - 1] + 2 * a[x] + a[x + 1]) - (d[x - 1] + 2 * d[x] + d[x + 1]);
                const float gx =
                    (a[x + 1] + 2 * b[x + 1] + d[x + 1]) - (a[x - 1] + 2 * b[x - 1] + d[x - 1]);
                g[x] = (gx * gx + gy * gy) * weight.c;
            }
        }
        // The maximum must be complete before any weight is computed, since the default kind
        // divides by its root.
        weight.U = 0;
        for (float g : G)
            weight.U = g > weight.U ? g : weight.U;
        for (int y = 0; y < ny; ++y) {
            const float *g = G.data() + std::size_t(y) * std::size_t(nx);
            float *t = Wt.row(y);
            for (int x = 0; x < nx; ++x)
                t[x] = weight(g[x]);
        }
        for (int y = 0; y < ny; ++y) {
            const float *m = M.row(y), *t = Wt.row(y);
            const std::int8_t *u = V.used_row(y);
            float *v = V.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                // Each neighbour counts by the weight at its own position, so pixels on edges
                // contribute little even to calm surroundings. If the weights sum to 0 the result
                // is 0, which becomes lo in the image.
                float ws = 0, vs = 0;
                for (int i = 0; i < w.count(); ++i)
                    if (u[x + step[i]]) {
                        ws += t[x + step[i]];
                        vs += t[x + step[i]] * m[x + step[i]];
                    }
                v[x] = ws != 0 ? vs / ws : 0.0f;
            }
        }
    }
    algo::for_processed(data, bkgr, roi,
                        [&](float &out, int x, int y) { out = V.row(y)[x] / s + lo; });
}
