/*
 * Convolves the processed pixels with a square kernel that responds to local changes and not to
 * flat areas. The kernel is built from two one-dimensional profiles, a Gaussian and a
 * Laplacian-like curve with a positive middle and negative flanks. Both are normalized first,
 * combined in both directions and scaled again, and then applied through a padded copy of the
 * image.
 */
#include "algorithms/filters/laplace_wavelet.h"

#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "float_math.h"
#include "padded_plane.h"

#include <cmath>
#include <cstdint>
#include <vector>

void ConvLaplace(float_store &data, const bool_store &bkgr, const bool_store &roi, int nli) {
    algo::detail::require_masks(data, bkgr, roi);
    if (nli < 5) {
        algo::report_always("ConvLaplace: NLI < 5 , Procedure is Canceled");
        return;
    }
    const int h = nli / 2, n = 2 * h + 1;
    const float s = float(std::sqrt(2.0));
    const float sigma = (float(h) * 0.5f) / s, sigma2 = sigma * sigma;
    const float a = 1.0f / sigma2, b = 1.0f / (sigma2 * 2.0f);
    // Spreads the n samples over a width of 5 * s * sigma: h = 4 gives sigma2 = 2, a width of 10
    // and a step of 0.9, so w runs from -3.6 to 3.6.
    const float d = 1.0f / ((s * sigma * 5.0f) / float(n));
    const std::size_t len = static_cast<std::size_t>(n);
    std::vector<float> G(len), L(len);
    float m = 0.0f, p = 0.0f, q = 0.0f;
    for (int k = -h; k <= h; ++k) {
        const float w = float(k) * d;
        const float g = algo::detail::exp_float(-(w * w * b)) * a;
        const float l = (sigma2 - w * w) * g;
        G[std::size_t(k + h)] = g;
        L[std::size_t(k + h)] = l;
        if (g >= 0.0f)
            m += g;
        if (l >= 0.0f)
            p += l;
        else
            q += l;
    }
    // The profile needs both a positive and a negative part; the later division by A relies on a
    // positive part being there.
    if (double(p) < 1e-6 || double(q) > -1e-6) {
        algo::report_always("ConvLaplace: Too short WaveLet Filter, Procedure Canceled");
        return;
    }
    const float mean = (p + q) / float(n);
    float A = 0.0f;
    for (int k = 0; k < n; ++k) {
        G[std::size_t(k)] = G[std::size_t(k)] / m;
        // Removing the mean makes the weights sum to zero, up to rounding, so a constant area with
        // a full window gives 0.
        L[std::size_t(k)] = L[std::size_t(k)] - mean;
        if (L[std::size_t(k)] >= 0.0f)
            A += L[std::size_t(k)];
    }
    for (float &l : L)
        l = l / A;
    std::vector<float> K(std::size_t(n) * std::size_t(n));
    float P = 0.0f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float k =
                (L[std::size_t(j)] * G[std::size_t(i)] + G[std::size_t(j)] * L[std::size_t(i)]) *
                0.5f;
            K[std::size_t(i * n + j)] = k;
            if (k >= 0.0f)
                P += k;
        }
    for (float &k : K)
        k = k / P;

    const int nx = data.size[0], ny = data.size[1];
    if (nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(h, nx), ry = algo::detail::reach(h, ny);
    algo::detail::padded_plane W(bkgr, roi, rx, ry);
    W.take_processed(data);
    std::vector<std::ptrdiff_t> step;
    std::vector<float> weight;
    // Offsets beyond rx or ry are left out, since W is padded by those margins alone.
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j)
            if (std::abs(i) <= ry && std::abs(j) <= rx) {
                step.push_back(W.step(j, i));
                weight.push_back(K[std::size_t((i + h) * n + j + h)]);
            }
    W.map_processed(data, [&](const float *c, const std::int8_t *cu) {
        // Unused neighbours are skipped and the sum is not rescaled for them.
        float sum = 0.0f;
        for (std::size_t k = 0; k < step.size(); ++k)
            if (cu[step[k]])
                sum += weight[k] * c[step[k]];
        return sum;
    });
}
