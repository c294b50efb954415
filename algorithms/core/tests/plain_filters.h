/*
 * Smooths images in three ways: a masked Gaussian done as two one-dimensional passes, a masked
 * median over a disc, and an unmasked median over a full square. The masked forms neither read nor
 * change a pixel that is background or outside the ROI. Each works on copies, so a pass reads only
 * values from before it, and the result goes back to the caller's store at the end of an iteration
 * or of the whole run.
 */
#pragma once
// The Gaussian and median filters written out plainly, step by step, as
// references for the fast forms (tests only).

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/sorting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plain {

// Two one-dimensional passes per iteration, y first, stand in for a two-dimensional bell. Each sum
// is divided by the weights really used, so image edges and masked neighbours do not darken a
// pixel.
inline void gauss(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  float diameter) {
    const int nx = data.size[0], ny = data.size[1];
    std::vector<char> skip(std::size_t(nx * ny));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            skip[std::size_t(x + y * nx)] = bkgr(x, y) || !roi(x, y);
    const float r = float(double(diameter) * 0.5);
    // Here e sets the window length and c2 the squared distance beyond which weights are 0.
    // Diameter 5 gives e = 10.5, hw = 5 and c2 = 25; diameter 1 gives e = 3.5, and the lower
    // limits raise hw to 2 and c2 to 4.
    double e;
    float c2;
    if (diameter <= 3.0f) {
        e = 3.0 * double(diameter) + 0.5;
        c2 = float(std::max(9.0 * r * r, 4.0));
    } else if (diameter <= 7.0f) {
        e = 2.0 * double(diameter) + 0.5;
        c2 = float(std::max(4.0 * r * r, 4.0));
    } else {
        e = double(diameter) + 0.5;
        c2 = r * r;
    }
    const int hw = std::max(int(e) / 2, 2);
    const float inv = float(1.0 / double(r));
    std::vector<float> w(std::size_t(2 * hw + 1));
    for (int t = -hw; t <= hw; ++t) {
        const float a = float(t) * inv;
        w[std::size_t(t + hw)] =
            float(t) * float(t) <= c2 ? float(std::exp(double(-(a * a)))) : 0.0f;
    }
    std::vector<float> in(std::size_t(nx * ny)), out(std::size_t(nx * ny));
    auto pass = [&](int ax, int ay) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t i = std::size_t(x + y * nx);
                if (skip[i])
                    continue;
                float s = 0, sw = 0;
                for (int t = -hw; t <= hw; ++t) {
                    const int X = x + t * ax, Y = y + t * ay;
                    if (X < 0 || X >= nx || Y < 0 || Y >= ny || skip[std::size_t(X + Y * nx)])
                        continue;
                    s += w[std::size_t(t + hw)] * in[std::size_t(X + Y * nx)];
                    sw += w[std::size_t(t + hw)];
                }
                // A NaN or huge quotient fails the test below and the pixel keeps its input.
                // Diameter 0 ends there too: its centre weight is 0 times infinity, a NaN, so
                // nothing changes.
                const float q = s / sw;
                if (double(sw) > 1.0e-10 && std::fabs(double(q)) < 1.0e20)
                    out[i] = q;
                else
                    out[i] = in[i];
            }
    };
    for (int it = 0; it < iterations; ++it) {
        // Filling out from the data first gives skipped pixels their own values, since pass does
        // not write them.
        for (int i = 0; i < nx * ny; ++i)
            out[std::size_t(i)] = data.data[i];
        in = out;
        pass(0, 1);
        in = out;
        pass(1, 0);
        for (int i = 0; i < nx * ny; ++i)
            data.data[i] = out[std::size_t(i)];
    }
}

// The result is the middle value of the usable pixels within a disc. An even size acts as the next
// odd one: 4 gives hw = 2 and n = 5.
inline void median(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                   int size) {
    const int nx = data.size[0], ny = data.size[1];
    const int hw = size / 2, n = 2 * hw + 1;
    // The half-pixel margin rounds the disc outward: n = 3 gives r2 = 2.25 and keeps the corners
    // at distance squared 2, while n = 5 gives 6.25 and drops those at 8, leaving 21 pixels.
    const float h = float(n) * 0.5f, r2 = h * h;
    std::vector<float> a(data.data, data.data + nx * ny), p;
    std::vector<float> v(std::size_t(std::max(2 * n * n + 1, 1)));
    auto used = [&](int x, int y) { return !bkgr(x, y) && roi(x, y); };
    for (int it = 0; it < iterations; ++it) {
        p = a;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!used(x, y) || n < 1)
                    continue;
                int m = 0;
                for (int dy = -hw; dy <= hw; ++dy)
                    for (int dx = -hw; dx <= hw; ++dx) {
                        const int X = x + dx, Y = y + dy;
                        if (!(float(dx * dx + dy * dy) <= r2) || X < 0 || X >= nx || Y < 0 ||
                            Y >= ny || !used(X, Y))
                            continue;
                        // Values start at index 1, the base heapsort_floats is used with here;
                        // v[0] stays unused.
                        v[std::size_t(++m)] = p[std::size_t(X + Y * nx)];
                    }
                heapsort_floats(m, v);
                // The centre itself is usable, so m is at least 1. For an even count the lower
                // middle is taken: m = 4 picks v[2].
                a[std::size_t(x + y * nx)] = v[std::size_t((m + 1) / 2)];
            }
    }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (used(x, y))
                data(x, y) = a[std::size_t(x + y * nx)];
}

// Only pixels whose whole square fits in the image get a median; a frame hw wide becomes 0. With
// more than one iteration those zeros enter the next round's windows.
inline void median_whole(float_store &data, int iterations, int size) {
    const int nx = data.size[0], ny = data.size[1];
    const int hw = size / 2, n = 2 * hw + 1;
    std::vector<float> a(data.data, data.data + nx * ny), p;
    std::vector<float> v(std::size_t(2 * n * n + 1));
    for (int it = 0; it < iterations; ++it) {
        p = a;
        std::fill(a.begin(), a.end(), 0.0f);
        for (int y = hw; y <= ny - hw - 1; ++y)
            for (int x = hw; x <= nx - hw - 1; ++x) {
                if (n == 1) {
                    a[std::size_t(x + y * nx)] = p[std::size_t(x + y * nx)];
                    continue;
                }
                int m = 0;
                for (int dy = -hw; dy <= hw; ++dy)
                    for (int dx = -hw; dx <= hw; ++dx)
                        v[std::size_t(++m)] = p[std::size_t(x + dx + (y + dy) * nx)];
                heapsort_floats(m, v);
                // The count is the odd n * n, so this is the true middle: the 5th of 9 for n = 3.
                a[std::size_t(x + y * nx)] = v[std::size_t((n * n + 1) / 2)];
            }
    }
    std::copy(a.begin(), a.end(), data.data);
}

} // namespace plain
