/*
 * Maps the pixels accepted by algo::processed onto integer levels 0 to 255, moves levels one step
 * at a time toward their neighbours, and maps them back to the data's own range. crimmins does
 * both conversions and hands the level image to crimmins_sweeps, which uses dark and light to
 * decide when a level moves. Interior pixels are tested against four opposite pairs, edge pixels
 * against the pair along the edge, corners against their two adjacent pixels. Since levels change
 * in place, scan order and argument order are both part of the result.
 */
#pragma once
// Speckle removal written as directly as possible: the level sweeps pixel by
// pixel in place, for comparing the library's faster form bit for bit (tests
// only).

#include "image_samples.h"

#include <algorithm>
#include <cmath>

namespace plain {

// Not symmetric in a and c: with v = 5, (6, 5) is true but (5, 6) is false, so swapping the
// arguments at a call changes results.
inline bool dark(int v, int a, int c) {
    return a >= v + 2 || c >= v + 2 || (a > v && c >= v);
}
inline bool light(int v, int a, int c) {
    return a <= v - 2 || c <= v - 2 || (a < v && c <= v);
}

inline void raise_if(int &v, int a, int c) {
    if (dark(v, a, c))
        v = std::min(v + 1, 255);
}
inline void lower_if(int &v, int a, int c) {
    if (light(v, a, c))
        v = std::max(v - 1, 0);
}

inline void crimmins_sweeps(int_store &w, int iterations) {
    const int nx = w.size[0], ny = w.size[1];
    for (int it = 0; it < iterations; ++it) {
        if (nx >= 3 && ny >= 3) {
            for (int pass = 0; pass < 2; ++pass)
                for (int y = 1; y <= ny - 2; ++y)
                    for (int x = 1; x <= nx - 2; ++x) {
                        const int v = w(x, y);
                        // The pairs are copied before the write, but pixels to the left and above
                        // already hold this pass's levels.
                        const int pairs[4][2] = {{w(x - 1, y), w(x + 1, y)},
                                                 {w(x, y - 1), w(x, y + 1)},
                                                 {w(x - 1, y - 1), w(x + 1, y + 1)},
                                                 {w(x - 1, y + 1), w(x + 1, y - 1)}};
                        bool hit = false;
                        for (const auto &p : pairs)
                            hit = hit || (pass == 0 ? dark(v, p[0], p[1]) : light(v, p[0], p[1]));
                        // Several matching pairs still move the level by only one.
                        if (hit)
                            w(x, y) = pass == 0 ? std::min(v + 1, 255) : std::max(v - 1, 0);
                    }
        }
        if (nx >= 3)
            for (int y : {0, ny - 1}) {
                for (int x = 1; x <= nx - 2; ++x)
                    raise_if(w(x, y), w(x - 1, y), w(x + 1, y));
                for (int x = 1; x <= nx - 2; ++x)
                    lower_if(w(x, y), w(x - 1, y), w(x + 1, y));
            }
        if (ny >= 3)
            for (int x : {0, nx - 1}) {
                for (int y = 1; y <= ny - 2; ++y)
                    raise_if(w(x, y), w(x, y - 1), w(x, y + 1));
                for (int y = 1; y <= ny - 2; ++y)
                    lower_if(w(x, y), w(x, y - 1), w(x, y + 1));
            }
        if (nx >= 2 && ny >= 2) {
            const int r = nx - 1, b = ny - 1;
            // Corners raise and lower back to back, so the second test sees the first one's
            // result. The horizontal neighbour comes first in the top corners, the vertical one in
            // the bottom corners.
            raise_if(w(0, 0), w(1, 0), w(0, 1));
            lower_if(w(0, 0), w(1, 0), w(0, 1));
            raise_if(w(r, 0), w(r - 1, 0), w(r, 1));
            lower_if(w(r, 0), w(r - 1, 0), w(r, 1));
            raise_if(w(r, b), w(r, b - 1), w(r - 1, b));
            lower_if(w(r, b), w(r, b - 1), w(r - 1, b));
            raise_if(w(0, b), w(0, b - 1), w(1, b));
            lower_if(w(0, b), w(0, b - 1), w(1, b));
        }
    }
}

inline void crimmins(float_store &data, const bool_store &bkgr, const bool_store &roi,
                     int iterations) {
    if (iterations < 1)
        return;
    const int nx = data.size[0], ny = data.size[1];
    auto processed = [&](int x, int y) { return algo::processed(bkgr(x, y), roi(x, y)); };
    float mn = 1e30f, mx = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(x, y)) {
                mn = std::min(mn, data(x, y));
                mx = std::max(mx, data(x, y));
            }
    const float range = mx - mn;
    // With no processed pixel the range is negative, so this also covers an empty selection.
    if (range < 1e-10 || !std::isfinite(range))
        return;
    float h = 1e30f, g = -1e30f;
    float_store s(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(x, y)) {
                s(x, y) = (data(x, y) - mn) * (255.999f / range);
                h = std::min(h, s(x, y));
                g = std::max(g, s(x, y));
            }
    if (!(g > h))
        return;
    int_store w(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            w(x, y) = processed(x, y) ? int(double((s(x, y) - h) * (255 / (g - h))) + 0.5) : 0;
    crimmins_sweeps(w, iterations);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(x, y))
                data(x, y) = (float(w(x, y)) / 255) * range + mn;
}

} // namespace plain
