/*
 * Searches for the plane a + b X + c Y with the least mean squared distance from the selected
 * pixels, either by a downhill simplex or by a variable-metric descent with numerical gradients.
 * Both searches reach the pixels through selection, whose mean_square is the function minimised,
 * so each trial plane costs a pass over the image. The fit functions derive starting values from
 * the mean, and an empty selection leaves their results unwritten. The flag that selects pixels on
 * entry carries the outcome on return: 7 for converged, 11 otherwise.
 */
#include "algorithms/core/plane_search.h"

#include "algorithms/core/ldl_modify.h"
#include "count_check.h"
#include "taking_part.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The selected pixels of the first nx columns and ny rows.
struct selection {
    // The stores are held by reference and must outlive the selection; the flag is a copy, so a
    // search can write its outcome code without changing which pixels are selected.
    const float_store &data;
    const bool_store &bkgr, &roi;
    int nx, ny, all;

    selection(const float_store &d, const bool_store &b, const bool_store &r, int nx_, int ny_,
              int all_)
        : data(d), bkgr(b), roi(r), nx(std::clamp(nx_, 0, d.size[0])),
          ny(std::clamp(ny_, 0, d.size[1])), all(all_) {
        if (!all)
            algo::detail::require_masks(d, b, r);
    }

    template <class F> void each(F f) const {
        algo::detail::for_taking_part(data, bkgr, roi, nx, ny, all, f);
    }

    // Number and single-precision sum of the selected values.
    std::int64_t count(float &sum) const {
        std::int64_t n = 0;
        sum = 0;
        each([&](float v, float, float) {
            sum += v;
            ++n;
        });
        return n;
    }

    // The searches test count first, because an empty selection would divide 0 by 0 here.
    float mean_square(float a, float b, float c) const {
        float s = 0;
        std::int64_t n = 0;
        each([&](float v, float X, float Y) {
            const float d = (X * b + a) + Y * c - v;
            s += d * d;
            ++n;
        });
        return s / float(n);
    }
};

// The vertex table of the simplex: n + 1 rows of `cols` values (at least the
// plane's three), kept sorted by value, best first.
struct simplex {
    // n is the number of parameters searched. Row k of v holds a vertex and f[k] its mean square,
    // so the two must be swapped together; row 0 is the best and row n the worst.
    int n, cols;
    std::vector<float> v, f;
    const selection &sel;

    float *row(int k) { return v.data() + std::size_t(k) * std::size_t(cols); }
    float value(const float *p) const { return sel.mean_square(p[0], p[1], p[2]); }
};

// Selection sort by value; the first of equal values stays first.
void plane_simplex_sort(simplex &s) {
    for (int i = 0; i < s.n; ++i) {
        int best = i;
        for (int j = i + 1; j <= s.n; ++j)
            if (s.f[std::size_t(j)] < s.f[std::size_t(best)])
                best = j;
        if (best != i) {
            std::swap_ranges(s.row(i), s.row(i) + s.cols, s.row(best));
            std::swap(s.f[std::size_t(i)], s.f[std::size_t(best)]);
        }
    }
}

// The mean of the n best vertices.
std::vector<float> plane_simplex_centroid(simplex &s) {
    // Row n is left out, so the table must be sorted before this is called.
    std::vector<float> c(static_cast<std::size_t>(s.cols), 0.0f);
    for (int l = 0; l < s.cols; ++l) {
        float sum = 0;
        for (int k = 0; k < s.n; ++k)
            sum += s.row(k)[l];
        c[std::size_t(l)] = sum / float(s.n);
    }
    return c;
}

// Reflect the worst vertex through the centroid, then expand, contract or
// shrink; the point taken replaces the worst vertex.
void plane_simplex_step(simplex &s) {
    const int n = s.n, cols = s.cols;
    const std::vector<float> c = plane_simplex_centroid(s);
    float *worst = s.row(n);
    auto point = [&](auto rule) {
        std::vector<float> p(static_cast<std::size_t>(cols));
        for (int l = 0; l < cols; ++l)
            p[std::size_t(l)] = rule(l);
        return p;
    };
    // In one dimension, with the centroid at 2 and the worst vertex at 1, the reflected point is
    // 3, the expanded one 4, and the contracted one 2.5 or 1.5 depending on the side.
    const std::vector<float> r = point([&](int l) { return 2.0f * c[std::size_t(l)] - worst[l]; });
    const float fr = s.value(r.data());
    std::vector<float> taken;
    float ft;
    // Beating the second worst vertex is enough to take the reflection; beating the best one as
    // well earns a try twice as far from the centroid.
    if (fr < s.f[std::size_t(n - 1)]) {
        taken = r;
        ft = fr;
        if (fr < s.f[0]) {
            std::vector<float> e =
                point([&](int l) { return 2.0f * r[std::size_t(l)] - c[std::size_t(l)]; });
            const float fe = s.value(e.data());
            if (fe < s.f[0]) {
                taken = std::move(e);
                ft = fe;
            }
        }
    } else {
        // A reflection that at least beats the worst vertex is contracted from its own side of the
        // centroid, otherwise the worst vertex is.
        const bool reflected = fr < s.f[std::size_t(n)];
        const std::vector<float> u = reflected ? r : std::vector<float>(worst, worst + cols);
        std::vector<float> k =
            point([&](int l) { return (c[std::size_t(l)] + u[std::size_t(l)]) / 2.0f; });
        const float fk = s.value(k.data());
        if (fk < s.f[std::size_t(n - 1)]) {
            taken = std::move(k);
            ft = fk;
        } else {
            // Contraction failed too, so every vertex but the best moves halfway towards it. Row 0
            // stays untouched, which keeps its value valid and the pointer usable throughout.
            const float *best = s.row(0);
            for (int j = 1; j < n; ++j) {
                float *p = s.row(j);
                for (int l = 0; l < cols; ++l)
                    p[l] = (p[l] + best[l]) / 2.0f;
                s.f[std::size_t(j)] = s.value(p);
            }
            taken = point([&](int l) { return (best[l] + worst[l]) / 2.0f; });
            ft = s.value(taken.data());
        }
    }
    // Sorting again restores the order that the next centroid and the convergence test rely on.
    std::copy(taken.begin(), taken.end(), worst);
    s.f[std::size_t(n)] = ft;
    plane_simplex_sort(s);
}

} // namespace

void plane_mean_square(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                       const float_line &coefficients, int nx, int ny, int n, int all, float &msq) {
    (void)n;
    algo::detail::require_size(coefficients.count, 3);
    const selection sel(data, bkgr, roi, nx, ny, all);
    msq = sel.mean_square(coefficients(0), coefficients(1), coefficients(2));
}

void plane_simplex_minimise(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int nx, int ny, int n, float_line &start, const float_line &steps,
                            float scale, int &iterations, const float_line &tolerances, float &a,
                            float &b, float &c, float &rms, int &all) {
    const selection sel(data, bkgr, roi, nx, ny, all);
    if (n < 1)
        return;
    algo::detail::require_size(start.count, n);
    algo::detail::require_size(steps.count, n);
    algo::detail::require_size(tolerances.count, n);
    float sum;
    if (sel.count(sum) == 0)
        return;

    // A vertex has at least three columns because value reads three coefficients. With n = 1,
    // columns 1 and 2 start at 0 and stay there through every step, so only the constant is
    // searched.
    simplex s{n, std::max(n, 3), {}, {}, sel};
    s.v.assign(std::size_t(n + 1) * std::size_t(s.cols), 0.0f);
    s.f.assign(std::size_t(n + 1), 0.0f);
    for (int k = 0; k <= n; ++k)
        for (int l = 0; l < n; ++l)
            s.row(k)[l] = start(l);
    // Row n stays at the start. For n = 3 and a move of m, the offsets from it are (m, -m, -m),
    // (0, m, 0) and (0, 0, m), which span all three directions whenever m is not 0.
    for (int l = 0; l < n; ++l) {
        const float move = steps(l) * scale;
        s.row(0)[l] = l == 0 ? start(l) + move : start(l) - move;
        if (l >= 1)
            s.row(l)[l] = start(l) + move;
    }
    for (int k = 0; k <= n; ++k)
        s.f[std::size_t(k)] = s.value(s.row(k));
    plane_simplex_sort(s);

    // Copies the best vertex to both the start line and a, b, c. As all is overwritten with the
    // outcome, a caller must set it again before another search.
    auto finish = [&](int reported, float best_msq, int code) {
        for (int l = 0; l < n; ++l)
            start(l) = s.row(0)[l];
        a = s.row(0)[0];
        b = s.row(0)[1];
        c = s.row(0)[2];
        iterations = reported;
        rms = std::sqrt(best_msq);
        all = code;
    };
    // iterations is the step limit on entry and the reported count on return, so the limit is
    // saved first.
    const int limit = iterations;
    for (int i = 0; i < limit; ++i) {
        bool converged = true;
        for (int l = 0; l < n && converged; ++l) {
            float lo = s.row(0)[l], hi = lo;
            for (int k = 1; k <= n; ++k) {
                lo = std::min(lo, s.row(k)[l]);
                hi = std::max(hi, s.row(k)[l]);
            }
            // Convergence looks only at how far the vertices spread in each parameter, not at
            // their values; one column that is too wide is enough to go on.
            converged = hi - lo <= tolerances(l);
        }
        if (converged) {
            finish(i - 1, s.f[0], 7);
            return;
        }
        plane_simplex_step(s);
    }
    finish(limit - 1, s.value(s.row(0)), 11);
}

void plane_fit_simplex(const float_store &values, const bool_store &background,
                       const bool_store &roi, int nx, int ny, int &every_pixel, float &a, float &b,
                       float &c, float &rms, int &iterations) {
    const selection sel(values, background, roi, nx, ny, every_pixel);
    float sum;
    const std::int64_t count = sel.count(sum);
    if (count == 0)
        return; // no plane to search for: nothing is written
    const float m = sum / float(count);
    // The mean over 256 serves as start and step for all three coefficients. A mean of 512 starts
    // them at 2, and the scale of 0.1 passed below makes the first moves 0.2.
    const float start_value = m * 0.00390625f;
    float_line start(3), steps(3), tolerances(3);
    start.fill(start_value);
    steps.fill(start_value);
    tolerances.fill(1e-6f);
    iterations = 1000;
    plane_simplex_minimise(values, background, roi, nx, ny, 3, start, steps, 0.1f, iterations,
                           tolerances, a, b, c, rms, every_pixel);
}

void variable_metric_minimise(const std::function<float(std::span<const float>)> &objective, int n,
                              int nsig, int maxfn, int iopt, std::span<float> x, std::span<float> h,
                              std::span<float> g, float &f, std::span<float> w, int &ier) {
    // Outcomes in ier: 0 only when n < 1, 129 for a given factor with a pivot that is not
    // positive, 130 when no further useful step is found, 131 when the evaluation limit is
    // reached.
    ier = 0;
    if (n < 1)
        return;
    const std::size_t m = std::size_t(n);
    algo::detail::require_size(x.size(), n);
    algo::detail::require_size(g.size(), n);
    algo::detail::require_size(h.size(), std::int64_t(m * (m + 1) / 2));
    algo::detail::require_size(w.size(), 3 * std::int64_t(n));
    // Packed lower triangle, row by row, for j <= i: with n = 3, element (2, 1) is at 4 and six
    // values suffice. The diagonal holds D, the rest L, whose unit diagonal is implied.
    auto at = [](std::size_t i, std::size_t j) { return i * (i + 1) / 2 + j; };

    const float reps = 9.537e-7f, hh = std::sqrt(reps);
    // A positive nsig asks for that many significant digits: 5 gives eps = 0.00001.
    float eps = 1;
    for (int k = 0; k < std::abs(nsig); ++k)
        eps *= 10;
    if (nsig > 0)
        eps = 1 / eps;
    // The identity as starting factor makes the first direction plain steepest descent; any other
    // iopt takes the factor already in h.
    if (iopt == 0) {
        std::fill(h.begin(), h.begin() + std::ptrdiff_t(m * (m + 1) / 2), 0.0f);
        for (std::size_t i = 0; i < m; ++i)
            h[at(i, i)] = 1;
    } else {
        for (std::size_t i = 0; i < m; ++i)
            if (!(h[at(i, i)] > 0)) {
                ier = 129;
                return;
            }
    }
    int ir = n;
    int evaluations = 0;
    auto eval = [&](std::span<const float> p) {
        ++evaluations;
        return objective(p);
    };
    std::vector<float> p(m), trial(m), previous(m), z(m), scratch(m);
    float relx = 0;

    f = eval(std::span<const float>(x.data(), m));
    // Not yet a real fall: being negative, it makes the first trial length below negative too,
    // which is then replaced by a full step of 1.
    float df = -1;
    bool central = false;
    // Forward differences cost n evaluations and reuse f, so f must be the value at the current x.
    // Central differences cost 2n. The limit is not tested in here, hence the tests around the
    // calls.
    auto gradient = [&] {
        for (std::size_t i = 0; i < m; ++i) {
            const float xi = x[i];
            // The step scales with the parameter, but as if it were at least 0.1 in size, so that
            // a parameter at 0 still moves.
            const float step = hh * std::max(std::fabs(xi), 0.1f);
            x[i] = xi + step;
            const float up = eval(std::span<const float>(x.data(), m));
            if (central) {
                x[i] = xi - step;
                const float down = eval(std::span<const float>(x.data(), m));
                g[i] = (up - down) / (2 * step);
            } else {
                g[i] = (up - f) / step;
            }
            x[i] = xi;
        }
    };
    gradient();

    for (;;) {
        if (evaluations >= maxfn) {
            ier = 131;
            break;
        }
        // Direction: solve L D L^T p = -g while every pivot is in use.
        for (std::size_t i = 0; i < m; ++i)
            p[i] = -g[i];
        // Forward substitution through L, division by D, then back substitution through L
        // transposed, all in place. With fewer pivots in use, p stays at -g.
        if (ir >= n) {
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = 0; j < i; ++j)
                    p[i] = p[i] - h[at(i, j)] * p[j];
            for (std::size_t i = 0; i < m; ++i)
                p[i] = p[i] / h[at(i, i)];
            for (std::size_t i = m; i-- > 0;)
                for (std::size_t j = i + 1; j < m; ++j)
                    p[i] = p[i] - h[at(j, i)] * p[j];
        }
        // relx is the largest relative change a full step would make, and gs the slope along p.
        relx = 0;
        float gs = 0;
        for (std::size_t i = 0; i < m; ++i) {
            relx = std::max(relx, std::fabs(p[i]) / std::max(std::fabs(x[i]), 0.1f));
            gs += p[i] * g[i];
        }
        // Shorter multiples of p change every parameter by less than eps relatively: eps 0.00001
        // and relx 0.01 give 0.001.
        const float amin = eps / relx;

        // Line search along p.
        bool moved = false, stop_here = false, limit_hit = false;
        float tot = 0;
        const float before = f;
        // Without a downhill slope there is no search, and moved stays false; a zero gradient ends
        // up here.
        if (!(gs >= 0 || df == 0)) {
            // The first trial is sized by the previous fall: a fall of 0.1 with a slope of -0.4
            // gives 0.5. Lengths outside (0, 1] become a full step.
            float alpha = -2 * df / gs;
            if (!(alpha > 0 && alpha <= 1))
                alpha = 1;
            if (central && alpha < 0.1f)
                alpha = 0.1f;
            // Returns false only at the evaluation limit; x then keeps the best point accepted so
            // far.
            auto try_at = [&](float t, float &value) {
                if (evaluations >= maxfn) {
                    limit_hit = true;
                    return false;
                }
                for (std::size_t i = 0; i < m; ++i)
                    trial[i] = x[i] + t * p[i];
                value = eval(trial);
                return true;
            };
            auto accept = [&](float value) {
                f = value;
                std::copy(trial.begin(), trial.end(), x.begin());
                moved = true;
            };
            bool interpolated = false;
            for (;;) {
                float f1;
                if (!try_at(alpha, f1))
                    break;
                if (f1 < f) {
                    tot = alpha;
                    accept(f1);
                    if (interpolated) {
                        stop_here = tot < amin;
                        break;
                    }
                    // Extrapolate: double the step while the value keeps falling
                    // and the fall does not flatten.
                    bool ending = false;
                    // Each trial starts from the point just accepted, so tot, the whole distance
                    // in units of p, runs 1, 2, 4 from a first step of 1.
                    while (!ending) {
                        float f3;
                        if (!try_at(alpha, f3) || !(f3 < f))
                            break;
                        // Ends once the newest fall is under 5/7 of the whole fall before it. From
                        // 10 to 6 and then 4, the falls are 4 and 2, so that point is still taken
                        // but is the last; a drop to 3 would go on.
                        if (before + f3 >= 2 * f && 5 * before + 7 * f3 > 12 * f)
                            ending = true;
                        tot += alpha;
                        alpha *= 2;
                        accept(f3);
                    }
                    break;
                }
                if (alpha < amin) {
                    stop_here = true;
                    break;
                }
                alpha *= 0.5f;
                float f2;
                if (!try_at(alpha, f2))
                    break;
                if (f2 < f) {
                    tot = alpha;
                    accept(f2);
                    stop_here = tot < amin;
                    break;
                }
                float factor = 0.1f;
                // The minimum of the parabola through the values at 0, half and full length,
                // relative to the half. Values 4, 4 and 8 give a factor of 0.5, a quarter of the
                // full length. The floor of 0.1 also serves when the parabola has no minimum.
                if (f + f1 > 2 * f2)
                    factor = std::max(1 + 0.5f * (f - f1) / (f + f1 - 2 * f2), 0.1f);
                alpha *= factor;
                interpolated = true;
            }
        }
        if (limit_hit) {
            ier = 131;
            break;
        }
        // The first failure to make progress may be due to the cruder forward differences, so the
        // search goes on with central ones for good; a second failure ends it.
        if (!moved || stop_here) {
            if (central) {
                ier = 130;
                break;
            }
            central = true;
            gradient();
            continue;
        }

        // BFGS update of the factor from the change of the gradient.
        std::copy(g.begin(), g.begin() + std::ptrdiff_t(m), previous.begin());
        gradient();
        if (evaluations >= maxfn) {
            ier = 131;
            break;
        }
        float pg = 0;
        for (std::size_t i = 0; i < m; ++i)
            pg += p[i] * g[i];
        // The rise of the slope along p: from -4 to -1 it is 3. Without a rise, the curvature is
        // not positive and the factor is left as it is.
        const float gys = pg - gs;
        df = before - f;
        if (gys > 0) {
            // True when the curvature measured over the step exceeds what the factor predicted.
            // The two rank-one changes then form the DFP update, otherwise the BFGS one; both make
            // the new matrix reproduce the observed gradient change.
            if (tot * gs + gys > 0) {
                const float a = tot / (gys - tot * gs);
                std::copy(previous.begin(), previous.end(), z.begin());
                ldl_modify<float>(h, n, z, -a, scratch, ir, reps);
                for (std::size_t i = 0; i < m; ++i)
                    z[i] = g[i] + (a * gys - 1) * previous[i];
                ldl_modify<float>(h, n, z, 1 / (a * gys * gys), scratch, ir, 0.0f);
            } else {
                ir = -ir;
                std::copy(previous.begin(), previous.end(), z.begin());
                ldl_modify<float>(h, n, z, 1 / gs, scratch, ir, 0.0f);
                ir = -ir;
                for (std::size_t i = 0; i < m; ++i)
                    z[i] = g[i] - previous[i];
                ldl_modify<float>(h, n, z, 1 / (gys * tot), scratch, ir, 0.0f);
            }
        }
    }
    float norm = 0;
    for (std::size_t i = 0; i < m; ++i)
        norm += g[i] * g[i];
    // The report in w: the gradient's length, the evaluations spent, and the digits estimated from
    // the last direction, where relx 0.0001 gives 4. The floor at reps keeps the logarithm finite
    // when relx is 0.
    w[0] = std::sqrt(norm);
    w[1] = float(evaluations);
    w[2] = -std::log10(std::max(relx, reps));
}

void plane_fit_variable_metric(const float_store &data, const bool_store &bkgr,
                               const bool_store &roi, int nx, int ny, int &all, float &a, float &b,
                               float &c, float &rms, int &evaluations) {
    const selection sel(data, bkgr, roi, nx, ny, all);
    float sum;
    const std::int64_t count = sel.count(sum);
    if (count == 0)
        return;
    const float m = sum / (float(count) * 256.0f);
    // The sizes follow from three parameters: 3 * 4 / 2 packed factor values and 3 * 3 of work
    // space.
    float x[3] = {m, m, m}, h[6], g[3], w[9], f;
    int ier = 0;
    variable_metric_minimise(
        [&](std::span<const float> p) { return sel.mean_square(p[0], p[1], p[2]); }, 3, 5, 200, 0,
        x, h, g, f, w, ier);
    // Only 130, the end for want of a useful step, counts as converged.
    all = ier == 130 ? 7 : 11;
    a = x[0];
    b = x[1];
    c = x[2];
    rms = std::sqrt(f);
    evaluations = int(std::lround(w[1]));
}
