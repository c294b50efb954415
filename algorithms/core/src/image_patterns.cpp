/*
 * Writes synthetic patterns into an image: a Gaussian spot that overwrites every pixel, and plane
 * or circular cosine waves that are added to the pixels algo::for_processed visits for the two
 * masks. Phases are given in degrees and frequencies in cycles per pixel. The spot counts pixel
 * positions from 0, the waves from 1.
 */
#include "algorithms/core/image_patterns.h"

#include <cmath>

namespace {

const float two_pi = 6.2831855f;
const float pi = 3.1415927f;

float radians(float degrees) {
    return degrees * pi / 180.0f;
}

} // namespace

void draw_gauss_shape(float_store& data, float x0, float y0, float d, float amplitude) {
    const float half = d / 2.0f;
    // At distance d / 2 from the centre the exponent is -1, so the value there is amplitude / e,
    // about 0.37 of the peak.
    const float spread = half * half;
    const int nx = data.size[0], ny = data.size[1];
    for (int y = 0; y < ny; ++y) {
        float* row = data.row(y);
        const float dy = float(y) - y0;
        for (int x = 0; x < nx; ++x) {
            const float dx = float(x) - x0;
            row[x] = amplitude * std::exp(-(dx * dx + dy * dy) / spread);
        }
    }
}

void add_plane_disturbance(float_store& data, const bool_store& bkgr, const bool_store& roi,
                           float fx, float fy, float phase, float amplitude) {
    const float wx = two_pi * fx, wy = two_pi * fy, shift = radians(phase);
    const float half = amplitude / 2.0f;
    algo::for_processed(data, bkgr, roi, [&](float& v, int x, int y) {
        // The cosine is lifted to the range 0 to 2, so an amplitude of 10 adds between 0 and 10.
        v += half * (std::cos(wx * float(x + 1) + wy * float(y + 1) + shift) + 1.0f);
    });
}

void add_circular_disturbance(float_store& data, const bool_store& bkgr, const bool_store& roi,
                              float f, float phase, float cx, float cy, float amplitude) {
    const float w = two_pi * f, shift = radians(phase);
    const float half = amplitude / 2.0f;
    algo::for_processed(data, bkgr, roi, [&](float& v, int x, int y) {
        const float dx = float(x + 1) - cx, dy = float(y + 1) - cy;
        v += half * (std::cos(w * std::sqrt(dx * dx + dy * dy) + shift) + 1.0f);
    });
}
