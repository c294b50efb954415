/*
 * Runs a set of window filters on a float_store in place, steered by a background and an ROI mask.
 * Each function first folds the two masks into an image, whose used() then answers both the bounds
 * and the mask question for a neighbour. A pass reads from a copy taken before it and writes
 * elsewhere, so a pixel never sees results of the pass it belongs to. Float sums depend on their
 * order, so the loops visit the window row by row from the top left. Two of the functions take
 * their Gaussian smoothing as a callable from the test.
 */
#pragma once
// The smoothing and noise-removal filters written out plainly, step by step
// and with bounds tests, as references for the fast forms (tests only).

#include "algorithms/core/line_drawing.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/sorting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plain {

// The masks are read once, at construction, so later changes to them have no effect on a running
// filter. nx and ny must stay declared before skip, because the size of skip is computed from them
// and members are initialised in declaration order.
struct image {
    int nx, ny;
    std::vector<char> skip;
    image(const float_store &d, const bool_store &b, const bool_store &r)
        : nx(d.size[0]), ny(d.size[1]), skip(std::size_t(nx) * std::size_t(ny)) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                skip[at(x, y)] = b(x, y) || !r(x, y);
    }
    // Also used to index copies of data.data, so it has to match the layout of float_store: x runs
    // fastest and rows follow without a gap. It does no bounds test; callers go through inside()
    // or used() first.
    std::size_t at(int x, int y) const { return std::size_t(x) + std::size_t(y) * std::size_t(nx); }
    bool inside(int x, int y) const { return x >= 0 && x < nx && y >= 0 && y < ny; }
    // The order matters: skip may only be indexed once inside() has accepted the position.
    bool used(int x, int y) const { return inside(x, y) && !skip[at(x, y)]; }
};

// The exponential is taken in double and only then rounded to float. Calling the float overload
// instead could change the last bits of the weights.
inline float ex(float x) {
    return float(std::exp(double(x)));
}

// Rounds the diameter to a whole number, then halves it rounding up: 5.001 gives 5, then 6 / 2 =
// 3, while 4 gives 5 / 2 = 2. Other filters here halve without the + 1 and get 2 for 5.001, so the
// two forms can't be swapped.
inline int radius(float d) {
    return (int(std::trunc(double(d) + 0.5)) + 1) / 2;
}

// Weighs a neighbour by its distance in the plane and by its difference in value from the centre,
// hence the third dimension. The value difference is measured in units of height, and falls off as
// 1 / (d * d + 1) or as a Gaussian.
inline void round_gauss_3d(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int iterations, float diameter, float height, bool rational) {
    const image im(data, bkgr, roi);
    const int R = radius(diameter), n = 2 * R + 1;
    if (height <= 1.0e-10f || R <= 0)
        return;
    // h is R + 0.5, so for R = 3 the limit is 12.25: offset (3, 1) with 10 is inside the disc and
    // (3, 2) with 13 is outside.
    const float h = float(n) * 0.5f, q = 1.0f / float(R);
    std::vector<float> D(im.skip.size()), E(im.skip.size());
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            D[im.at(x, y)] = im.skip[im.at(x, y)] ? 0.0f : data(x, y);
    for (int it = 0; it < iterations; ++it) {
        // E is the scaled state before the pass, which lets D be overwritten pixel by pixel. The
        // sum S is in scaled units too, so it is multiplied by height again below.
        const float inv = 1.0f / height;
        for (std::size_t k = 0; k < D.size(); ++k)
            E[k] = D[k] * inv;
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                const float c = E[im.at(x, y)];
                float S = 0, W = 0;
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx) {
                        if (!(float(dx * dx + dy * dy) <= h * h) || !im.used(x + dx, y + dy))
                            continue;
                        const float a = float(dx) * q, b = float(dy) * q;
                        const float s = ex(-(a * a) - (b * b));
                        const float e = E[im.at(x + dx, y + dy)], d = e - c;
                        const float w = rational ? s / (d * d + 1) : s * ex(-(d * d));
                        S += w * e;
                        W += w;
                    }
                D[im.at(x, y)] = W > 1.0e-30f ? S * height / W : 0.0f;
            }
    }
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y))
                data(x, y) = D[im.at(x, y)];
}

// Averages only the neighbours within k standard deviations of the centre value. Take a window of
// 10, 10, 10, 50: the variance is (2800 - 1600) / 3 = 400, so k = 1.5 gives a limit of 30. A
// centre of 10 drops the 50 and stays 10; a centre of 50 keeps only itself.
inline void r_sigma(float_store &data, const bool_store &bkgr, const bool_store &roi, int size,
                    double k, int iterations) {
    const image im(data, bkgr, roi);
    // An even size grows to the next odd one: 4 gives hw = 2 and n = 5. Sizes 2 to 31 pass the
    // test.
    const int hw = size / 2, n = 2 * hw + 1;
    if (n < 3 || n > 31)
        return;
    std::vector<float> A(data.data, data.data + data.count), B = A;
    for (int it = 0; it < iterations; ++it) {
        A = B;
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                const float f = A[im.at(x, y)];
                int m = 0;
                float s = 0, s2 = 0;
                // Shared by both sweeps, so the statistics and the average see the same pixels in
                // the same order. The disc has radius hw without an extra half, so hw = 1 leaves
                // just the centre and its four direct neighbours.
                auto window = [&](auto visit) {
                    for (int dy = -hw; dy <= hw; ++dy)
                        for (int dx = -hw; dx <= hw; ++dx)
                            if (float(dx * dx + dy * dy) <= float(hw * hw) &&
                                im.used(x + dx, y + dy))
                                visit(A[im.at(x + dx, y + dy)]);
                };
                window([&](float a) {
                    ++m;
                    s += a;
                    s2 += a * a;
                });
                float var = 0;
                // One value has no spread, and m - 1 would be zero. Rounding can push the
                // difference slightly below zero for nearly equal values, hence the clamp before
                // the square root.
                if (m >= 2)
                    var = std::max((s2 - (1.0f / float(m)) * (s * s)) / float(m - 1), 0.0f);
                const float t = float(k) * std::sqrt(var);
                int qn = 0;
                float sum = 0;
                window([&](float a) {
                    if (std::fabs(f - a) <= t) {
                        ++qn;
                        sum += a;
                    }
                });
                // The centre is within any limit t >= 0, but a negative k can leave qn at 0; the
                // pixel then keeps its value instead of dividing by zero.
                B[im.at(x, y)] = qn > 0 ? (1.0f / float(qn)) * sum : f;
            }
    }
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y))
                data(x, y) = B[im.at(x, y)];
}

// Uses two sweeps per pixel: the first measures how much the window differs from the centre, the
// second averages with a tolerance set by that measure. The window is the full square, not a disc.
// A radius of 0 is allowed and gives back the pixel itself.
inline void speckle_cell(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float diameter, int iterations) {
    const image im(data, bkgr, roi);
    const int R = std::max(radius(diameter), 0), n = 2 * R + 1;
    // The distance falloff depends on the window width as a power of two: R = 3 gives n = 7 and a
    // factor of 1 / 128.
    const float inv = 1.0f / std::pow(2.0f, float(n));
    std::vector<float> D(im.skip.size()), E;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            D[im.at(x, y)] = im.used(x, y) ? data(x, y) : 0.0f;
    for (int it = 0; it < iterations; ++it) {
        E = D;
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                const float c = E[im.at(x, y)];
                float M = 0, J = 0;
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx)
                        if (im.used(x + dx, y + dy)) {
                            const float s = ex(-(float(dx * dx + dy * dy) * inv));
                            const float e = E[im.at(x + dx, y + dy)];
                            M += s * ((e - c) * (e - c));
                            J += s;
                        }
                // M / J is the weighted mean squared difference from the centre. With M / J = 4, K
                // is 0.125, and a neighbour that differs by 4 gets the factor exp(-2), about 0.14.
                // In a flat window K becomes 0, which avoids the division and leaves the distance
                // weights alone.
                const float K = std::fabs(J) < 1.0e-10f || M / J <= 0 ? 0.0f : 0.5f / (M / J);
                float S = 0, W = 0;
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx)
                        if (im.used(x + dx, y + dy)) {
                            const float s = ex(-(float(dx * dx + dy * dy) * inv));
                            const float e = E[im.at(x + dx, y + dy)];
                            const float w = s * ex(-(K * ((c - e) * (c - e))));
                            S += w * e;
                            W += w;
                        }
                D[im.at(x, y)] = W > 0 ? S / W : 0.0f;
            }
    }
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y))
                data(x, y) = D[im.at(x, y)];
}

// The gauss_filter pass is the library's own (tested against its plain form).
template <class Gauss>
void speckle_variance(float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float diameter, float noise, Gauss gauss) {
    const image im(data, bkgr, roi);
    const int R = radius(diameter);
    if (R <= 0)
        return;
    // R only bounds the loops and scales the weights; the disc itself uses half the unrounded
    // diameter. For 5.001, R is 3 but r * r is about 6.25, so offset (2, 1) counts and (3, 0)
    // doesn't.
    const float q = 1.0f / float(R), r = diameter * 0.5f;
    float_store A(im.nx, im.ny), G(im.nx, im.ny), V(im.nx, im.ny);
    V.fill(0.0f);
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            A(x, y) = im.used(x, y) ? data(x, y) : 0.0f;
    G = A;
    gauss(G, bkgr, roi, 1, diameter);
    float sum = 0;
    int count = 0;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y)) {
                sum += A(x, y);
                ++count;
            }
    const float o = sum / float(count);
    if (std::fabs(double(o)) < 1.0e-10)
        return;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x) {
            if (!im.used(x, y))
                continue;
            int k = 0;
            float s = 0, B = 0;
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx) {
                    if (!(float(dx * dx + dy * dy) <= r * r) || !im.used(x + dx, y + dy))
                        continue;
                    const float a = float(dx) * q, b = float(dy) * q;
                    const float w = ex(-(a * a) - (b * b));
                    // The deviation is taken from the smoothed value at the centre, not at the
                    // neighbour, and the weights enter squared in both sums.
                    const float d = A(x + dx, y + dy) - G(x, y);
                    ++k;
                    s += d * d * (w * w);
                    B += w * w;
                }
            V(x, y) = std::fabs(double(B)) > 1.0e-10 && k > 1 ? s / B : 0.0f;
        }
    float spread = 0, mv = 0;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y)) {
                spread += (A(x, y) - o) * (A(x, y) - o);
                mv += V(x, y);
            }
    spread /= float(count);
    mv /= float(count);
    // Written as a negated comparison so that NaN returns as well. With no processed pixel, count
    // is 0 and both o and spread are NaN; the test on o lets that through and this one stops it.
    if (!(std::fabs(double(spread)) > 1.0e-10))
        return;
    // With a mean variance of 8 and noise = 0.5, u is 4. A pixel with v = 16 keeps (16 - 4) / 16 =
    // 0.75 of its detail; one with v = 2 would go negative, is clamped to 0 and becomes G.
    const float u = mv * noise;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y)) {
                const float v = V(x, y);
                const float gain =
                    std::fabs(double(v)) > 1.0e-10 ? std::max((v - u) / v, 0.0f) : 0.0f;
                data(x, y) = (A(x, y) - G(x, y)) * gain + G(x, y);
            }
}

// Tries lines through the pixel in steps of step degrees and replaces the pixel by the mean along
// the line with the lowest dispersion. A step of 30 gives six directions, 0 to 150; the other half
// turn would repeat the same lines.
inline void min_dispersion(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int iterations, int length, int step) {
    const image im(data, bkgr, roi);
    const int hw = length / 2, n = 2 * hw + 1;
    if (n < 3 || n > 99 || step < 1 || step > 180)
        return;
    const int D = 180 / step;
    const float h = float(n) * 0.5f;
    float_store L(n, n), B(n, n);
    std::vector<float> C(im.skip.size());
    // Turns an image coordinate into a cell of the n by n mask centred on the pixel. For n = 7 and
    // x = 10, the ends 6.5 and 13.5 round to 7 and 14, which are cells 0 and 7; the clamp brings
    // the 7 back to 6, the last valid cell.
    auto cell = [&](float end, int at) {
        return std::clamp(int(double(end) + 0.5) - at + hw, 0, n - 1);
    };
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x)
                if (im.used(x, y))
                    C[im.at(x, y)] = data(x, y);
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                B.fill(0.0f);
                float G = 1.0e30f;
                // A mask cell counts when it isn't zero, so the 88 drawn below serves only as a
                // mark. The cell (hw, hw) lies on the pixel itself.
                auto over = [&](const float_store &mask, auto visit) {
                    for (int i = 0; i < n; ++i)
                        for (int j = 0; j < n; ++j)
                            if (std::fabs(mask(j, i)) >= 1.0e-10f &&
                                im.used(x + j - hw, y + i - hw))
                                visit(C[im.at(x + j - hw, y + i - hw)]);
                };
                for (int d = 0; d < D; ++d) {
                    const float a = float(d * step) * 0.017453292f;
                    const float ca = std::cos(a), sa = std::sin(a);
                    const int x0 = cell(float(x) - h * ca, x), y0 = cell(float(y) + h * sa, y);
                    const int x1 = cell(float(x) + h * ca, x), y1 = cell(float(y) - h * sa, y);
                    L.fill(0.0f);
                    // The vertical and horizontal cases come first, so the two general routines
                    // never get a line with equal x or equal y ends.
                    if (x0 == x1)
                        draw_line_vertical(x0, y0, y1, 88, L);
                    else if (y0 == y1)
                        draw_line_horizontal(x0, x1, y0, 88, L);
                    else if (std::abs(y1 - y0) > std::abs(x1 - x0))
                        draw_line_y_major(x0, y0, x1, y1, 88, L);
                    else
                        draw_line_x_major(x0, y0, x1, y1, 88, L);
                    float m = 0, s = 0, q = 0;
                    over(L, [&](float v) {
                        m += 1;
                        s += v;
                        q += v * v;
                    });
                    float P = 1.0e30f;
                    // The standard deviation is divided by the count, so of two equally noisy
                    // lines the one with more processed pixels wins. A variance that rounding made
                    // negative leaves P at 1e30, and such a line can't win. The strict comparison
                    // below lets the first direction win a tie.
                    if (m > 2) {
                        const float var = (q - s * s / m) / (m - 1);
                        if (var >= 0)
                            P = std::sqrt(var) / m;
                    }
                    if (P < G) {
                        B = L;
                        G = P;
                    }
                }
                float m = 0, s = 0;
                over(B, [&](float v) {
                    m += 1;
                    s += v;
                });
                if (m > 1.0e-6f)
                    data(x, y) = s / m; // else the pixel keeps its value
            }
    }
}

// Marks the pixels on the minority side of their window's mean and replaces only those by smoothed
// values. All marks are set before data changes.
template <class Gauss>
void subdivided(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                float diameter, int stop, float criterion, Gauss gauss) {
    const image im(data, bkgr, roi);
    const int hw = int(std::trunc(double(diameter) + 0.5)) / 2, n = 2 * hw + 1;
    if (n < 3 || n > 99)
        return;
    float p = 0;
    std::vector<int> mark(im.skip.size());
    float_store S(im.nx, im.ny);
    for (int it = 0; it < iterations; ++it) {
        std::fill(mark.begin(), mark.end(), 0);
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                // Only the ROI is tested, so a background pixel inside it can be marked and counts
                // in u, though it never enters a window sum. That is also why m can be 0 here.
                if (!roi(x, y))
                    continue;
                const float c = data(x, y);
                int m = 0, l = 0;
                float sum = 0;
                for (int dy = -hw; dy <= hw; ++dy)
                    for (int dx = -hw; dx <= hw; ++dx)
                        if (im.used(x + dx, y + dy)) {
                            ++m;
                            sum += data(x + dx, y + dy);
                        }
                const float e = m > 0 ? (1.0f / float(m)) * sum : 0.0f;
                for (int dy = -hw; dy <= hw; ++dy)
                    for (int dx = -hw; dx <= hw; ++dx)
                        if (im.used(x + dx, y + dy) && data(x + dx, y + dy) < e)
                            ++l;
                // With 20 pixels of 0 and 5 of 10, the mean is 2 and l = 20 exceeds 12, so the
                // pixels of 10 are marked.
                mark[im.at(x, y)] = (l > m / 2 && c >= e) || (l <= m / 2 && c < e);
            }
        int marks = 0;
        for (int k : mark)
            marks += k;
        const float u = float(marks) / float(im.nx * im.ny);
        // Relative change of the marked share: going from 0.10 to 0.08 gives 0.25. As p starts at
        // 0, the first round gives 1 if anything was marked. The stop test comes after the
        // replacement, so the last round still takes effect.
        const float change = u > 0 ? std::fabs((u - p) / u) : 0.0f;
        S = data;
        gauss(S, bkgr, roi, iterations, diameter);
        for (std::size_t k = 0; k < mark.size(); ++k)
            if (mark[k])
                data.data[k] = S.data[k];
        if (stop == 1 && criterion > change)
            break;
        p = u;
    }
}

// Pulls a pixel towards its window mean mu, less so where the variance is large against sigma
// squared. With sigma = 10, a variance of 300, mu = 100 and a pixel of 140, the factor is 300 /
// 400 and the result 130.
inline void llmms(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  int size, float sigma) {
    const image im(data, bkgr, roi);
    const int hw = size / 2, n = 2 * hw + 1;
    if (n < 3 || n > 99)
        return;
    const float v = sigma * sigma;
    std::vector<float> B(im.skip.size());
    auto take = [&] {
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x)
                B[im.at(x, y)] = im.used(x, y) ? data(x, y) : 0.0f;
    };
    take();
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                int m = 0;
                float s = 0, q = 0;
                for (int dy = -hw; dy <= hw; ++dy)
                    for (int dx = -hw; dx <= hw; ++dx)
                        if (im.used(x + dx, y + dy)) {
                            const float a = B[im.at(x + dx, y + dy)];
                            ++m;
                            s += a;
                            q += a * a;
                        }
                const float mu = (1.0f / float(m)) * s;
                float var = m < 2 ? 0.0f : (q - mu * s) / float(m - 1);
                if (var < 0)
                    var = 0;
                const float b = B[im.at(x, y)];
                // The sum is zero only for a flat window with sigma = 0, where the quotient would
                // be 0 / 0.
                data(x, y) = var + v == 0 ? b : (b - mu) * var / (var + v) + mu;
            }
        take();
    }
}

// Plain mean over a disc. A diameter of 5.001 gives h = 2 and r = 2.5, which takes in the 5 by 5
// square without its four corners, 21 pixels. The centre is processed, so count is at least 1.
inline void flat_round(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter) {
    const image im(data, bkgr, roi);
    const int h = int(std::trunc(double(diameter) + 0.5)) / 2, w = 2 * h + 1;
    if (w < 3 || w > 99)
        return;
    const float r = float(w) / 2.0f;
    for (int it = 0; it < iterations; ++it) {
        std::vector<float> P(data.data, data.data + data.count), Q = P;
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                float sum = 0;
                int count = 0;
                for (int dy = -h; dy <= h; ++dy)
                    for (int dx = -h; dx <= h; ++dx)
                        if (float(dx * dx + dy * dy) <= r * r && im.used(x + dx, y + dy)) {
                            sum += P[im.at(x + dx, y + dy)];
                            ++count;
                        }
                Q[im.at(x, y)] = sum / float(count);
            }
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x)
                if (im.used(x, y))
                    data(x, y) = Q[im.at(x, y)];
    }
}

// Blurs with weights that grow with the pixel value, so bright pixels spread into dark ones, then
// mixes the blur with the input by softness. For 1 and 3 at equal K the result is (1 + 9) / (1 +
// 3) = 2.5 instead of 2.
inline void soft_focus(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, int h, float softness) {
    const image im(data, bkgr, roi);
    if (h < 1 || h > 499 || softness < 0)
        return;
    softness = std::min(softness, 1.0f);
    std::vector<float> K(std::size_t(2 * h + 1));
    for (int i = 0; i <= 2 * h; ++i) {
        const float t = (float(i - h) * (1.0f / float(h))) * (float(i - h) * (1.0f / float(h)));
        K[std::size_t(i)] = ex(-8.0f * t) * ex(-8.0f * t);
    }
    std::vector<float> T1(data.data, data.data + data.count), T2 = T1;
    float M = -1.0e30f;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y))
                M = std::max(M, data(x, y));
    // M starts at -1e30, so this also returns when no pixel is processed.
    if (!(M > 0))
        return;
    const float q = 1.0f / M;
    auto pass = [&](const std::vector<float> &in, std::vector<float> &out, int ax, int ay) {
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                float num = 0, den = 0;
                for (int k = 0; k <= 2 * h; ++k) {
                    const int X = x + (k - h) * ax, Y = y + (k - h) * ay;
                    // Tests the bounds but not the masks, so skipped pixels take part in the blur
                    // and are blurred themselves in T1 and T2; only the final mix leaves them out.
                    if (!im.inside(X, Y))
                        continue;
                    const float w = q * in[im.at(X, Y)] * K[std::size_t(k)];
                    num += w * in[im.at(X, Y)];
                    den += w;
                }
                const float r = num / den;
                out[im.at(x, y)] =
                    std::fabs(den) > 1.0e-10f && std::isfinite(r) ? r : in[im.at(x, y)];
            }
    };
    for (int it = 0; it < iterations; ++it) {
        pass(T2, T1, 0, 1);
        pass(T1, T2, 1, 0);
    }
    // The passes worked on T1 and T2 only, so data still holds the input here whatever the number
    // of iterations.
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y))
                data(x, y) = softness * T2[im.at(x, y)] + (1 - softness) * data(x, y);
}

inline void directional_gauss(float_store &data, const bool_store &bkgr, const bool_store &roi,
                              int iterations, float dx, float dy) {
    const image im(data, bkgr, roi);
    if (double(dx) < 0.001)
        return;
    if (double(dy) < 0.001)
        dy = 0.001f;
    auto kernel = [](float d, int &g) {
        // The kernel reaches relatively further for small diameters: 2 gives 6 and g = 3, 5.001
        // gives 10 and g = 5. The weight falls to 1 / e at half the diameter.
        const double e = d <= 3 ? double(d) * 3 : d <= 7 ? double(d) * 2 : double(d);
        g = std::max(int(e + 0.5) / 2, 2);
        std::vector<float> K(std::size_t(2 * g + 1));
        const float q = 1.0f / (d / 2.0f);
        for (int i = -g; i <= g; ++i)
            K[std::size_t(i + g)] = ex(-((float(i) * q) * (float(i) * q)));
        return K;
    };
    int gx, gy;
    const std::vector<float> Kx = kernel(dx, gx), Ky = kernel(dy, gy);
    auto pass = [&](const std::vector<float> &K, int g, int ax, int ay) {
        const std::vector<float> S(data.data, data.data + data.count);
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                float W = 0, V = 0;
                for (int i = -g; i <= g; ++i)
                    if (im.used(x + i * ax, y + i * ay)) {
                        W += K[std::size_t(i + g)];
                        V += K[std::size_t(i + g)] * S[im.at(x + i * ax, y + i * ay)];
                    }
                const float qv = V / W;
                // Both comparisons are false for NaN, so a failed quotient falls back to the value
                // before the pass.
                data(x, y) =
                    double(W) > 1.0e-10 && std::fabs(double(qv)) < 1.0e20 ? qv : S[im.at(x, y)];
            }
    };
    for (int it = 0; it < iterations; ++it) {
        pass(Kx, gx, 1, 0);
        // Raising a tiny dy to 0.001 above only keeps the kernel's division finite; at 0.5 or less
        // the vertical pass doesn't run.
        if (dy > 0.5f)
            pass(Ky, gy, 0, 1);
    }
}

inline void directional_median(float_store &data, const bool_store &bkgr, const bool_store &roi,
                               int iterations, int length, int width) {
    const image im(data, bkgr, roi);
    if (length < 3)
        return;
    const int hl = length / 2, hw = std::max(width, 1) / 2;
    std::vector<float> v(std::size_t(2 * (2 * hl + 1) * (2 * hw + 1) + 1));
    for (int it = 0; it < iterations; ++it) {
        const std::vector<float> S(data.data, data.data + data.count);
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                // Values go in from index 1 on, and v keeps leftovers of earlier pixels beyond n,
                // so n has to bound the sort. For an even count the lower middle is taken: n = 4
                // reads v[2].
                int n = 0;
                for (int yy = y - hw; yy <= y + hw; ++yy)
                    for (int xx = x - hl; xx <= x + hl; ++xx)
                        if (im.used(xx, yy))
                            v[std::size_t(++n)] = S[im.at(xx, yy)];
                heapsort_floats(n, v);
                data(x, y) = v[std::size_t((n + 1) / 2)];
            }
    }
}

} // namespace plain

namespace plain {

// Averages over a disc with weights that drop where the gradient is steep, so edges blur less. It
// works on values stretched to 0 to 256, which puts K on the same scale for any input range.
inline void diffusion(float_store &data, const bool_store &bkgr, const bool_store &roi,
                      int iterations, float K, int kind, int diameter) {
    const image im(data, bkgr, roi);
    if (kind < 1 || kind > 5)
        return;
    const int rho = diameter / 2;
    std::vector<float> V(im.skip.size());
    float lo = 1.0e30f, hi = -1.0e30f;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x) {
            // Skipped pixels enter as 0 and so can widen the range: with processed values of 100
            // to 200, one skipped pixel makes lo 0 and s 1.28 instead of 2.56. They also take part
            // in the gradients.
            const float v = im.used(x, y) ? data(x, y) : 0.0f;
            V[im.at(x, y)] = v;
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
    if (double(hi - lo) < 1.0e-10)
        return;
    const float s = 256.0f / (hi - lo);
    for (float &v : V)
        v = (v - lo) * s;
    const float c = 1.0f / (2.0f * K * K);
    const float power = std::clamp(K, 0.1f, 10.0f);
    for (int it = 0; it < iterations; ++it) {
        const std::vector<float> M = V;
        std::vector<float> G(V.size(), 0.0f), Wt(V.size());
        for (int y = 1; y <= im.ny - 2; ++y)
            for (int x = 1; x <= im.nx - 2; ++x) {
                auto m = [&](int X, int Y) { return M[im.at(X, Y)]; };
                const float gy = (m(x - 1, y - 1) + 2 * m(x, y - 1) + m(x + 1, y - 1)) -
                                 (m(x - 1, y + 1) + 2 * m(x, y + 1) + m(x + 1, y + 1));
                const float gx = (m(x + 1, y - 1) + 2 * m(x + 1, y) + m(x + 1, y + 1)) -
                                 (m(x - 1, y - 1) + 2 * m(x - 1, y) + m(x - 1, y + 1));
                // G is the squared gradient divided by 2 * K * K; the outermost pixels keep 0. A
                // gradient of 8 with K = 4 gives 2, so kind 1 weighs it by about 0.14 and kind 2
                // by 1 / 3.
                G[im.at(x, y)] = (gx * gx + gy * gy) * c;
            }
        float U = 0;
        for (float g : G)
            U = g > U ? g : U;
        for (std::size_t k = 0; k < G.size(); ++k) {
            const float g = G[k], a = std::sqrt(g * (2.0f * K * K));
            float w;
            switch (kind) {
            case 1:
                w = ex(std::max(-g, -200.0f));
                break;
            case 2:
                w = 1.0f / (g + 1);
                break;
            case 3: {
                const float n = 0.95f * ex(-std::min(g, 88.0f));
                const float d = n + 0.025f * (ex(-std::min((a + 20) * (a + 20) * c, 88.0f)) +
                                              ex(-std::min((a - 20) * (a - 20) * c, 88.0f)));
                w = std::fabs(d) > 1.0e-10f ? n / d : 0.0f;
                break;
            }
            case 4:
                // Amounts to 1 / gradient capped at K: both branches meet at a gradient of 1 / K,
                // and a zero gradient never reaches the division.
                w = g / c > 1.0f / (K * K) ? 1.0f / std::sqrt(g / c) : K;
                break;
            default:
                // The steepest pixel gets weight 0 and a flat one gets 1. U == 0 means no gradient
                // anywhere, where the quotient would be 0 / 0.
                w = U == 0 ? 1.0f
                           : float(std::pow(double((std::sqrt(U) - std::sqrt(g)) / std::sqrt(U)),
                                            double(power)));
            }
            Wt[k] = w;
        }
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x) {
                if (!im.used(x, y))
                    continue;
                float ws = 0, vs = 0;
                for (int dy = -rho; dy <= rho; ++dy)
                    for (int dx = -rho; dx <= rho; ++dx)
                        if (dx * dx + dy * dy <= (rho + 0.1) * (rho + 0.1) &&
                            im.used(x + dx, y + dy)) {
                            ws += Wt[im.at(x + dx, y + dy)];
                            vs += Wt[im.at(x + dx, y + dy)] * M[im.at(x + dx, y + dy)];
                        }
                // If the weights add up to 0, the scaled value becomes 0, which the last loop maps
                // back to lo.
                V[im.at(x, y)] = ws != 0 ? vs / ws : 0.0f;
            }
    }
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.used(x, y))
                data(x, y) = V[im.at(x, y)] / s + lo;
}

} // namespace plain
