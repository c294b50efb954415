/*
 * Derives two grey thresholds from the entropies of the classes below and above each possible cut.
 * Pixels are binned into 256 levels relative to the image maximum, and each cut k splits them into
 * levels 0..k and k + 1..255. T1 comes from the cut with the largest entropy sum, T2 from the cut
 * where the two entropies are closest.
 */
#include "algorithms/core/entropy_thresholds.h"

#include "algorithms/core/scalar_helpers.h"

#include <cmath>
#include <cstdint>

void entropy_thresholds(const float_store &data, float &T1, float &T2) {
    const int nx = data.size[0], ny = data.size[1];
    float m = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (d[x] > m)
                m = d[x];
    }

    std::int64_t h[256] = {};
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        for (int x = 0; x < nx; ++x) {
            // With m = 100 a pixel of 50 gives 127.9995, so level 127, and the maximum itself
            // lands in 255. A NaN pixel fails the range test and counts as level 0.
            const double q = std::trunc(double(d[x]) * 255.999 / double(m));
            int level = 0; // also for quotients that are no 32-bit integer
            if (q >= -2147483648.0 && q <= 2147483647.0)
                level = q < 0 ? 0 : q > 255 ? 255 : int(q);
            ++h[level];
        }
    }

    const std::int64_t count = std::int64_t(nx) * ny;
    float p[256], P1[256], P2[256], H1[256], H2[256];
    for (int j = 0; j < 256; ++j)
        p[j] = count > 0 ? float(h[j]) / float(count) : 0.0f;
    for (int k = 0; k < 256; ++k) {
        float dark = 0, bright = 0;
        for (int l = 0; l <= k; ++l)
            dark += p[l];
        // Summed separately rather than as 1 - dark, so an empty upper class is exactly 0 and no
        // rounding residue passes the P2 test below.
        for (int l = k + 1; l < 256; ++l)
            bright += p[l];
        P1[k] = dark;
        P2[k] = bright;
    }
    for (int k = 0; k < 256; ++k) {
        float e1 = 0, e2 = 0;
        if (P1[k] > 0)
            for (int l = 0; l <= k; ++l) {
                const float r = p[l] / P1[k];
                if (r > 0)
                    e1 -= r * log2_float(r);
            }
        if (P2[k] > 0)
            for (int l = k + 1; l < 256; ++l) {
                const float r = p[l] / P2[k];
                if (r > 0)
                    e2 -= r * log2_float(r);
            }
        H1[k] = e1;
        H2[k] = e2;
    }

    int k1 = 0, k2 = 0;
    float best = -1e30f, closest = 1e30f;
    for (int k = 0; k < 256; ++k) {
        // Strict comparisons keep the lowest cut on a tie; a constant positive image has zero
        // entropy at every cut and yields 0 for both thresholds.
        const float sum = H1[k] + H2[k];
        if (sum > best) {
            best = sum;
            k1 = k;
        }
        const float diff = H1[k] - H2[k];
        if (diff * diff < closest) {
            closest = diff * diff;
            k2 = k;
        }
    }
    T1 = float(k1) * m / 255.999f;
    T2 = float(k2) * m / 255.999f;
}
