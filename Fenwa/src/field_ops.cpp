/*
 * Cleans up a grid of displacement vectors and uses it to resample an image, with two small image
 * filters beside it. The field functions work in node units and carry validity in the background
 * flag; smoothing and filling share one 5 x 5 mean over active nodes. Both warps run through
 * warp_with, which finds a pixel's governing node, interpolates the displacement in node units and
 * then samples the source in pixel units. Nothing here keeps state between calls, so results
 * travel through the arguments alone.
 */
#include "fenwa/field_ops.h"

#include "algorithms/core/spline_image.h"
#include "api/image.h"

#include <algorithm>
#include <cmath>

namespace fenwa {

namespace {

bool finite(const vec2 &v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]);
}

// Mean, in float, of the 5 x 5 neighbours that take; n counts them.
template <class Take>
vec2 mean_5x5(const masked_vector_map &source, int x, int y, const Take &take, int &n) {
    float sx = 0.0f, sy = 0.0f;
    n = 0;
    for (int b = -2; b <= 2; ++b)
        for (int a = -2; a <= 2; ++a) {
            const int i = x + a, j = y + b;
            // The bounds test has to come first, because take indexes the masks unchecked. At
            // corner (0, 0) it leaves at most 9 of the 25 neighbours.
            if (!source.values.inside(i, j) || !take(i, j))
                continue;
            sx += source.values(i, j)[0];
            sy += source.values(i, j)[1];
            ++n;
        }
    // A zero vector can also be a real mean, so callers must look at n to tell the two apart.
    if (n == 0)
        return vec2(0.0f);
    return vec2(sx / float(n), sy / float(n));
}

// Node (u, v) of the field lies at pixel (u * step, v * step): a pixel samples
// the field at x / step and is governed by its nearest node. (Sampling at
// x / step - 0.5 would move the field half a cell, an error of half a cell
// times the field's gradient in every warp.)
struct governing_cell {
    double gx, gy;
    int u, v;
    // Adding 0.5 and truncating rounds to the nearest node, halves upward, for the non-negative
    // pixels the warp loop passes. With step 8, x = 11 gives gx = 1.375 and u = 1, while x = 12
    // gives gx = 1.5 and u = 2. The step must be positive.
    governing_cell(int x, int y, int step)
        : gx(double(x) / step), gy(double(y) / step), u(int(gx + 0.5)), v(int(gy + 0.5)) {}
    // Pixels past the last node belong to it.
    bool valid_in(const masked_vector_map &f) const {
        const int cu = std::min(u, f.nx() - 1), cv = std::min(v, f.ny() - 1);
        return f.values.inside(cu, cv) && f.background.inside(cu, cv) && !f.background(cu, cv);
    }
};

// Shared frame of both warps: sample gives the value at the displaced position.
template <class Displacement, class Sample>
void warp_with(const cell_aligner &a, const bitmap &source, const masked_vector_map &field,
               bitmap &destination, const Displacement &displacement, const Sample &sample) {
    const int step = a.step;
    for (int y = 0; y < source.ny(); ++y)
        for (int x = 0; x < source.nx(); ++x) {
            if (!destination.values.inside(x, y) || !destination.background.inside(x, y))
                continue;
            const governing_cell g(x, y, step);
            // A pixel without a valid node has no displacement to apply, so its value and mask are
            // copied from the same position.
            if (!g.valid_in(field)) {
                destination.values(x, y) = source.values(x, y);
                destination.background(x, y) = source.background(x, y);
                continue;
            }
            double dx = 0, dy = 0;
            displacement(g.gx, g.gy, dx, dy);
            const double X = x + dx, Y = y + dy;
            destination.values(x, y) = sample(X, Y);
            // The mask is read at the truncated position, not the nearest: X = 10.9 takes column
            // 10.
            const int px = int(float(X)), py = int(float(Y));
            // Outside the source there is nothing to align to: background.
            destination.background(x, y) =
                source.background.inside(px, py) ? source.background(px, py) : true;
        }
}

} // namespace

// Drops nodes where either component lies more than three standard deviations from its mean. Both
// moments come from the whole field before the first node is dropped, so the order of nodes
// doesn't matter. Ten nodes at 0 and one at 11 give mean 1, deviation sqrt(10) = 3.16 and limit
// 9.49; the odd node is 10 away and goes.
void reject_field_outliers(const cell_aligner &, masked_vector_map &field) {
    long n = 0;
    double sx = 0, sy = 0, sxx = 0, syy = 0;
    for (int j = 0; j < field.ny(); ++j)
        for (int i = 0; i < field.nx(); ++i)
            if (!field.background(i, j)) {
                const vec2 v = field.values(i, j);
                ++n;
                sx += v[0];
                sy += v[1];
                sxx += double(v[0]) * v[0];
                syy += double(v[1]) * v[1];
            }
    if (n == 0)
        return;
    const double mx = sx / double(n), my = sy / double(n);
    const double dx = std::sqrt(sxx / double(n) - mx * mx);
    const double dy = std::sqrt(syy / double(n) - my * my);
    for (int j = 0; j < field.ny(); ++j)
        for (int i = 0; i < field.nx(); ++i) {
            if (field.background(i, j))
                continue;
            const vec2 v = field.values(i, j);
            if (std::fabs(v[0] - mx) > 3 * dx || std::fabs(v[1] - my) > 3 * dy) {
                field.background(i, j) = true;
                // The warps interpolate values without looking at the mask, so an outlier left
                // here would leak into pixels governed by neighbouring nodes.
                field.values(i, j) = vec2(0.0f);
            }
        }
}

// Adds the local mean of source, a correction, onto the vectors already in target. The target must
// cover the source's grid, since it is indexed by source nodes without a bounds check.
void smooth_field_limited(const cell_aligner &a, const masked_vector_map &source,
                          masked_vector_map &target) {
    const float limit = float(a.cell / 2);
    const auto take = [&](int i, int j) {
        // Nodes this loop has already dropped from target no longer count in later means, so the
        // result depends on the column-by-column order.
        return !source.background(i, j) && !target.background(i, j);
    };
    for (int x = 0; x < source.nx(); ++x)
        for (int y = 0; y < source.ny(); ++y) {
            int n = 0;
            const vec2 m = mean_5x5(source, x, y, take, n);
            // A NaN compares false with the limit, so it needs the separate finite test.
            if (n == 0 || !finite(m) || std::fabs(m[0]) > limit || std::fabs(m[1]) > limit) {
                target.background(x, y) = true;
                continue;
            }
            if (!target.background(x, y)) {
                vec2 &t = target.values(x, y);
                t = vec2(t[0] + m[0], t[1] + m[1]);
            }
        }
}

// Replaces active nodes by their local mean too, and gives a hole a value once one active node
// lies within two steps. The target must be a separate object, as it is reshaped and written while
// the source is still being read.
void fill_field_5x5(const cell_aligner &, const masked_vector_map &source,
                    masked_vector_map &target) {
    target.reshape(source.nx(), source.ny());
    const auto take = [&](int i, int j) { return !source.background(i, j); };
    for (int y = 0; y < source.ny(); ++y)
        for (int x = 0; x < source.nx(); ++x) {
            int n = 0;
            const vec2 m = mean_5x5(source, x, y, take, n);
            const bool ok = n > 0 && finite(m);
            target.values(x, y) = ok ? m : vec2(0.0f);
            target.background(x, y) = !ok;
        }
}

void field_bilinear(const field_with_outside &f, vec2 &out, float x, float y) {
    // Floor, unlike a cast, keeps the fraction in 0..1 below zero: x = -0.25 gives c = -1 and fx =
    // 0.75.
    const float cf = std::floor(x), rf = std::floor(y);
    const int c = int(cf), r = int(rf);
    const auto at = [&](int i, int j) {
        // Past the last node the result blends towards outside: with last node 9 and x = 9.25 on a
        // node row, it is 0.75 of node 9 plus 0.25 of outside.
        return f.field.values.inside(i, j) ? f.field.values(i, j) : f.outside;
    };
    const vec2 a = at(c, r), b = at(c + 1, r), d = at(c, r + 1), e = at(c + 1, r + 1);
    const float fx = x - cf, fy = y - rf;
    for (int k = 0; k < 2; ++k) {
        const float u = a[k] + (b[k] - a[k]) * fx;
        const float v = d[k] + (e[k] - d[k]) * fx;
        out[k] = u + (v - u) * fy;
    }
}

void warp_bspline(const cell_aligner &a, const bitmap &source, const masked_vector_map &field,
                  bitmap &destination) {
    spline_image sx, sy, sv;
    // The splines are built once, ahead of the pixel loop, because the lambdas below evaluate them
    // for every displaced pixel.
    sx.assign_channel(field.values, 2, 0);
    sy.assign_channel(field.values, 2, 1);
    sv.assign(source.values, 2);
    warp_with(
        a, source, field, destination,
        [&](double gx, double gy, double &dx, double &dy) {
            dx = sx.interpolated_value(gx, gy);
            dy = sy.interpolated_value(gx, gy);
        },
        [&](double X, double Y) { return float(sv.interpolated_value(X, Y)); });
}

void warp_bilinear(const cell_aligner &a, const bitmap &source, const masked_vector_map &field,
                   bitmap &destination) {
    // Zero outside the grid makes the displacement fade out beyond the last node.
    const field_with_outside f{field, vec2(0.0f)};
    const grid_with_default grid{source.values, 0.0f};
    warp_with(
        a, source, field, destination,
        [&](double gx, double gy, double &dx, double &dy) {
            vec2 v(0.0f);
            field_bilinear(f, v, float(gx), float(gy));
            dx = v[0];
            dy = v[1];
        },
        [&](double X, double Y) { return bilinear_sample(grid, float(X), float(Y)); });
}

void gauss_smooth_5x5(const float_store &in, float_store &out, double s) {
    // The copy sizes out and supplies the two-pixel border that the loop leaves alone; an image
    // under 5 pixels either way comes back unchanged.
    out = in;
    double w[9] = {};
    for (int r2 = 0; r2 <= 8; ++r2)
        w[r2] = r2 == 0 ? 1.0 : std::exp(-s * r2);
    // Weights are indexed by squared distance, and the factors count the cells at each: 1 + 4 + 4
    // + 4 + 8 + 4 = 25. With s = 0 this is the plain mean.
    const double total = 1 + 4 * w[1] + 4 * w[2] + 4 * w[4] + 8 * w[5] + 4 * w[8];
    for (int y = 2; y < in.size[1] - 2; ++y)
        for (int x = 2; x < in.size[0] - 2; ++x) {
            double sum = 0;
            for (int b = -2; b <= 2; ++b)
                for (int a = -2; a <= 2; ++a)
                    sum += w[a * a + b * b] * in(x + a, y + b);
            out(x, y) = float(sum / total);
        }
}

void laplace_3x3(const float_store &in, float_store &out) {
    out.resize(in.size[0], in.size[1]);
    for (int y = 0; y < in.size[1]; ++y)
        for (int x = 0; x < in.size[0]; ++x) {
            double sum = 0;
            for (int b = -1; b <= 1; ++b)
                for (int a = -1; a <= 1; ++a) {
                    if (!in.inside(x + a, y + b))
                        continue;
                    // The weights sum to zero, 1 - 4 * 0.2 - 4 * 0.05, so flat areas vanish. At
                    // the border absent neighbours are dropped: a flat corner keeps 1 - 0.4 - 0.05
                    // = 0.55 of its value.
                    const double k = (a == 0 && b == 0) ? 1.0 : (a == 0 || b == 0) ? -0.2 : -0.05;
                    sum += k * in(x + a, y + b);
                }
            out(x, y) = float(sum);
        }
}

} // namespace fenwa
