#include "algorithms/morphology/msam_filter.h"

#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "descending_pick.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Flags: 0 clean, 1 impulse, 2 outlier in a detailed area, 3 no clean pixel
// in the window, 4 a single one.
bool is_clean(float f) {
    return std::fabs(f) <= 0.001f;
}
bool is_impulse(float f) {
    return std::fabs(f - 1.0f) < 0.001f;
}

// trunc(v + 0.5) with the sum in single precision, held to the int range;
// false for NaN, which has no level.
bool integer_level(float v, int &level) {
    const float t = v + 0.5f;
    if (t != t)
        return false;
    level = int(std::clamp(std::trunc(double(t)), double(INT_MIN), double(INT_MAX)));
    return true;
}

// Root of the squared differences from the mean, over n - 1; 0 below 2 values.
float deviation(const float *v, int n) {
    if (n < 2)
        return 0.0f;
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += v[i];
    const float mean = sum / float(n);
    float squares = 0;
    for (int i = 0; i < n; ++i)
        squares += (v[i] - mean) * (v[i] - mean);
    return std::sqrt(squares) / float(n - 1);
}

enum side { up, down, left, right };

// Rows up and down, columns left and right from the pixel.
struct extents {
    int e[4] = {0, 0, 0, 0};
};

class msam {
  public:
    // Radii past the image's larger side reach no further pixel.
    msam(const float_store &data, const bool_store &bkgr, const bool_store &roi,
         algo::detail::msam_radii r, float alpha, float beta)
        : _nx(data.size[0]), _ny(data.size[1]), _r0(held(r.r0)), _rmax(held(r.rmax)),
          _rhalf(held(r.rhalf)),
          _alpha(alpha), _beta(beta), _o(cells()), _proc(cells()), _f(cells(), 0.0f),
          _w(cells(), 0.0f), _detail(cells(), 0) {
        for (int y = 0; y < _ny; ++y) {
            const float *d = data.row(y);
            const bool *b = bkgr.row(y);
            const bool *r = roi.row(y);
            for (int x = 0; x < _nx; ++x) {
                _o[at(x, y)] = d[x];
                _proc[at(x, y)] = algo::processed(b[x], r[x]);
            }
        }
        // Every window lies inside the image and inside the largest radius.
        const std::int64_t side = 2 * std::int64_t(std::max(_r0, _rmax)) + 1;
        _buffer.resize(std::size_t(std::min<std::int64_t>(side, _nx)) *
                       std::size_t(std::min<std::int64_t>(side, _ny)));
    }

    // Steps before the weights: noise level, 3 x 3 medians, impulses, outliers.
    void mark(float lo, float hi, float threshold) {
        float *buf = _buffer.data();
        noise_level();
        std::vector<float> m3(cells());
        each([&](int x, int y, std::size_t i) {
            const int n = collect(buf, x, y, {{1, 1, 1, 1}}, [&](std::size_t) { return true; });
            m3[i] = n >= 2 ? median(buf, n) : _o[i];
        });
        each([&](int, int, std::size_t i) {
            const float d = _o[i] - m3[i];
            if (d < (lo - m3[i]) * 5.0f / 6.0f || d > (hi - m3[i]) * 5.0f / 6.0f)
                _f[i] = 1.0f;
        });
        each([&](int x, int y, std::size_t i) {
            if (is_impulse(_f[i]))
                return;
            const int n = collect(buf, x, y, {{1, 1, 1, 1}}, [&](std::size_t) { return true; });
            if (n < 3 || !(weight(deviation(buf, n)) >= threshold))
                return;
            float *s = buf;
            std::sort(s, s + n, algo::detail::descending_nan_last);
            const float a = s[n / 2];
            const float t1 = s[0] - s[n - 2], t2 = s[1] - s[n - 1];
            const float t = t1 > t2 ? t1 : t2;
            if (std::fabs(_o[i] - a) > t / 3.0f)
                _f[i] = 2.0f;
        });
    }

    // Weights in row order: flags 3 and 4 written here count for later pixels.
    // Returns the largest weight.
    float weigh(float threshold) {
        float *buf = _buffer.data();
        float wmax = -1e30f;
        each([&](int x, int y, std::size_t i) {
            const int n = collect(buf, x, y, square(_r0), clean());
            if (n == 0)
                _f[i] = 3.0f;
            else if (n == 1)
                _f[i] = 4.0f;
            else
                _w[i] = weight(deviation(buf, n));
            if (_w[i] > wmax)
                wmax = _w[i];
        });
        for (std::size_t i = 0; i < cells(); ++i)
            _detail[i] = _proc[i] && _w[i] >= threshold;
        count_stops();
        return wmax;
    }

    // The filtering pass into out (processed pixels only). It reads only the
    // input, flags, weights and detail map, so rows may run on several threads.
    void filter(int kind, int fade, std::vector<float> &out, algo::library_progress &bar) const {
        std::vector<std::vector<float>> buffers(std::size_t(algo::detail::row_workers()),
                                                std::vector<float>(_buffer.size()));
        auto row = [&](int worker, int y) {
            float *buf = buffers[std::size_t(worker)].data();
            for (int x = 0; x < _nx; ++x) {
                const std::size_t i = at(x, y);
                if (_proc[i])
                    out[i] = result(i, fade, buf, window_values(buf, x, y, i, kind));
            }
        };
        algo::detail::for_rows(_ny, std::int64_t(_nx) * std::int64_t(_buffer.size()), row,
                               [&](int y) { bar.set_done(y, _ny); });
    }

    // The 3 x 3 median of the pass's results at the processed pixels.
    void final_median(const std::vector<float> &pass, float_store &data) const {
        std::vector<std::array<float, 9>> buffers(static_cast<std::size_t>(algo::detail::row_workers()));
        auto row = [&](int worker, int y) {
            float *buf = buffers[std::size_t(worker)].data();
            float *d = data.row(y);
            for (int x = 0; x < _nx; ++x) {
                if (!_proc[at(x, y)])
                    continue;
                int n = 0;
                for (int qy = std::max(0, y - 1); qy <= std::min(_ny - 1, y + 1); ++qy)
                    for (int qx = std::max(0, x - 1); qx <= std::min(_nx - 1, x + 1); ++qx)
                        if (_proc[at(qx, qy)])
                            buf[n++] = pass[at(qx, qy)];
                d[x] = median(buf, n);
            }
        };
        algo::detail::for_rows(_ny, std::int64_t(_nx) * 9, row, [](int) {});
    }

    std::size_t cells() const { return std::size_t(_nx) * std::size_t(_ny); }
    bool processed(std::size_t i) const { return _proc[i] != 0; }

    void trace(algo::detail::msam_trace &t) const {
        t.noise = _noise;
        t.flags = _f;
        t.weights = _w;
        t.detail = _detail;
        t.pass = _o;
    }

  private:
    int held(int r) const { return std::min(r, std::max({1, _nx, _ny})); }

    std::size_t at(int x, int y) const {
        return std::size_t(y) * std::size_t(_nx) + std::size_t(x);
    }

    template <class F> void each(F f) const {
        for (int y = 0; y < _ny; ++y)
            for (int x = 0; x < _nx; ++x)
                if (_proc[at(x, y)])
                    f(x, y, at(x, y));
    }

    static extents square(int r) { return {{r, r, r, r}}; }
    struct clean_test {
        const std::vector<float> &f;
        bool operator()(std::size_t q) const { return is_clean(f[q]); }
    };
    clean_test clean() const { return {_f}; }

    // The values O of the processed pixels that `take` accepts in the window
    // clipped to the image, rows outer, into the buffer; their number.
    template <class Take>
    int collect(float *buffer, int x, int y, const extents &w, Take take) const {
        int n = 0;
        const int y0 = std::max(0, y - w.e[up]), y1 = std::min(_ny - 1, y + w.e[down]);
        const int x0 = std::max(0, x - w.e[left]), x1 = std::min(_nx - 1, x + w.e[right]);
        for (int qy = y0; qy <= y1; ++qy)
            for (int qx = x0; qx <= x1; ++qx) {
                const std::size_t q = at(qx, qy);
                if (_proc[q] && take(q))
                    buffer[n++] = _o[q];
            }
        return n;
    }

    static float median(float *buffer, int n) {
        return algo::detail::descending_middle(buffer, n);
    }

    float weight(float l) const {
        const float n2 = _noise * _noise, l2 = l * l;
        if (l2 > n2 * _alpha && l2 > 0.0f)
            return powf(1.0f - (n2 / l2) * _alpha, _beta);
        return 0.0f;
    }

    void noise_level() {
        float *buf = _buffer.data();
        float sum = 0;
        std::int64_t count = 0;
        each([&](int x, int y, std::size_t) {
            const int n = collect(buf, x, y, square(_r0), [](std::size_t) { return true; });
            sum += deviation(buf, n);
            ++count;
        });
        _noise = count > 0 ? sum / float(count) : 0.0f;
    }

    float result(std::size_t i, int fade, float *buf, int n) const {
        if (n < 2)
            return _o[i];
        const float m = median(buf, n);
        return fade == 0 ? m : (_o[i] - m) * _w[i] + m;
    }

    // The sides of the 3 x 3 neighbourhood whose mean lies farthest from the
    // pixel's value, or within 0.001 of the farthest.
    template <class Take> void cut_sides(int x, int y, Take take, bool cut[4]) const {
        float sum[4] = {0, 0, 0, 0};
        int count[4] = {0, 0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int qx = x + dx, qy = y + dy;
                if ((dx == 0 && dy == 0) || qx < 0 || qx >= _nx || qy < 0 || qy >= _ny)
                    continue;
                const std::size_t q = at(qx, qy);
                if (!_proc[q] || !take(q))
                    continue;
                const bool on[4] = {dy == -1, dy == 1, dx == -1, dx == 1};
                for (int s = 0; s < 4; ++s)
                    if (on[s]) {
                        sum[s] += _o[q];
                        ++count[s];
                    }
            }
        const float o = _o[at(x, y)];
        float e[4], far = 0;
        for (int s = 0; s < 4; ++s) {
            e[s] = std::fabs(o - (count[s] > 0 ? sum[s] / float(count[s]) : 0.0f));
            if (s == 0 || e[s] > far)
                far = e[s];
        }
        for (int s = 0; s < 4; ++s)
            cut[s] = std::fabs(e[s] - far) < 0.001f;
    }

    // Whether the row or column a side would add next holds a stopping pixel.
    // Running counts of the stopping pixels of each detail value along every
    // row and every column, so that a line's test is one difference.
    void count_stops() {
        for (int c = 0; c < 2; ++c) {
            _row_stops[c].assign(std::size_t(_nx + 1) * std::size_t(_ny), 0);
            _col_stops[c].assign(std::size_t(_ny + 1) * std::size_t(_nx), 0);
        }
        for (int y = 0; y < _ny; ++y)
            for (int x = 0; x < _nx; ++x) {
                const std::size_t q = at(x, y);
                const bool clean_q = _proc[q] && is_clean(_f[q]);
                for (int c = 0; c < 2; ++c) {
                    const int stop = clean_q && _detail[q] == c;
                    row_stops(c, y)[x + 1] = row_stops(c, y)[x] + stop;
                    col_stops(c, x)[y + 1] = col_stops(c, x)[y] + stop;
                }
            }
    }
    std::int32_t *row_stops(int c, int y) {
        return _row_stops[c].data() + std::size_t(y) * std::size_t(_nx + 1);
    }
    std::int32_t *col_stops(int c, int x) {
        return _col_stops[c].data() + std::size_t(x) * std::size_t(_ny + 1);
    }

    // Whether the row or column a side would add next holds a stopping pixel
    // (the extents never pass the image's edges).
    bool next_line_stops(int x, int y, const extents &w, int s, int stop_detail) const {
        if (s == up || s == down) {
            const int qy = s == up ? y - w.e[up] - 1 : y + w.e[down] + 1;
            const std::int32_t *r =
                _row_stops[stop_detail].data() + std::size_t(qy) * std::size_t(_nx + 1);
            return r[x + w.e[right] + 1] - r[x - w.e[left]] > 0;
        }
        const int qx = s == left ? x - w.e[left] - 1 : x + w.e[right] + 1;
        const std::int32_t *c =
            _col_stops[stop_detail].data() + std::size_t(qx) * std::size_t(_ny + 1);
        return c[y + w.e[down] + 1] - c[y - w.e[up]] > 0;
    }

    // Sweeps up, down, left, right until one neither steps nor stops a side.
    // A side past the image edge would only add pixels that are never
    // collected and never stop it, so its limit is cut at the edge.
    extents grow(int x, int y, const bool enabled[4], int limit, int stop_detail) const {
        extents w;
        const int room[4] = {y, _ny - 1 - y, x, _nx - 1 - x};
        int lim[4];
        bool on[4], stopped[4] = {false, false, false, false};
        for (int s = 0; s < 4; ++s) {
            lim[s] = std::min(limit, room[s]);
            on[s] = enabled[s] && lim[s] > 0;
        }
        for (;;) {
            bool moved = false;
            for (int s = 0; s < 4; ++s) {
                if (!on[s] || stopped[s])
                    continue;
                moved = true;
                if (next_line_stops(x, y, w, s, stop_detail))
                    stopped[s] = true;
                else
                    ++w.e[s];
            }
            if (!moved)
                return w;
            for (int s = 0; s < 4; ++s)
                if (w.e[s] >= lim[s])
                    on[s] = false;
        }
    }

    // The clean values of the pixel's window for the pass of the given kind.
    int window_values(float *buf, int x, int y, std::size_t i, int kind) const {
        if (!is_clean(_f[i]) || (kind == 0 && _detail[i] == 0))
            return collect(buf, x, y, square(_r0), clean());
        if (kind == 0) {
            bool cut[4];
            cut_sides(x, y, clean(), cut);
            extents w;
            for (int s = 0; s < 4; ++s)
                w.e[s] = cut[s] ? 0 : _r0;
            return collect(buf, x, y, w, clean());
        }
        if (_detail[i] == 0) {
            const bool all[4] = {true, true, true, true};
            return collect(buf, x, y, grow(x, y, all, _rmax, 1), clean());
        }
        bool cut[4];
        cut_sides(x, y, [](std::size_t) { return true; }, cut);
        const bool open[4] = {!cut[0], !cut[1], !cut[2], !cut[3]};
        return collect(buf, x, y, grow(x, y, open, _rhalf, 0), clean());
    }

    int _nx, _ny, _r0, _rmax, _rhalf;
    float _alpha, _beta, _noise = 0;
    std::vector<float> _o;
    std::vector<std::uint8_t> _proc;
    std::vector<float> _f, _w;
    std::vector<int> _detail;
    std::vector<float> _buffer;
    std::vector<std::int32_t> _row_stops[2], _col_stops[2];
};

// The levels held to the processed values' range; the unrounded levels.
std::pair<float, float> clamped_levels(const float_store &data, const bool_store &bkgr,
                                       const bool_store &roi, float pepper, float salt) {
    float vmin = 1e30f, vmax = -1e30f;
    algo::for_processed(data, bkgr, roi, [&](const float &v, int, int) {
        if (v < vmin)
            vmin = v;
        if (v > vmax)
            vmax = v;
    });
    return {vmin > pepper ? vmin : pepper, vmax < salt ? vmax : salt};
}

} // namespace

namespace algo::detail {

msam_radii msam_radii_of(int initial_diameter, int max_diameter) {
    const int rmax = max_diameter / 2;
    return {initial_diameter / 2, rmax, std::max(1, rmax / 2)};
}

msam_trace msam_steps(const float_store &data, const bool_store &background,
                      const bool_store &roi, float pepper, float salt, int max_diameter,
                      float threshold, int initial_diameter, float scale, float power, int kind,
                      int fade) {
    require_masks(data, background, roi);
    const auto [lo, hi] = clamped_levels(data, background, roi, pepper, salt);
    msam m(data, background, roi, msam_radii_of(initial_diameter, max_diameter), scale, power);
    m.mark(lo, hi, threshold);
    library_progress bar(filter_bar_box);
    const bool weighed = m.weigh(threshold) > 0.0f;
    msam_trace t;
    m.trace(t);
    if (weighed)
        m.filter(kind, fade, t.pass, bar);
    else
        t.pass.clear();
    return t;
}

} // namespace algo::detail

void msam_filter(float_store &data, const bool_store &background, const bool_store &roi,
                 float pepper, float salt, int max_diameter, float threshold,
                 int initial_diameter, float scale, float power, int kind, int fade) {
    algo::detail::require_masks(data, background, roi);
    if (kind != 0 && kind != 1) {
        algo::report("Illegal value of KIND variable");
        return;
    }
    if (fade != 0 && fade != 1) {
        algo::report("Illegal value of IFADE variable");
        return;
    }
    // A level that is not a number stands in no relationship to the other.
    int p0 = 0, s0 = 0;
    if (!integer_level(pepper, p0) || !integer_level(salt, s0) || p0 >= s0) {
        algo::report("Illegal relationship among ISMIN and ISMAX variables");
        return;
    }
    const auto [lo, hi] = clamped_levels(data, background, roi, pepper, salt);
    const algo::detail::msam_radii r = algo::detail::msam_radii_of(initial_diameter, max_diameter);
    if (r.r0 < 1) {
        algo::report("Too small initial Filter Kernel");
        return;
    }
    if (r.rmax < 1) {
        algo::report("Too small Maximal Filter Kernel");
        return;
    }
    msam m(data, background, roi, r, scale, power);
    m.mark(lo, hi, threshold);
    algo::library_progress bar(algo::filter_bar_box);
    if (!(m.weigh(threshold) > 0.0f)) {
        algo::report("Invalid Range.");
        return;
    }
    std::vector<float> pass(m.cells());
    m.filter(kind, fade, pass, bar);
    if (fade == 0) {
        m.final_median(pass, data);
        return;
    }
    for (int y = 0; y < data.size[1]; ++y) {
        float *d = data.row(y);
        const std::size_t row = std::size_t(y) * std::size_t(data.size[0]);
        for (int x = 0; x < data.size[0]; ++x)
            if (m.processed(row + std::size_t(x)))
                d[x] = pass[row + std::size_t(x)];
    }
}
