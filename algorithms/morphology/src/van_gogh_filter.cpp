/*
 * Repaints an image with brush strokes: each processed pixel becomes the mean of the values under
 * a stroke laid through it along the local edge direction. The filter first takes a masked copy,
 * derives a magnitude and angle field from it, and then reads nothing but those while results go
 * into the data. For each pixel the value sets the stroke length, the magnitude sets its
 * thickness, and stroke_canvas collects and grows the cells whose pixels become samples. The
 * canvas and the sample list are reused from pixel to pixel, so both must be emptied before each
 * stroke.
 */
#include "algorithms/morphology/van_gogh_filter.h"

#include "algorithms/core/line_drawing.h"
#include "algorithms/core/progress.h"
#include "count_check.h"
#include "float_math.h"
#include "padded_plane.h"
#include "row_streams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr float pi_f = 3.1415927f;

// trunc(v + 0.5) of a finite float, the sum in double, held to +-2^30 so the
// int it becomes stays in range.
int rounded(float v) {
    // 2.5 gives 3, but -1.6 gives -1, as truncation goes towards zero. The clamp lets NaN through,
    // so callers must test for finite values first.
    return int(std::clamp(std::trunc(double(v) + 0.5), -1073741824.0, 1073741824.0));
}

// Ascending by value; NaN after every number, so the order stays strict and
// weak. Equal values keep their collection order (stable sort).
bool value_before(const std::pair<float, float> &a, const std::pair<float, float> &b) {
    return a.first < b.first || (!std::isnan(a.first) && std::isnan(b.first));
}

// The stroke canvas of one call, n x n cells, cell (row k, column l) standing
// for the image pixel (x - U + l, y - U + k). A stroke is kept as its list of
// cells; thickening by P passes is every cell within P rows and P columns of
// one of them, which is what P passes of 3 x 3 growth inside the canvas give.
class stroke_canvas {
  public:
    explicit stroke_canvas(int n)
        : _n(n), _line(n, n), _hit(std::size_t(n) * std::size_t(n), 0), _count(std::size_t(n), 0) {
        // line() recognises drawn cells by being non-zero, so this canvas has to start at zero and
        // be zero again after each call.
        _line.fill(0.0f);
    }

    // Dropping the list is enough: line() and each_cell() wipe their own traces from the two
    // grids.
    void clear() { _cells.clear(); }
    void mark(int k, int l) { _cells.push_back({k, l}); }

    // draw_line between two cells, taken back out of the float canvas.
    void line(int k1, int l1, int k2, int l2) {
        // draw_line takes the column before the row, while the cell list holds the row first.
        draw_line(l1, k1, l2, k2, 255.0f, _line);
        // Only the box between the two ends is searched and reset, which relies on the drawn line
        // staying inside it.
        for (int k = std::min(k1, k2); k <= std::max(k1, k2); ++k) {
            float *r = _line.row(k);
            for (int l = std::min(l1, l2); l <= std::max(l1, l2); ++l)
                if (r[l] != 0.0f) {
                    _cells.push_back({k, l});
                    r[l] = 0.0f;
                }
        }
    }

    // f(k, l) for every cell of the stroke grown by P, in row order.
    template <class F> void each_cell(int P, F f) {
        // Growth is done in two steps: each cell widens to 2P + 1 columns in its own row, then a
        // window of 2P + 1 rows slides down with a hit count per column. The cost of the sweep
        // thus hardly depends on P. An empty stroke has no extent and is left out.
        if (_cells.empty())
            return;
        int k0 = _n, k1 = -1, l0 = _n, l1 = -1;
        for (auto [k, l] : _cells) {
            k0 = std::min(k0, k), k1 = std::max(k1, k);
            l0 = std::min(l0, l), l1 = std::max(l1, l);
            std::uint8_t *h = hit_row(k);
            // Setting a flag instead of adding makes cells that were marked twice, or that
            // overlap, count once per row.
            std::fill(h + std::max(0, l - P), h + std::min(_n - 1, l + P) + 1, std::uint8_t(1));
        }
        const int c0 = std::max(0, l0 - P), c1 = std::min(_n - 1, l1 + P);
        int *cnt = _count.data();
        std::fill(cnt + c0, cnt + c1 + 1, 0);
        // Rows outside k0..k1 hold no hits, so skipping them changes nothing and lets the window
        // run past the canvas edge without reading outside the grid.
        auto add = [&](int k, int sign) {
            if (k < k0 || k > k1)
                return;
            const std::uint8_t *h = hit_row(k);
            for (int l = c0; l <= c1; ++l)
                cnt[l] += sign * h[l];
        };
        const int r0 = std::max(0, k0 - P), r1 = std::min(_n - 1, k1 + P);
        // Loads all rows of the first window but its last, which the sweep adds itself. For P = 1
        // and a stroke in row 4 alone, rows 2 and 3 are loaded, row 4 enters at k = 3 and leaves
        // after k = 5, so rows 3 to 5 are reported.
        for (int k = r0 - P; k < r0 + P; ++k)
            add(k, 1);
        for (int k = r0; k <= r1; ++k) {
            add(k + P, 1);
            for (int l = c0; l <= c1; ++l)
                if (cnt[l] > 0)
                    f(k, l);
            add(k - P, -1);
        }
        // Must follow the sweep, which still reads the flags when it takes rows out. The next
        // stroke counts on a zero grid.
        for (int k = k0; k <= k1; ++k)
            std::fill(hit_row(k) + c0, hit_row(k) + c1 + 1, std::uint8_t(0));
    }

  private:
    std::uint8_t *hit_row(int k) { return _hit.data() + std::size_t(k) * std::size_t(_n); }

    int _n;
    float_store _line;
    std::vector<std::uint8_t> _hit;
    // For each column, the number of hit rows inside the current window; only the columns c0..c1
    // are valid during a sweep.
    std::vector<int> _count;
    std::vector<std::pair<int, int>> _cells;
};

} // namespace

namespace algo::detail {

// Mode -1 gives the longest strokes to the lowest values, modes other than 1 and -1 to the
// highest. With L = 20, R = 100 and w = 25 the half length is 5, or about 8.66 in mode -1. R = 0
// gives NaN here, which the caller has to catch.
float stroke_half_length(int mode, int L, float w, float R) {
    if (mode == 1)
        return float(L) * 0.5f;
    float J = mode == -1 ? float(L) * std::sqrt(R - w) / std::sqrt(R)
                         : float(L) * std::sqrt(w) / std::sqrt(R);
    // Keeps value-dependent strokes at a half length of about 1.5 or more; NaN fails the
    // comparison and passes through.
    if (J < 3.0001f)
        J = 3.0001f;
    return J * 0.5f;
}

// The flattest pixel gets T growth passes, the steepest none. With T = 4 and a relative magnitude
// of 0.25 the root is 0.5 and the result 2. NaN ends as 0, because the test is for p > 0.
int stroke_thickness(float m, float mmin, float span, int T) {
    const float t = (1.0f - std::sqrt((m - mmin) * span)) * float(T);
    const double p = std::trunc(double(t) + 0.5);
    return p > 0.0 ? (p < double(T) ? int(p) : T) : 0;
}

// A stable sort: with a three-way answer passed as a predicate, equal values
// would break the sort's ordering rule and could read outside the list.
float trimmed_mean(std::vector<std::pair<float, float>> &samples, float ratio, float own) {
    std::stable_sort(samples.begin(), samples.end(), value_before);
    const int i = int(samples.size());
    // N samples are dropped at each end. With ratio 0.5 and 11 samples the product is 5, N becomes
    // 3, and the samples 3 to 7 remain.
    const float product = (1.0f - ratio) * float(i - 1);
    const double t = std::trunc(double(product) * 0.5 + 0.5);
    int N = t > 0.0 ? (t < double(i) ? int(t) : i) : 0;
    // Trimming must leave something: with ratio 0 and 10 samples N would be 5, so it drops to 4
    // and the two middle samples are averaged.
    if (2 * N >= i)
        N = (i - 1) / 2;
    // After the correction above this holds only for an empty list, where the weights would sum to
    // zero.
    if (N >= i - N)
        return own;
    float sw = 0.0f, swv = 0.0f;
    for (int j = N; j < i - N; ++j) {
        sw += samples[std::size_t(j)].second;
        swv += samples[std::size_t(j)].second * samples[std::size_t(j)].first;
    }
    return swv / sw;
}

} // namespace algo::detail

// Fills both fields with zero except at processed pixels whose whole window lies in the image.
// Magnitudes are finally divided by their maximum; angles lie within half a turn, measured so that
// (cos, -sin) runs along the edge, across the gradient.
void gradient_direction_field(const float_store &source, float_store &magnitude, float_store &angle,
                              int nx, int ny, float diameter, const bool_store &background,
                              const bool_store &roi) {
    algo::detail::require_masks(source, background, roi);
    if (!masked_ops::same_sizes(source, magnitude) || !masked_ops::same_sizes(source, angle) ||
        source.size[0] != nx || source.size[1] != ny)
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    magnitude.fill(0.0f);
    angle.fill(0.0f);
    // Halving and doubling makes the window side odd: sizes 4 and 5 both give h = 2 and c = 5.
    const int h = int(algo::detail::rounded_size(diameter)) / 2;
    const int c = 2 * h + 1;
    if (h < 1 || nx < c || ny < c)
        return;
    const float_store masked = algo::detail::processed_values(source, background, roi);
    algo::detail::half_window_rows rows(masked, h);
    const float w = rows.weight();
    for (int y = 0; y < ny; ++y) {
        algo::detail::half_window_rows::sums s;
        if (!rows.next_sums(s))
            continue;
        const bool *b = background.row(y), *r = roi.row(y);
        float *m = magnitude.row(y), *t = angle.row(y);
        for (int x = h; x < nx - h; ++x) {
            if (!algo::processed(b[x], r[x]))
                continue;
            // The left half window is the right half window of the pixel h + 1 columns back. At x
            // = h that index is -1, so the sums must be readable one place before column 0.
            const float rw = s.r[x] * w, lw = s.r[x - h - 1] * w;
            const float bw = s.b[x] * w, uw = s.u[x] * w;
            const float gx = rw - lw, gy = bw - uw;
            m[x] = std::sqrt(gy * gy + gx * gx);
            float p = std::fabs(gx), q = std::fabs(gy);
            if (!(std::fabs(rw) >= std::fabs(lw)))
                p = -p;
            if (!(std::fabs(bw) >= std::fabs(uw)))
                q = -q;
            float th = p == 0.0f && q == 0.0f ? 0.0f : float(std::atan2(double(p), double(q)));
            // Adding pi reverses the direction but keeps the line, and strokes are walked both
            // ways. A zero gradient also becomes pi, which means a horizontal stroke.
            if (th <= 0.0f)
                th += pi_f;
            t[x] = th;
        }
    }
    float top = -1e30f;
    algo::for_processed(magnitude, background, roi, [&](float v, int, int) {
        if (v > top)
            top = v;
    });
    if (top > 0.0f)
        algo::for_processed(magnitude, background, roi, [&](float &v, int, int) { v = v / top; });
}

void thicken_stroke(float_store &canvas, int columns, int rows, int passes) {
    const int nc = std::min(columns, canvas.size[0]), nr = std::min(rows, canvas.size[1]);
    if (nc <= 0 || nr <= 0 || passes <= 0)
        return;
    // The whole grown stroke takes one value: the first non-zero cell, from the left, of the
    // lowest marked row.
    float mark = 0.0f;
    bool found = false;
    for (int k = nr - 1; k >= 0 && !found; --k)
        for (int l = 0; l < nc; ++l)
            if (std::fabs(canvas(l, k)) > 1e-6f) {
                mark = canvas(l, k);
                found = true;
                break;
            }
    if (!found)
        return;
    // Each pass reads a snapshot, since growing in place would let new cells spread again within
    // the same pass. Two passes turn one cell into a 5 x 5 block.
    float_store scratch(nc, nr);
    for (int pass = 0; pass < passes; ++pass) {
        for (int k = 0; k < nr; ++k)
            for (int l = 0; l < nc; ++l) {
                scratch(l, k) = canvas(l, k);
                canvas(l, k) = 0.0f;
            }
        for (int k = 0; k < nr; ++k)
            for (int l = 0; l < nc; ++l)
                if (std::fabs(scratch(l, k)) >= 1e-6f)
                    for (int j = std::max(0, k - 1); j <= std::min(nr - 1, k + 1); ++j)
                        for (int i = std::max(0, l - 1); i <= std::min(nc - 1, l + 1); ++i)
                            canvas(i, j) = mark;
    }
}

void van_gogh_filter(float_store &data, const bool_store &background, const bool_store &roi, int L,
                     int type, int locator, int mode, int T0, bool alpha_trim, float ratio) {
    algo::detail::require_masks(data, background, roi);
    const int D = 2 * (locator / 2) + 1;
    // A negative length or thickness would give an empty canvas or weights of 1 / 0.
    if (D < 3 || D > 99 || L < 0 || T0 < 0)
        return;
    algo::library_progress bar(algo::filter_bar_box);
    const int nx = data.size[0], ny = data.size[1];
    // Half the stroke length plus the growth has to fit beside the centre: L = 20 and T0 = 4 give
    // T = 2, U = 12 and n = 25.
    const int U = (L + T0 - 1) / 2 + 1, n = 2 * U + 1, T = T0 / 2;
    // Weights fall to 1/e at L / 2 + 1 cells from the centre along an axis. They count only in the
    // trimmed mean.
    const float o = 1.0f / float(L / 2 + 1);
    std::vector<float> weight(std::size_t(n) * std::size_t(n));
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const float a = float(k - U) * o, b = float(l - U) * o;
            weight[std::size_t(k) * n + l] = algo::detail::exp_float(-(a * a) - (b * b));
        }

    bool_store excluded(nx, ny);
    for (int y = 0; y < ny; ++y) {
        const bool *b = background.row(y), *r = roi.row(y);
        bool *ex = excluded.row(y);
        for (int x = 0; x < nx; ++x)
            ex[x] = !algo::processed(b[x], r[x]);
    }
    // From here on every value is read from the copy; the data only takes results.
    const float_store copy = algo::detail::processed_values(data, background, roi);
    float_store magnitude(nx, ny), theta(nx, ny);
    gradient_direction_field(copy, magnitude, theta, nx, ny, float(D), background, roi);

    float mmin = 1e30f, mmax = -1e30f, vmin = 1e30f, vmax = -1e30f;
    for (int y = 0; y < ny; ++y) {
        const float *m = magnitude.row(y), *c = copy.row(y);
        for (int x = 0; x < nx; ++x) {
            if (m[x] < mmin)
                mmin = m[x];
            if (m[x] > mmax)
                mmax = m[x];
            if (c[x] < vmin)
                vmin = c[x];
            if (c[x] > vmax)
                vmax = c[x];
        }
    }
    // Without a spread of magnitudes span would be infinite. The negated test also returns on NaN,
    // and the data is still untouched.
    if (!(std::fabs(double(mmax - mmin)) > 1e-10))
        return;
    const float R = vmax - vmin;
    const float span = 1.0f / (mmax - mmin);

    // The direction's sine and cosine once per pixel: the traces read them many times.
    std::vector<float> cos_t(std::size_t(nx) * std::size_t(ny)), sin_t(cos_t.size());
    for (int y = 0; y < ny; ++y) {
        const float *t = theta.row(y);
        for (int x = 0; x < nx; ++x) {
            cos_t[std::size_t(y) * nx + x] = std::cos(t[x]);
            sin_t[std::size_t(y) * nx + x] = std::sin(t[x]);
        }
    }

    stroke_canvas canvas(n);
    std::vector<std::pair<float, float>> samples;
    samples.reserve(std::size_t(n) * std::size_t(n));
    for (int y = 0; y < ny; ++y) {
        bar.set_done(y + 1, ny);
        const bool *ex = excluded.row(y);
        const float *own = copy.row(y);
        const float *mag = magnitude.row(y);
        float *out = data.row(y);
        for (int x = 0; x < nx; ++x) {
            if (ex[x])
                continue;
            const float I = algo::detail::stroke_half_length(mode, L, own[x] - vmin, R);
            // An infinite length would keep the walk below from ending. A half length under 0.5
            // arises in mode 1 with L = 0; skipped pixels keep their value.
            if (!std::isfinite(I) || I < 0.5f)
                continue;
            canvas.clear();
            bool finite = true;
            if (type == 0) {
                canvas.mark(U, U);
                for (int dir = 0; dir < 2 && finite; ++dir) {
                    float px = float(x), py = float(y);
                    int tx = x, ty = y;
                    // Each way starts afresh at the pixel. Steps are 0.7 pixels long, so I = 3
                    // takes five of them and ends 3.5 pixels along the path.
                    for (float rest = I; rest > 0.0f; rest = rest - 0.7f) {
                        // The direction is read at the pixel just reached, which is what bends the
                        // stroke along the edges.
                        const std::size_t at = std::size_t(ty) * nx + tx;
                        const float cs = 0.7f * cos_t[at], sn = 0.7f * sin_t[at];
                        if (dir == 0)
                            px = px - cs, py = py + sn;
                        else
                            px = px + cs, py = py - sn;
                        if (!std::isfinite(px) || !std::isfinite(py)) {
                            finite = false;
                            break;
                        }
                        // Only the lookup position is held inside the image; px and py run on, so
                        // a path beyond the border uses the direction of the border pixel.
                        tx = std::clamp(rounded(px), 0, nx - 1);
                        ty = std::clamp(rounded(py), 0, ny - 1);
                        canvas.mark(std::clamp(ty - y + U, 0, n - 1),
                                    std::clamp(tx - x + U, 0, n - 1));
                    }
                }
            } else if (type == 1) {
                const std::size_t at = std::size_t(y) * nx + x;
                const float c = I * cos_t[at], s = I * sin_t[at];
                const float e[4] = {float(x) - c, float(y) + s, float(x) + c, float(y) - s};
                finite = std::isfinite(e[0]) && std::isfinite(e[1]) && std::isfinite(e[2]) &&
                         std::isfinite(e[3]);
                if (finite) {
                    auto cell = [&](float v, int centre) {
                        return int(std::clamp<std::int64_t>(std::int64_t(rounded(v)) - centre + U,
                                                            0, n - 1));
                    };
                    canvas.line(cell(e[1], y), cell(e[0], x), cell(e[3], y), cell(e[2], x));
                }
            }
            if (!finite)
                continue;
            const int P = algo::detail::stroke_thickness(mag[x], mmin, span, T);
            samples.clear();
            float sum = 0.0f;
            // Samples arrive in row order. That order fixes the rounding of the float sums and the
            // order of equal values in the stable sort.
            canvas.each_cell(P, [&](int k, int l) {
                const int ix = x - U + l, iy = y - U + k;
                if (ix < 0 || ix >= nx || iy < 0 || iy >= ny || excluded(ix, iy))
                    return;
                const float v = copy(ix, iy);
                samples.push_back({v, weight[std::size_t(k) * n + l]});
                sum += v;
            });
            const int i = int(samples.size());
            if (!alpha_trim) {
                // Any type other than 0 or 1 leaves the canvas empty, so the pixel gets its own
                // value back.
                out[x] = i > 0 ? sum / float(i) : own[x];
                continue;
            }
            out[x] = algo::detail::trimmed_mean(samples, ratio, own[x]);
        }
    }
}
