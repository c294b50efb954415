/*
 * Refines a whole-pixel peak of a surface to a fraction of a pixel by one of four methods chosen
 * by number. find_subpixel_peak clears status, smooths a copy of the surface if asked, and hands
 * the result to the method. Three methods form a continuous function from the samples near the
 * pixel and let grid_search climb it in ever finer grids; the Gaussian one has a closed formula.
 * Each method checks its distance from the border before reading samples.
 */
#include "algorithms/markers/subpixel_peak_search.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/linear_solver.h"
#include "spline_block.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Three stages of 11 x 11 points round the best point so far; a point replaces
// the best only with a greater value.
template <class F> void grid_search(float cx, float cy, F value, float &out_x, float &out_y) {
    // A stage reaches five steps to each side of its centre, and each range is half the step
    // before it, so a finer grid covers the gap up to midway to the neighbouring points. The
    // result can lie 1 + 0.1 + 0.01 = 1.11 from the start on each axis.
    static constexpr float ranges[3] = {1.0f, 0.1f, 0.01f};
    static constexpr float steps[3] = {0.2f, 0.02f, 0.002f};
    for (int stage = 0; stage < 3; ++stage) {
        // The centre stays if no value beats minus infinity, as when all are NaN. Among equal
        // values the first in scan order wins: lowest v, then lowest u.
        float best = -std::numeric_limits<float>::infinity();
        float bx = cx, by = cy;
        for (int m = 0; m <= 10; ++m) {
            const float v = cy - ranges[stage] + float(m) * steps[stage];
            for (int k = 0; k <= 10; ++k) {
                const float u = cx - ranges[stage] + float(k) * steps[stage];
                const float f = value(u, v);
                if (f > best) {
                    best = f;
                    bx = u;
                    by = v;
                }
            }
        }
        cx = bx;
        cy = by;
    }
    out_x = cx;
    out_y = cy;
}

// Cubic convolution weights for the fraction t, taps -1 .. 2.
void convolution_weights(double t, double w[4]) {
    // t = 0.5 gives -0.125, 0.625, 0.625, -0.125, and t = 0 gives 0, 1, 0, 0, the sample itself.
    // The weights add up to 1 for every t, so a flat surface keeps its value.
    w[0] = -t * (1.0 - t) * (1.0 - t);
    w[1] = 1.0 - 2.0 * t * t + t * t * t;
    w[2] = t + t * t - t * t * t;
    w[3] = -t * t * (1.0 - t);
}

void peak_by_convolution(const float_store &d, int i, int j, float &out_x, float &out_y,
                         int &status) {
    const int nx = d.size[0], ny = d.size[1];
    // With i = 3 the search goes down to u = 1.89, whose four taps start at column 0; with i = nx
    // - 4 it goes up to nx - 2.89, whose taps end at column nx - 1. A narrower margin would read
    // outside the image.
    if (i < 3 || i > nx - 4 || j < 3 || j > ny - 4) {
        status = 1;
        out_x = float(i);
        out_y = float(j);
        return;
    }
    grid_search(
        float(i), float(j),
        [&](float u, float v) {
            const float tu = std::trunc(u), tv = std::trunc(v);
            double wx[4], wy[4];
            convolution_weights(std::fabs(double(u) - tu), wx);
            convolution_weights(std::fabs(double(v) - tv), wy);
            const int c0 = int(tu) - 1, r0 = int(tv) - 1;
            double sum = 0.0;
            for (int m = 0; m < 4; ++m) {
                const float *row = d.row(r0 + m) + c0;
                double s = 0.0;
                for (int n = 0; n < 4; ++n)
                    s += wx[n] * row[n];
                sum += wy[m] * s;
            }
            return float(sum);
        },
        out_x, out_y);
}

void peak_by_gaussian(const float_store &d, int i, int j, float &out_x, float &out_y, int &status) {
    const int nx = d.size[0], ny = d.size[1];
    const bool inside = i >= 1 && i <= nx - 2 && j >= 1 && j <= ny - 2;
    if (inside) {
        const double c = d(i, j), l = d(i - 1, j), r = d(i + 1, j), t = d(i, j - 1),
                     b = d(i, j + 1);
        // Logarithms only of positive values.
        if (c > 0.0 && l > 0.0 && r > 0.0 && t > 0.0 && b > 0.0) {
            const double lc = std::log(c), ll = std::log(l), lr = std::log(r);
            const double lt = std::log(t), lb = std::log(b);
            // Vertex of the parabola through the three logarithms: ll = 0, lc = 2, lr = 1 give 0.5
            // * (0 - 1) / (1 + 0 - 4) = 1/6, towards the greater neighbour. The offset stays
            // within half a pixel when c is above both neighbours.
            out_x = float(i + 0.5 * (ll - lr) / (lr + ll - 2.0 * lc));
            out_y = float(j + 0.5 * (lt - lb) / (lb + lt - 2.0 * lc));
            return;
        }
    }
    // Reached at the border and also when one of the five values is not positive.
    status = 1;
    out_x = float(i);
    out_y = float(j);
}

} // namespace

void peak_by_spline(const float_store &surface, int x, int y, float &out_x, float &out_y) {
    const int nx = surface.size[0], ny = surface.size[1];
    if (x < 2 || x > nx - 3 || y < 2 || y > ny - 3) {
        out_x = float(x);
        out_y = float(y);
        return;
    }
    // spline_value_5x5's two values, from the ten splines of the block built
    // once per block (the same operations): columns at v then across at u,
    // rows at u then down at v. Blocks past the border are moved inside.
    algo::detail::block_splines block;
    algo::detail::spline5 down;
    bool built = false;
    grid_search(
        float(x), float(y),
        [&](float u, float v) {
            const int left = algo::detail::block_start(u, nx),
                      top = algo::detail::block_start(v, ny);
            // built forces the first build whatever block.left and block.top hold before it. The
            // knots of down follow top, so they are set again together with the block.
            if (!built || left != block.left || top != block.top) {
                block.build(surface, left, top);
                algo::detail::set_knots(down, top);
                built = true;
            }
            for (int k = 0; k < 5; ++k) {
                block.across.v[k] = block.columns[k].at(v);
                down.v[k] = block.rows[k].at(u);
            }
            block.across.fit();
            down.fit();
            return (block.across.at(u) + down.at(v)) * 0.5f;
        },
        out_x, out_y);
}

void peak_by_bicubic_fit(const float_store &surface, int x, int y, float &out_x, float &out_y,
                         int &status) {
    const int nx = surface.size[0], ny = surface.size[1];
    // The 4 x 4 samples reach column x + 2 and row y + 2.
    if (x < 1 || x > nx - 3 || y < 1 || y > ny - 3) {
        // out_x and out_y keep the caller's values here.
        status = 1;
        return;
    }
    auto terms = [](double a, double b, double t[16]) {
        const double a2 = a * a, b2 = b * b, a3 = a2 * a, b3 = b2 * b;
        t[0] = 1.0, t[1] = a, t[2] = b, t[3] = a * b, t[4] = a2, t[5] = b2;
        t[6] = a2 * b, t[7] = a * b2, t[8] = a2 * b2, t[9] = a3, t[10] = b3;
        t[11] = a3 * b, t[12] = a * b3, t[13] = a3 * b2, t[14] = a2 * b3, t[15] = a3 * b3;
    };
    qor::arrayStore<float, 1> A(256), R(16);
    // Equation r asks the polynomial to equal sample (a, b); its coefficient c sits at 16 * c + r.
    // Local coordinates 0 .. 3, with the peak pixel at (1, 1), keep the terms at 3^6 = 729 at
    // most.
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
            const int r = 4 * b + a;
            double t[16];
            terms(a, b, t);
            for (int c = 0; c < 16; ++c)
                A(16 * c + r) = float(t[c]);
            R(r) = surface(x - 1 + a, y - 1 + b);
        }
    int ier = 0;
    // R goes in as the samples and is read below as the 16 coefficients, in the order of terms,
    // which the matrix and the evaluation must share.
    solve_linear_full_pivot(R, A, 16, 1, 1e-6f, ier);
    status = ier;
    float a = 0.0f, b = 0.0f;
    grid_search(
        1.0f, 1.0f,
        [&](float u, float v) {
            double t[16];
            terms(u, v, t);
            double sum = 0.0;
            for (int c = 0; c < 16; ++c)
                sum += double(R(c)) * t[c];
            return float(sum);
        },
        a, b);
    out_x = float(x - 1) + a;
    out_y = float(y - 1) + b;
}

void find_subpixel_peak(const float_store &surface, int x, int y, float &out_x, float &out_y,
                        int method, int smoothing, int &status) {
    status = 0;
    // Declared outside the branch because d may point to it until the method returns.
    float_store smoothed;
    const float_store *d = &surface;
    if (smoothing != 0) {
        smoothed = surface;
        const int nx = surface.size[0], ny = surface.size[1];
        bool_store none(nx, ny), all(nx, ny);
        none.fill(false);
        all.fill(true);
        gauss_filter(smoothed, none, all, 1, float(smoothing) + 0.001f);
        d = &smoothed;
    }
    switch (method) {
    case 1:
        peak_by_convolution(*d, x, y, out_x, out_y, status);
        break;
    case 2:
        peak_by_bicubic_fit(*d, x, y, out_x, out_y, status);
        break;
    case 3:
        peak_by_spline(*d, x, y, out_x, out_y);
        break;
    case 4:
        peak_by_gaussian(*d, x, y, out_x, out_y, status);
        break;
    // Other method numbers leave out_x and out_y untouched, with status 0.
    default:
        break;
    }
}
