/*
 * Supplies small test images and masks together with brute-force versions of disc maximum and
 * minimum filters, gradients and the sharpening of steep regions. The plain functions work in
 * place on the data, but change it only at processed pixels. Each of them reads its neighbours
 * from values that stay fixed during a sweep, so results do not depend on the order in which
 * pixels are visited. The half-window gradient is also a building block: one gradient kind and the
 * steep-region form both call it.
 */
#pragma once
// Images made in code and plain forms of the morphology and gradient loops,
// written as directly as possible, for comparing the library's faster forms
// bit for bit (tests only).

#include "image_samples.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace morph_test {

using samples::copy_of;
using samples::random_image;
using samples::same_bits;

inline float_store image(int nx, int ny, float value = 0.0f) {
    return samples::filled(nx, ny, value);
}

inline bool_store mask(int nx, int ny, bool value) { return samples::filled(nx, ny, value); }

// About 10 % of the pixels in the background; the ROI has square holes.
inline void random_masks(int nx, int ny, std::mt19937 &rng, bool_store &bkgr, bool_store &roi) {
    bkgr = samples::random_mask(nx, ny, rng, 0.1);
    roi = mask(nx, ny, true);
    std::uniform_int_distribution<int> px(0, nx - 1), py(0, ny - 1), side(1, 4);
    for (int hole = 0; hole < 4; ++hole) {
        // Position and side are drawn in this fixed order, so a seed reproduces its masks. Holes
        // may overlap and are cut off at the right and lower edges.
        const int x0 = px(rng), y0 = py(rng), s = side(rng);
        for (int y = y0; y < std::min(ny, y0 + s); ++y)
            for (int x = x0; x < std::min(nx, x0 + s); ++x)
                roi(x, y) = false;
    }
}

inline bool processed(const bool_store &bkgr, const bool_store &roi, int x, int y) {
    return algo::processed(bkgr(x, y), roi(x, y));
}

// The filter set with the disc tested at every offset of the window, for a
// finite diameter.
inline void plain_morph(float_store &data, const bool_store &bkgr, const bool_store &roi,
                        float diameter, int code) {
    // Half the window side, from the rounded diameter: 4 and 5 both give q = 2. Windows outside 3
    // to 99 leave the data as it is.
    const int q = int(double(diameter) + 0.5) / 2;
    if (2 * q + 1 < 3 || 2 * q + 1 > 99)
        return;
    // The disc uses the unrounded diameter. For 5 the limit is 6.25, so offset (2, 1) with 5
    // belongs to it and (2, 2) with 8 does not; for 3 the whole 3 x 3 block does.
    const float r2 = (0.5f * diameter) * (0.5f * diameter);
    const int nx = data.size[0], ny = data.size[1];
    bool_store excluded(nx, ny);
    float_store input = image(nx, ny), upper = image(nx, ny), lower = image(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            excluded(x, y) = !processed(bkgr, roi, x, y);
            if (!excluded(x, y))
                input(x, y) = data(x, y);
        }
    float_store result = copy_of(input);
    // Puts the largest and smallest value of s under the disc into upper and lower, for processed
    // pixels only. The centre itself belongs to the disc, so at least one value is seen. A second
    // call overwrites both stores.
    auto pass = [&](const float_store &s) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (excluded(x, y))
                    continue;
                float mx = -1e30f, mn = 1e30f;
                for (int dy = -q; dy <= q; ++dy)
                    for (int dx = -q; dx <= q; ++dx) {
                        if (float(dx) * float(dx) + float(dy) * float(dy) > r2)
                            continue;
                        const int qx = x + dx, qy = y + dy;
                        if (qx < 0 || qx >= nx || qy < 0 || qy >= ny || excluded(qx, qy))
                            continue;
                        const float v = s(qx, qy);
                        if (v > mx)
                            mx = v;
                        if (v < mn)
                            mn = v;
                    }
                upper(x, y) = mx;
                lower(x, y) = mn;
            }
    };
    auto each = [&](auto f) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!excluded(x, y))
                    f(x, y);
    };
    pass(input);
    // Codes 1 and 2 are the plain maximum and minimum, 5 to 7 their differences with the input or
    // each other. A code without a case leaves result equal to the input, so the data does not
    // change.
    switch (code) {
    case 1:
        each([&](int x, int y) { result(x, y) = upper(x, y); });
        break;
    case 2:
        each([&](int x, int y) { result(x, y) = lower(x, y); });
        break;
    case 5:
        each([&](int x, int y) { result(x, y) = upper(x, y) - input(x, y); });
        break;
    case 6:
        each([&](int x, int y) { result(x, y) = input(x, y) - lower(x, y); });
        break;
    case 7:
        each([&](int x, int y) { result(x, y) = upper(x, y) - lower(x, y); });
        break;
    case 8:
    case 9:
    case 10: {
        each([&](int x, int y) {
            result(x, y) = code == 8   ? upper(x, y) - lower(x, y)
                           : code == 9 ? upper(x, y) - input(x, y)
                                       : input(x, y) - lower(x, y);
        });
        // Turns the difference upside down: the largest becomes 0, and with g = 7 a difference of
        // 2 becomes 5.
        float g = -1e30f;
        each([&](int x, int y) {
            if (result(x, y) > g)
                g = result(x, y);
        });
        each([&](int x, int y) { result(x, y) = g - result(x, y); });
        break;
    }
    case 3:
    case 12:
    case 13:
        // Closing: the maximum is stored first and the second pass takes the minimum of that. The
        // input store is left alone, because codes 12 and 13 still subtract it.
        each([&](int x, int y) { result(x, y) = upper(x, y); });
        pass(result);
        each([&](int x, int y) {
            result(x, y) = code == 3    ? lower(x, y)
                           : code == 12 ? lower(x, y) - input(x, y)
                                        : input(x, y) - lower(x, y);
        });
        break;
    case 4:
    case 11:
    case 14:
        // Opening, the mirror case: minimum first, then the maximum of the minima, with the input
        // kept for codes 11 and 14.
        each([&](int x, int y) { result(x, y) = lower(x, y); });
        pass(result);
        each([&](int x, int y) {
            result(x, y) = code == 4    ? upper(x, y)
                           : code == 11 ? input(x, y) - upper(x, y)
                                        : upper(x, y) - input(x, y);
        });
        break;
    default:
        break;
    }
    each([&](int x, int y) { data(x, y) = result(x, y); });
}

// The half-window gradient with every sum formed pixel by pixel.
inline void plain_half_window(float_store &data, const bool_store &bkgr, const bool_store &roi,
                              int diameter) {
    const int nx = data.size[0], ny = data.size[1];
    // Needs a diameter of at least 2, else the half windows are empty. For 3, n is 1 and each half
    // window holds 3 pixels, hence w = 1/3.
    const int n = diameter / 2;
    const float w = 1.0f / (n * (2 * n + 1));
    const float_store copy = copy_of(data);
    float_store magnitude = image(nx, ny);
    for (int y = n; y <= ny - n - 1; ++y)
        for (int x = n; x <= nx - n - 1; ++x) {
            // Only the centre is tested against the masks; the sums take every neighbour, excluded
            // ones too.
            if (!processed(bkgr, roi, x, y))
                continue;
            // The right and left halves leave out the centre column, the lower and upper ones the
            // centre row, so the corner blocks each count in two sums.
            float r = 0, l = 0, b = 0, u = 0;
            for (int j = y - n; j <= y + n; ++j)
                for (int i = x + 1; i <= x + n; ++i)
                    r += copy(i, j);
            for (int j = y - n; j <= y + n; ++j)
                for (int i = x - n; i <= x - 1; ++i)
                    l += copy(i, j);
            for (int j = y + 1; j <= y + n; ++j)
                for (int i = x - n; i <= x + n; ++i)
                    b += copy(i, j);
            for (int j = y - n; j <= y - 1; ++j)
                for (int i = x - n; i <= x + n; ++i)
                    u += copy(i, j);
            const float gx = r * w - l * w, gy = b * w - u * w;
            magnitude(x, y) = std::sqrt(gy * gy + gx * gx);
        }
    // Processed pixels too close to the edge for a full window become 0, the value the magnitude
    // store started with.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bkgr, roi, x, y))
                data(x, y) = magnitude(x, y);
}

// The nine kinds, each formula written out at the pixel (x, y).
inline void plain_gradient(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int kind) {
    const int nx = data.size[0], ny = data.size[1];
    float_store buffer = image(nx, ny);
    // Kind 8 is finished here with a 3 x 3 window; the loop below is switched off for it by its
    // condition.
    if (kind == 8) {
        buffer = data;
        plain_half_window(buffer, bkgr, roi, 3);
    }
    // Kinds 7 and 9 read two pixels away, so they need a wider margin than the others.
    const int m = kind == 7 || kind == 9 ? 2 : 1;
    for (int y = m; y <= ny - m - 1 && kind != 8; ++y)
        for (int x = m; x <= nx - m - 1; ++x) {
            if (!processed(bkgr, roi, x, y))
                continue;
            auto p = [&](int dx, int dy) { return data(x + dx, y + dy); };
            const float C = p(0, 0), N = p(0, -1), S = p(0, 1), W = p(-1, 0), E = p(1, 0);
            const float NW = p(-1, -1), NE = p(1, -1), SW = p(-1, 1), SE = p(1, 1);
            const float gx = (NE + 2 * E + SE) - (NW + 2 * W + SW);
            const float gy = (NW + 2 * N + NE) - (SW + 2 * S + SE);
            float v = 0;
            switch (kind) {
            case 1:
                v = std::sqrt((S - E) * (S - E) + (C - SE) * (C - SE));
                break;
            case 2:
                v = std::fabs(S - E) + std::fabs(C - SE);
                break;
            case 3:
                v = std::sqrt(gx * gx + gy * gy);
                break;
            case 4:
                v = std::fabs(gx) + std::fabs(gy);
                break;
            case 5: {
                // The eight neighbours in ring order, each row starting one place further on.
                // Three adjacent ones weigh 5 and the other five weigh -3, so a flat area gives 15
                // - 15 = 0; the largest absolute response wins.
                const float t[8][8] = {{NW, N, NE, E, SE, S, SW, W}, {N, NE, E, SE, S, SW, W, NW},
                                       {NE, E, SE, S, SW, W, NW, N}, {E, SE, S, SW, W, NW, N, NE},
                                       {SE, S, SW, W, NW, N, NE, E}, {S, SW, W, NW, N, NE, E, SE},
                                       {SW, W, NW, N, NE, E, SE, S}, {W, NW, N, NE, E, SE, S, SW}};
                for (int k = 0; k < 8; ++k) {
                    const float a =
                        std::fabs(5 * (t[k][0] + t[k][1] + t[k][2]) -
                                  3 * (t[k][3] + t[k][4] + t[k][5] + t[k][6] + t[k][7]));
                    if (k == 0 || a > v)
                        v = a;
                }
                break;
            }
            case 6:
                // Built from products, so doubling the data makes the result four times as large.
                // On a flat value c it is 3cc - 0.5cc - 0.5cc - cc - cc = 0.
                v = 3 * C * C - 0.5f * SE * NW - 0.5f * NE * SW - W * E - N * S;
                break;
            case 7: {
                // Four lines through the centre, two diagonal and two along the axes, each
                // comparing four times the centre with the four other pixels on it.
                const float l[4] = {4 * C - p(-1, -1) - p(-2, -2) - p(1, 1) - p(2, 2),
                                    4 * C - p(1, -1) - p(2, -2) - p(-1, 1) - p(-2, 2),
                                    4 * C - p(0, -1) - p(0, -2) - p(0, 1) - p(0, 2),
                                    4 * C - p(-1, 0) - p(-2, 0) - p(1, 0) - p(2, 0)};
                v = std::fabs(l[0]);
                for (int k = 1; k < 4; ++k)
                    if (std::fabs(l[k]) > v)
                        v = std::fabs(l[k]);
                break;
            }
            case 9:
                // Keeps its sign, unlike the kinds that take roots or absolute values.
                v = (N + S + W + E) - (p(0, -2) + p(0, 2) + p(-2, 0) + p(2, 0));
                break;
            default:
                break;
            }
            buffer(x, y) = v;
        }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bkgr, roi, x, y))
                data(x, y) = buffer(x, y);
}

// Thinning of steep regions scanning the whole window of every candidate.
inline void plain_steep(float_store &data, const bool_store &bkgr, const bool_store &roi,
                        int diameter, float threshold, float power) {
    const int h = diameter / 2, a = 2 * h + 1;
    if (threshold < 0 || threshold > 1)
        return;
    const int nx = data.size[0], ny = data.size[1];
    // g is turned into the gradient, while v keeps the input values. Both are copies, so pixels
    // already changed do not influence later windows.
    float_store g = copy_of(data);
    const float_store v = copy_of(data);
    float vmin = 1e30f, vmax = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bkgr, roi, x, y)) {
                if (v(x, y) < vmin)
                    vmin = v(x, y);
                if (v(x, y) > vmax)
                    vmax = v(x, y);
            }
    plain_half_window(g, bkgr, roi, a);
    // Places the threshold on the value scale: values from 10 to 110 with threshold 0.2 give a
    // limit of 30, which the gradient must exceed.
    const float limit = (vmax - vmin) * threshold + vmin;
    for (int y = h; y <= ny - h - 1; ++y)
        for (int x = h; x <= nx - h - 1; ++x) {
            if (!processed(bkgr, roi, x, y) || !(g(x, y) > limit))
                continue;
            int steep = 0;
            float c = 1e30f, d = -1e30f;
            for (int j = y - h; j <= y + h; ++j)
                for (int i = x - h; i <= x + h; ++i) {
                    if (!processed(bkgr, roi, i, j))
                        continue;
                    if (g(i, j) > limit)
                        ++steep;
                    if (v(i, j) < c)
                        c = v(i, j);
                    if (v(i, j) > d)
                        d = v(i, j);
                }
            const float w = v(x, y);
            // More than half of the window must be steep, at least 13 of 25 pixels for a = 5. Flat
            // windows and pixels already at the local minimum or maximum stay as they are.
            if (steep <= a * a / 2 || d - c < 1e-30f || !(w > c && w < d))
                continue;
            const float b = (w - c) / (d - c);
            // With a power above 1, values move away from the middle of the local range. For a
            // range of 0 to 100 and power 2, 75 becomes about 86.6 and 25 becomes 6.25, which
            // narrows the slope.
            const float e = b >= 0.5f ? 1 / power : power;
            data(x, y) = c + std::pow(b, e) * (d - c);
        }
}

} // namespace morph_test
