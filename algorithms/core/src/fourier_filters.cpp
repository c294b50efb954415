/*
 * Filters an image through its Fourier transform on a square working copy. through_square fills
 * the square, runs the filter's step on it and copies the processed pixels back under the masks.
 * The magnitude-power and whitening filters go through stretched_back, which also restores the
 * former value range; the Gaussian filter calls through_square directly, since its kernel sums to
 * 1.
 */
#include "algorithms/core/fourier_filters.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/spectral_packing.h"
#include "algorithms/core/spectral_products.h"
#include "algorithms/core/spectral_square.h"
#include "count_check.h"

#include "daxo/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

void tell_working_size(const algo::square_frame &f) {
    algo::report_always("Original  Space Span=" + std::to_string(std::max(f.nx, f.ny)) +
                        "\nResulting Space Span=" + std::to_string(f.n));
}

// Runs step(P, n) on the image's square and writes the processed pixels back.
template <class Step>
void through_square(float_store &data, const bool_store &bkgr, const bool_store &roi,
                    bool tell_size, Step step) {
    const algo::square_frame f(data.size[0], data.size[1]);
    if (tell_size)
        tell_working_size(f);
    // The step works on P alone, so data keeps its original pixels until the step has finished.
    float_store P(f.n, f.n);
    algo::fill_square(P, f, data);
    step(P, f.n);
    algo::take_processed_from_square(data, bkgr, roi, P, f);
}

void whole_range(const float_store &data, float &low, float &high) {
    low = std::numeric_limits<float>::infinity();
    high = -low;
    for (int y = 0; y < data.size[1]; ++y) {
        const float *s = data.row(y);
        for (int x = 0; x < data.size[0]; ++x) {
            // A NaN fails both comparisons and leaves the limits as they were, so it does not
            // spoil the range of the other pixels.
            low = s[x] < low ? s[x] : low;
            high = s[x] > high ? s[x] : high;
        }
    }
}

// Maps the image's range linearly onto [low, high]; a flat image takes the
// middle of that range instead of 0/0.
void stretch_to(float_store &data, float low, float high) {
    float min1, max1;
    whole_range(data, min1, max1);
    // An image spanning 2 to 6 mapped onto 0 to 10 turns 3 into (1 * 10) / 4 + 0 = 2.5. The masks
    // play no part, so pixels the filter left alone are remapped too.
    const float span = max1 - min1, target = high - low;
    for (int y = 0; y < data.size[1]; ++y) {
        float *d = data.row(y);
        for (int x = 0; x < data.size[0]; ++x)
            d[x] = span == 0.0f ? low + 0.5f * target : ((d[x] - min1) * target) / span + low;
    }
}

bool has_pixels(const float_store &data, const bool_store &bkgr, const bool_store &roi) {
    // The masks are checked before the size, so an empty image does not skip that check.
    algo::detail::require_masks(data, bkgr, roi);
    return data.size[0] > 0 && data.size[1] > 0;
}

// through_square, then the whole image stretched back to the range it had.
template <class Step>
void stretched_back(float_store &data, const bool_store &bkgr, const bool_store &roi,
                    bool tell_size, Step step) {
    if (!has_pixels(data, bkgr, roi))
        return;
    float min0, max0;
    // The range has to be taken before the filter overwrites data.
    whole_range(data, min0, max0);
    through_square(data, bkgr, roi, tell_size, step);
    stretch_to(data, min0, max0);
}

} // namespace

// Raises the magnitude of each interleaved complex value to the given power and keeps its phase.
// With power 0.5 the value (3, 4) has its magnitude 5 turned into 2.236 and becomes about (1.342,
// 1.789). Power 1 keeps the magnitudes up to rounding, and power 0 sets them all to 1.
void ForMcClellan(complex_store &data, int n, float power) {
    if (n <= 0 || !data.data)
        return;
    // The smaller of the two counts bounds the loop, so a store shorter than n * n values is
    // processed only as far as it reaches.
    const std::int64_t count =
        std::min<std::int64_t>(std::int64_t(data.count / 2), std::int64_t(n) * n);
    float *v = data.data;
    for (std::int64_t e = 0; e < count; ++e) {
        const float x = v[2 * e], y = v[2 * e + 1];
        float phase = 0.0f;
        if (x == 0.0f && y == 0.0f) {
            algo::report_always("ForMcClellan: Zero Phase!");
            // 0 to a negative power would be infinite, and its sine part NaN.
            if (power < 0.0f)
                continue;
        } else {
            phase = std::atan2(y, x);
        }
        // A zero value that gets here has phase 0: a positive power leaves it zero, while power 0
        // makes it (1, 0), because pow(0, 0) is 1.
        const float m = std::pow(std::sqrt(x * x + y * y), power);
        v[2 * e] = std::cos(phase) * m;
        v[2 * e + 1] = std::sin(phase) * m;
    }
}

void mcclellan_fourier_step(float_store &P, int n, float power) {
    algo::change_spectrum(P, n, [n, power](complex_store &spectrum) {
        // ForMcClellan reports every zero value separately, so the guard has to live across the
        // whole call.
        qor::message_flood_guard once;
        ForMcClellan(spectrum, n, power);
    });
}

void mcclellan_transform(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float power) {
    stretched_back(data, bkgr, roi, true,
                   [power](float_store &P, int n) { mcclellan_fourier_step(P, n, power); });
}

void whiten_soft_focus(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       float power) {
    // Takes the same route as mcclellan_transform, but with whiten_image as the step and without
    // reporting the working size.
    stretched_back(data, bkgr, roi, false,
                   [power](float_store &P, int n) { whiten_image(P, n, power); });
}

void gauss_filter_fft(float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float diameter) {
    if (!has_pixels(data, bkgr, roi))
        return;
    through_square(data, bkgr, roi, true, [diameter](float_store &P, int n) {
        float_store G(n, n);
        // The weight falls to 1/e at half the diameter from the centre: diameter 10 gives s = 0.2,
        // so 5 pixels away along an axis t is 1 and the weight about 0.368. The peak sits at (h,
        // h), not at the corner of the grid.
        const float s = 2.0f / diameter;
        const int h = n / 2;
        float sum = 0.0f;
        for (int row = 0; row < n; ++row) {
            float *g = G.row(row);
            const float ty = s * float(row - h);
            for (int col = 0; col < n; ++col) {
                const float tx = s * float(col - h);
                g[col] = std::exp(-(tx * tx) - ty * ty);
                sum += g[col];
            }
        }
        // Dividing by the sum makes the weights add up to 1, so the convolution keeps the level of
        // flat areas; without it the result would grow with the diameter.
        const float scale = 1.0f / sum;
        for (std::uint64_t k = 0; k < G.count; ++k)
            G.data[k] *= scale;
        fft_convolution(P, G, n);
    });
}
