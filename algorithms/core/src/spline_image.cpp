#include "algorithms/core/spline_image.h"

#include "algorithms/core/row_workers.h"
#include "api/wide_loops.h"

#include "count_check.h"
#include "x86_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Positions further out than this are refused: their indexes would not fit.
constexpr double far_position = 1e15;

void complain_degree() {
    std::fputs("Invalid spline degree\n", stdout);
}

bool known_degree(int degree) {
    return degree >= 2 && degree <= 5;
}

// Sum over the (n + 1)^2 coefficients: the inner sums along x in increasing
// i, the outer along y in increasing j. n fixed, so the loops unfold.
template <int n>
[[gnu::always_inline]] inline double tap_sum(const qor::arrayStore<double, 2> &c,
                                             const algo::spline_taps &tx,
                                             const algo::spline_taps &ty) {
    double value = 0.0;
    for (int j = 0; j <= n; ++j) {
        const double *p = c.row(ty.index[j]);
        double w = 0.0;
        for (int i = 0; i <= n; ++i)
            w += tx.weight[i] * p[tx.index[i]];
        value += ty.weight[j] * w;
    }
    return value;
}

// Folds an index into 0 ... length - 1 by mirroring at both ends, with the
// period 2 length - 2.
int mirror(std::int64_t k, int length) {
    if (length == 1)
        return 0;
    const std::int64_t period = 2 * std::int64_t(length) - 2;
    k = k < 0 ? -k - period * ((-k) / period) : k - period * (k / period);
    if (k >= length)
        k = period - k;
    return int(k);
}

// The B-spline weights of one axis; w is the distance of the position from
// index 1 (degrees 2, 3) or index 2 (degrees 4, 5).
[[gnu::always_inline]] inline void weights(int degree, double w, double *W) {
    switch (degree) {
    case 2:
        W[1] = 3.0 / 4.0 - w * w;
        W[2] = (w - W[1] + 1.0) / 2.0;
        W[0] = 1.0 - W[1] - W[2];
        break;
    case 3:
        W[3] = w * w * w / 6.0;
        W[0] = 1.0 / 6.0 + w * (w - 1.0) / 2.0 - W[3];
        W[2] = w + W[0] - 2.0 * W[3];
        W[1] = 1.0 - W[0] - W[2] - W[3];
        break;
    case 4: {
        const double w2 = w * w;
        const double t = w2 / 6.0;
        const double h = 0.5 - w;
        const double h2 = h * h;
        W[0] = h2 * h2 / 24.0;
        const double t0 = w * (t - 11.0 / 24.0);
        const double t1 = 19.0 / 96.0 + w2 * (1.0 / 4.0 - t);
        W[1] = t1 + t0;
        W[3] = t1 - t0;
        W[4] = W[0] + t0 + w / 2.0;
        W[2] = 1.0 - W[0] - W[1] - W[3] - W[4];
        break;
    }
    default: { // 5
        const double w2 = w * w;
        W[5] = w * w2 * w2 / 120.0;
        const double u = w2 - w;
        const double v = u * u;
        const double s = w - 0.5;
        const double t = u * (u - 3.0);
        W[0] = (1.0 / 5.0 + u + v) / 24.0 - W[5];
        double t0 = (u * (u - 5.0) + 46.0 / 5.0) / 24.0;
        double t1 = -s * (t + 4.0) / 12.0;
        W[2] = t0 + t1;
        W[3] = t0 - t1;
        t0 = (9.0 / 5.0 - t) / 16.0;
        t1 = s * (v - u - 5.0) / 24.0;
        W[1] = t0 + t1;
        W[4] = t0 - t1;
        break;
    }
    }
}

// The transfers check their row or column and the lines' lengths: they are
// public operations, not only steps of a fill.
void require(bool ok, int line) {
    if (!ok)
        qor::raise<qor::IndexError>(algo::detail::file_part(__FILE__), line);
}

void size_line(spline_image::line &l, int n) {
    if (l.size[0] != n || (!l.data && n > 0))
        l.init(spline_image::line::shape{n});
}

template <class Source, class Read>
void source_row(const Source &source, int y, int nx, spline_image::line &out, Read read) {
    require(source.size[0] == nx && y >= 0 && y < source.size[1], __LINE__);
    size_line(out, nx);
    const auto *s = source.row(y);
    for (int x = 0; x < nx; ++x)
        out.data[x] = read(s[x]);
}

// spline_axis_taps itself, inlined where the degree is fixed.
[[gnu::always_inline]] inline algo::spline_taps axis_taps(int degree, double t, int length) {
    using algo::spline_taps;
    spline_taps taps{};
    if (!known_degree(degree) || length < 1 || !(std::fabs(t) <= far_position))
        return taps;
    const int half = degree / 2;
    const std::int64_t first = (degree & 1) ? std::int64_t(std::floor(t)) - half
                                            : std::int64_t(std::floor(t + 0.5)) - half;
    const std::int64_t base = first + (degree <= 3 ? 1 : 2);
    weights(degree, t - double(base), taps.weight);
    if (first >= 0 && first + degree < length) { // inside: nothing to fold
        for (int k = 0; k <= degree; ++k)
            taps.index[k] = int(first) + k;
    } else {
        for (int k = 0; k <= degree; ++k)
            taps.index[k] = mirror(first + k, length);
    }
    taps.valid = true;
    return taps;
}

#ifdef VARNOK_X86_HAND_LANES
// a[0 ... 3] as rows of a 4 x 4 matrix, transposed in place.
__attribute__((target("avx2"), always_inline)) inline void transpose4(__m256d a[4]) {
    const __m256d t0 = _mm256_unpacklo_pd(a[0], a[1]), t1 = _mm256_unpackhi_pd(a[0], a[1]);
    const __m256d t2 = _mm256_unpacklo_pd(a[2], a[3]), t3 = _mm256_unpackhi_pd(a[2], a[3]);
    a[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    a[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    a[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    a[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Columns x0 ... x1 - 1 (a multiple of 4 of them) of four float rows, widened,
// into lanes b ... b + 3 of a row block: the copies of fill's loops, four by
// four in registers instead of one element at a time.
__attribute__((target("avx2"))) void tiles_into_lanes(const float *const rows[4], int x0, int x1,
                                                      double *block, int lanes, int b) {
    for (int x = x0; x < x1; x += 4) {
        __m256d a[4];
        for (int l = 0; l < 4; ++l)
            a[l] = _mm256_cvtps_pd(_mm_loadu_ps(rows[l] + x));
        transpose4(a);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_pd(block + std::size_t(x + k) * lanes + b, a[k]);
    }
}

// Lanes b ... b + 3 of a row block back into four rows, columns x0 ... x1 - 1
// (a multiple of 4 of them).
__attribute__((target("avx2"))) void tiles_out_of_lanes(const double *block, int lanes, int b,
                                                        int x0, int x1, double *const rows[4]) {
    for (int x = x0; x < x1; x += 4) {
        __m256d a[4];
        for (int k = 0; k < 4; ++k)
            a[k] = _mm256_loadu_pd(block + std::size_t(x + k) * lanes + b);
        transpose4(a);
        for (int l = 0; l < 4; ++l)
            _mm256_storeu_pd(rows[l] + x, a[l]);
    }
}
#endif

// The lanes whose columns x0 ... x1 - 1 tiles_into_lanes filled (a multiple
// of 4); float images only, others go element by element.
template <class Source> int lanes_in_tiles(const Source &, int, int, int, int, double *, int) {
    return 0;
}

int lanes_in_tiles([[maybe_unused]] const qor::arrayStore<float, 2> &source,
                   [[maybe_unused]] int y0, [[maybe_unused]] int lanes, [[maybe_unused]] int x0,
                   [[maybe_unused]] int x1, [[maybe_unused]] double *block,
                   [[maybe_unused]] int step) {
#ifdef VARNOK_X86_HAND_LANES
    if (algo::detail::cpu_has_avx2()) {
        int b = 0;
        for (; b + 4 <= lanes; b += 4) {
            const float *rows[4] = {source.row(y0 + b), source.row(y0 + b + 1),
                                    source.row(y0 + b + 2), source.row(y0 + b + 3)};
            tiles_into_lanes(rows, x0, x1, block, step, b);
        }
        return b;
    }
#endif
    return 0;
}

// The same out of the block into the coefficient rows.
int lanes_out_of_tiles([[maybe_unused]] spline_image &c, [[maybe_unused]] int y0,
                       [[maybe_unused]] int lanes, [[maybe_unused]] int x0, [[maybe_unused]] int x1,
                       [[maybe_unused]] const double *block) {
#ifdef VARNOK_X86_HAND_LANES
    if (algo::detail::cpu_has_avx2()) {
        int b = 0;
        for (; b + 4 <= lanes; b += 4) {
            double *const rows[4] = {c.row(y0 + b), c.row(y0 + b + 1), c.row(y0 + b + 2),
                                     c.row(y0 + b + 3)};
            tiles_out_of_lanes(block, lanes, b, x0, x1, rows);
        }
        return b;
    }
#endif
    return 0;
}

} // namespace

namespace algo {

spline_taps spline_axis_taps(int degree, double t, int length) {
    return axis_taps(degree, t, length);
}

} // namespace algo

template <class Source, class Read>
void spline_image::fill(const Source &source, int new_degree, Read read) {
    const int nx = source.size[0], ny = source.size[1];
    // A buffer of the same shape is kept: every element is written below.
    if (!owned || size[0] != nx || size[1] != ny) {
        clear();
        init(shape{nx, ny});
    }
    degree = new_degree;
    set_poles();
    if (count == 0)
        return;
    // Rows in blocks side by side (element x of lane b at block[x * lanes + b]),
    // columns in blocks in place: every line is converted as the transfers and
    // convert_to_coefficients would convert it alone, but the recursions run
    // across the lanes and the rows of a column block stay in the cache.
    // The blocks are independent: they are shared among the row workers.
    const int row_blocks = (ny + line_block - 1) / line_block;
    std::vector<std::vector<double>> blocks(static_cast<std::size_t>(algo::detail::row_workers()));
    const std::int64_t block_work = std::int64_t(nx) * line_block * 16;
    algo::detail::for_rows(
        row_blocks, block_work,
        [&](int worker, int by) {
            std::vector<double> &block = blocks[std::size_t(worker)];
            block.resize(std::size_t(nx) * line_block);
            const int y0 = by * line_block;
            const int lanes = std::min(line_block, ny - y0);
            // In and out in pieces of columns, so the block's lines a piece
            // touches stay in the first-level cache through all its lanes.
            // Where the lanes go four by four in registers, the columns of a
            // piece past its last multiple of 4 and the lanes past theirs go
            // one by one.
            for (int x0 = 0; x0 < nx; x0 += transpose_piece) {
                const int x1 = std::min(nx, x0 + transpose_piece);
                const int xt = x0 + (x1 - x0) / 4 * 4;
                const int tiled = lanes_in_tiles(source, y0, lanes, x0, xt, block.data(), lanes);
                for (int b = 0; b < lanes; ++b) {
                    const auto *s = source.row(y0 + b);
                    for (int x = b < tiled ? xt : x0; x < x1; ++x)
                        block[std::size_t(x) * lanes + b] = read(s[x]);
                }
            }
            convert_lanes(block.data(), nx, lanes, lanes, poles, tolerance);
            for (int x0 = 0; x0 < nx; x0 += transpose_piece) {
                const int x1 = std::min(nx, x0 + transpose_piece);
                const int xt = x0 + (x1 - x0) / 4 * 4;
                const int tiled = lanes_out_of_tiles(*this, y0, lanes, x0, xt, block.data());
                for (int b = 0; b < lanes; ++b) {
                    double *d = row(y0 + b);
                    for (int x = b < tiled ? xt : x0; x < x1; ++x)
                        d[x] = block[std::size_t(x) * lanes + b];
                }
            }
        },
        [](int) {});
    // Wider column blocks: each row of a block is one page visit.
    const int column_blocks = (nx + column_block - 1) / column_block;
    algo::detail::for_rows(
        column_blocks, std::int64_t(ny) * column_block * 16,
        [&](int, int bx) {
            const int x = bx * column_block;
            convert_lanes(data + x, ny, stride[1], std::min(column_block, nx - x), poles,
                          tolerance);
        },
        [](int) {});
    column_line.clear();
    row_line.clear();
}

void spline_image::assign(const qor::arrayStore<float, 2> &source, int new_degree) {
    fill(source, new_degree, [](float v) { return double(v); });
}

void spline_image::assign_channel(const float_pairs &source, int new_degree, int component) {
    require(component == 0 || component == 1, __LINE__);
    fill(source, new_degree,
         [component](const qor::idx<2, float> &v) { return double(v[component]); });
}

void spline_image::assign_channel(const double_pairs &source, int new_degree, int component) {
    require(component == 0 || component == 1, __LINE__);
    fill(source, new_degree, [component](const qor::idx<2, double> &v) { return v[component]; });
}

void spline_image::set_poles() {
    poles.clear();
    switch (degree) {
    case 2:
        poles.push_back(std::sqrt(8.0) - 3.0);
        break;
    case 3:
        poles.push_back(std::sqrt(3.0) - 2.0);
        break;
    case 4:
        poles.push_back(std::sqrt(664.0 - std::sqrt(438976.0)) + std::sqrt(304.0) - 19.0);
        poles.push_back(std::sqrt(664.0 + std::sqrt(438976.0)) - std::sqrt(304.0) - 19.0);
        break;
    default:
        poles.push_back(std::sqrt(67.5 - std::sqrt(4436.25)) + std::sqrt(26.25) - 6.5);
        poles.push_back(std::sqrt(67.5 + std::sqrt(4436.25)) - std::sqrt(26.25) - 6.5);
        break;
    }
}

void spline_image::convert_to_coefficients(line &c, const std::vector<double> &z, double eps) {
    convert_lanes(c.data, c.size[0], 1, 1, z, eps);
}

double spline_image::initial_causal_coefficient(const line &c, double z, double eps) {
    return causal_start(c.data, c.size[0], 1, z, eps);
}

double spline_image::initial_anticausal_coefficient(const line &c, double z) {
    return anticausal_start(c.data, c.size[0], 1, z);
}

// Line element k of lane b lies at p[k * step + b]; every lane is converted
// with the arithmetic of a line of its own, so lanes side by side only let the
// recursions run across them.
void spline_image::convert_lanes(double *p, int n, std::ptrdiff_t step, int lanes,
                                 const std::vector<double> &z, double eps) {
    convert_lanes_wide(p, n, step, lanes, z.data(), int(z.size()), eps);
}

namespace {

typedef double v4d __attribute__((vector_size(32)));

// The recursions below run over groups of 4 V lanes side by side, the
// neighbouring element of every lane held in registers from one element to
// the next: each lane's operations are a lone line's, in the same order.

// q = q * gain + z * prev (scaled) or q = q + z * prev down the elements
// k0 ... k1 - 1 (k0 >= 1) of the group at p.
template <int V, bool scaled>
[[gnu::always_inline]] inline void causal_group(double *p, std::ptrdiff_t step, int k0, int k1,
                                                double z, double gain) {
    v4d prev[V];
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v)
        std::memcpy(&prev[v], p + (k0 - 1) * step + 4 * v, sizeof(v4d));
    for (int k = k0; k < k1; ++k) {
        double *q = p + k * step;
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            v4d x;
            std::memcpy(&x, q + 4 * v, sizeof x);
            x = scaled ? x * gain + z * prev[v] : x + z * prev[v];
            std::memcpy(q + 4 * v, &x, sizeof x);
            prev[v] = x;
        }
    }
}

// q = z * (next - q) up the elements n - 2 ... 0 of the group at p.
template <int V>
[[gnu::always_inline]] inline void anticausal_group(double *p, std::ptrdiff_t step, int n,
                                                    double z) {
    v4d next[V];
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v)
        std::memcpy(&next[v], p + std::ptrdiff_t(n - 1) * step + 4 * v, sizeof(v4d));
    for (int k = n - 2; k >= 0; --k) {
        double *q = p + k * step;
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            v4d x;
            std::memcpy(&x, q + 4 * v, sizeof x);
            x = z * (next[v] - x);
            std::memcpy(q + 4 * v, &x, sizeof x);
            next[v] = x;
        }
    }
}

// Lanes 0 ... lanes - 1 in groups of 64, 32, 16 and 4, the rest one by one.
template <class Group, class Lone>
[[gnu::always_inline]] inline void over_lanes(int lanes, Group group, Lone lone) {
    int b = 0;
    for (; b + 64 <= lanes; b += 64)
        group(b, std::integral_constant<int, 16>());
    for (; b + 32 <= lanes; b += 32)
        group(b, std::integral_constant<int, 8>());
    for (; b + 16 <= lanes; b += 16)
        group(b, std::integral_constant<int, 4>());
    for (; b + 4 <= lanes; b += 4)
        group(b, std::integral_constant<int, 1>());
    for (; b < lanes; ++b)
        lone(b);
}

} // namespace

QOR_WIDE_LOOPS void spline_image::convert_lanes_wide(double *p, int n, std::ptrdiff_t step,
                                                     int lanes, const double *z, int poles,
                                                     double eps) {
    if (n <= 1)
        return;
    double gain = 1.0;
    for (int i = 0; i < poles; ++i)
        gain = gain * (1.0 - z[i]) * (1.0 - 1.0 / z[i]);
    // The gain is applied to the elements the first causal start reads, the
    // others take it in the first causal pass (q * gain + z * prev is the sum
    // of the same two products): one sweep over the lines fewer.
    const int gained = poles > 0 ? std::clamp(causal_horizon(n, z[0], eps), 1, n) : n;
    for (int k = 0; k < gained; ++k) {
        double *q = p + k * step;
        for (int b = 0; b < lanes; ++b)
            q[b] *= gain;
    }
    for (int i = 0; i < poles; ++i) {
        const double zk = z[i];
        for (int b = 0; b < lanes; ++b)
            p[b] = causal_start(p + b, n, step, zk, eps);
        const int first = i == 0 ? gained : n;
        over_lanes(
            lanes,
            [&](int b, auto v) {
                causal_group<decltype(v)::value, false>(p + b, step, 1, first, zk, gain);
                causal_group<decltype(v)::value, true>(p + b, step, std::max(first, 1), n, zk,
                                                       gain);
            },
            [&](int b) {
                for (int k = 1; k < first; ++k)
                    p[k * step + b] += zk * p[(k - 1) * step + b];
                for (int k = std::max(first, 1); k < n; ++k)
                    p[k * step + b] = p[k * step + b] * gain + zk * p[(k - 1) * step + b];
            });
        double *last = p + (n - 1) * step;
        for (int b = 0; b < lanes; ++b)
            last[b] = anticausal_start(p + b, n, step, zk);
        over_lanes(
            lanes, [&](int b, auto v) { anticausal_group<decltype(v)::value>(p + b, step, n, zk); },
            [&](int b) {
                for (int k = n - 2; k >= 0; --k)
                    p[k * step + b] = zk * (p[(k + 1) * step + b] - p[k * step + b]);
            });
    }
}

// Elements the causal start sums when that is fewer than n; n or more means
// the whole line (the exact mirror sum).
int spline_image::causal_horizon(int n, double z, double eps) {
    return eps > 0.0 ? int(std::ceil(std::log(eps) / std::log(std::fabs(z)))) : n;
}

double spline_image::causal_start(const double *p, int n, std::ptrdiff_t step, double z,
                                  double eps) {
    if (n <= 0)
        return 0.0;
    const int horizon = causal_horizon(n, z, eps);
    if (horizon < n) {
        double zn = z;
        double sum = p[0];
        for (int k = 1; k < horizon; ++k) {
            sum += zn * p[k * step];
            zn *= z;
        }
        return sum;
    }
    double zn = z;
    const double iz = 1.0 / z;
    double z2n = std::pow(z, double(n - 1));
    double sum = p[0] + z2n * p[(n - 1) * step];
    z2n = z2n * z2n / z;
    for (int k = 1; k <= n - 2; ++k) {
        sum += (zn + z2n) * p[k * step];
        zn *= z;
        z2n *= iz;
    }
    return sum / (1.0 - zn * zn);
}

// A line of one sample has no anti-causal start of its own: it is kept.
double spline_image::anticausal_start(const double *p, int n, std::ptrdiff_t step, double z) {
    if (n < 2)
        return n == 1 ? p[0] : 0.0;
    return (z / (z * z - 1.0)) * (z * p[(n - 2) * step] + p[(n - 1) * step]);
}

void spline_image::get_row(const qor::arrayStore<float, 2> &source, int y) {
    source_row(source, y, size[0], row_line, [](float v) { return double(v); });
}

void spline_image::get_row(const float_pairs &source, int y, int component) {
    require(component == 0 || component == 1, __LINE__);
    source_row(source, y, size[0], row_line,
               [component](const qor::idx<2, float> &v) { return double(v[component]); });
}

void spline_image::get_row(const double_pairs &source, int y, int component) {
    require(component == 0 || component == 1, __LINE__);
    source_row(source, y, size[0], row_line,
               [component](const qor::idx<2, double> &v) { return v[component]; });
}

void spline_image::put_row(int y) {
    require(y >= 0 && y < size[1] && row_line.size[0] == size[0], __LINE__);
    double *d = row(y);
    for (int x = 0; x < size[0]; ++x)
        d[x] = row_line.data[x];
}

void spline_image::get_column(int x) {
    require(x >= 0 && x < size[0], __LINE__);
    size_line(column_line, size[1]);
    for (int y = 0; y < size[1]; ++y)
        column_line.data[y] = (*this)(x, y);
}

void spline_image::put_column(int x) {
    require(x >= 0 && x < size[0] && column_line.size[0] == size[1], __LINE__);
    for (int y = 0; y < size[1]; ++y)
        (*this)(x, y) = column_line.data[y];
}

double spline_image::interpolated_value(double x, double y) const {
    if (!data || count == 0)
        return 0.0;
    if (!known_degree(degree)) {
        complain_degree();
        return 0.0;
    }
    const algo::spline_taps tx = algo::spline_axis_taps(degree, x, size[0]);
    const algo::spline_taps ty = algo::spline_axis_taps(degree, y, size[1]);
    if (!tx.valid || !ty.valid)
        return 0.0;
    switch (degree) {
    case 2:
        return tap_sum<2>(*this, tx, ty);
    case 3:
        return tap_sum<3>(*this, tx, ty);
    case 4:
        return tap_sum<4>(*this, tx, ty);
    default:
        return tap_sum<5>(*this, tx, ty);
    }
}

namespace {

template <int n>
[[gnu::always_inline]] inline void tap_sums(const spline_image &c, const double *xs,
                                            const double *ys, int count, double *out) {
    for (int k = 0; k < count; ++k) {
        const algo::spline_taps tx = axis_taps(n, xs[k], c.size[0]);
        const algo::spline_taps ty = axis_taps(n, ys[k], c.size[1]);
        out[k] = tx.valid && ty.valid ? tap_sum<n>(c, tx, ty) : 0.0;
    }
}

// Degree 2 at four positions xs[0..3], ys[0..3] side by side, when none of
// their taps needs mirroring: the weights and sums of tap_sum<2>, the same
// operations in the same order, four lanes at a time. Positions on the same
// three coefficient rows at consecutive columns (neighbouring pixels of a
// mildly warped row) load their coefficients as runs. False (nothing
// written) for any other four.
[[gnu::always_inline]] inline bool degree2_four(const spline_image &c, const double *xs,
                                                const double *ys, double *out) {
    typedef double v4d __attribute__((vector_size(32)));
    typedef long long v4i __attribute__((vector_size(32)));
    typedef int v4s __attribute__((vector_size(16)));
    // Unsigned for the run test: no overflow next to the int range's end.
    typedef unsigned v4u __attribute__((vector_size(16)));
    v4d tx, ty;
    std::memcpy(&tx, xs, sizeof tx);
    std::memcpy(&ty, ys, sizeof ty);
    const v4d hx = tx + 0.5, hy = ty + 0.5;
    // floor(t + 0.5) >= 1 (no tap left of 0) and inside the int range, so a
    // truncation is the floor.
    const v4i in = (hx >= 1.0) & (hx < 2147483647.0) & (hy >= 1.0) & (hy < 2147483647.0);
    if ((in[0] & in[1] & in[2] & in[3]) == 0)
        return false;
    const v4s bx = __builtin_convertvector(hx, v4s), by = __builtin_convertvector(hy, v4s);
    const v4s inside = (bx + 1 < c.size[0]) & (by + 1 < c.size[1]);
    if ((inside[0] & inside[1] & inside[2] & inside[3]) == 0)
        return false;
    const v4d wx = tx - __builtin_convertvector(bx, v4d);
    const v4d wy = ty - __builtin_convertvector(by, v4d);
    const v4d x1 = 3.0 / 4.0 - wx * wx, y1 = 3.0 / 4.0 - wy * wy;
    const v4d x2 = (wx - x1 + 1.0) / 2.0, y2 = (wy - y1 + 1.0) / 2.0;
    const v4d x0 = 1.0 - x1 - x2, y0 = 1.0 - y1 - y2;
    const v4d wy3[3] = {y0, y1, y2};
    const v4s run = ((v4u)bx == unsigned(bx[0]) + (v4u){0, 1, 2, 3}) & (by == by[0]);
    const bool as_run = (run[0] & run[1] & run[2] & run[3]) != 0;
    // Scattered positions whose four coefficients from the first tap on all
    // lie on their rows.
    const v4s quad = bx + 2 < c.size[0];
    const bool as_quads = (quad[0] & quad[1] & quad[2] & quad[3]) != 0;
    const v4d zero = {0.0, 0.0, 0.0, 0.0};
    v4d value = zero;
    for (int j = 0; j < 3; ++j) {
        v4d a0, a1, a2;
        if (as_run) {
            const double *p = c.row(by[0] - 1 + j) + (bx[0] - 1);
            // A run goes on along its rows: ask for their next lines early
            // (an address only, which may lie past the table's end).
            __builtin_prefetch(
                reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(p) + 256));
            std::memcpy(&a0, p, sizeof a0);
            std::memcpy(&a1, p + 1, sizeof a1);
            std::memcpy(&a2, p + 2, sizeof a2);
        } else if (as_quads) {
            // Four coefficients from each position's tap row (the fourth is
            // not used), turned into the taps' vectors in registers.
            v4d q0, q1, q2, q3;
            std::memcpy(&q0, c.row(by[0] - 1 + j) + (bx[0] - 1), sizeof q0);
            std::memcpy(&q1, c.row(by[1] - 1 + j) + (bx[1] - 1), sizeof q1);
            std::memcpy(&q2, c.row(by[2] - 1 + j) + (bx[2] - 1), sizeof q2);
            std::memcpy(&q3, c.row(by[3] - 1 + j) + (bx[3] - 1), sizeof q3);
            const v4d e01 = __builtin_shufflevector(q0, q1, 0, 4, 2, 6);
            const v4d o01 = __builtin_shufflevector(q0, q1, 1, 5, 3, 7);
            const v4d e23 = __builtin_shufflevector(q2, q3, 0, 4, 2, 6);
            const v4d o23 = __builtin_shufflevector(q2, q3, 1, 5, 3, 7);
            a0 = __builtin_shufflevector(e01, e23, 0, 1, 4, 5);
            a1 = __builtin_shufflevector(o01, o23, 0, 1, 4, 5);
            a2 = __builtin_shufflevector(e01, e23, 2, 3, 6, 7);
        } else {
            for (int l = 0; l < 4; ++l) {
                const double *p = c.row(by[l] - 1 + j) + (bx[l] - 1);
                a0[l] = p[0];
                a1[l] = p[1];
                a2[l] = p[2];
            }
        }
        v4d w = zero;
        w += x0 * a0;
        w += x1 * a1;
        w += x2 * a2;
        value += wy3[j] * w;
    }
    std::memcpy(out, &value, sizeof value);
    return true;
}

// Four positions none of which has taps (an axis not finite or beyond the
// far limit, as a model that diverged leaves them): their values are 0, as
// tap_sum's callers give them. False (nothing written) otherwise.
[[gnu::always_inline]] inline bool none_placed(const double *xs, const double *ys, double *out) {
    typedef double v4d __attribute__((vector_size(32)));
    typedef long long v4i __attribute__((vector_size(32)));
    const v4i magnitude = v4i{} + 0x7fffffffffffffffLL;
    v4d tx, ty;
    std::memcpy(&tx, xs, sizeof tx);
    std::memcpy(&ty, ys, sizeof ty);
    const v4d ax = (v4d)((v4i)tx & magnitude), ay = (v4d)((v4i)ty & magnitude);
    const v4i placed = (ax <= far_position) & (ay <= far_position);
    if ((placed[0] | placed[1] | placed[2] | placed[3]) != 0)
        return false;
    const v4d zero = {0.0, 0.0, 0.0, 0.0};
    std::memcpy(out, &zero, sizeof zero);
    return true;
}

// The wider copy rounds and sums in registers with the same operations.
QOR_WIDE_LOOPS void wide_tap_sums(const spline_image &c, const double *xs, const double *ys,
                                  int count, double *out) {
    switch (c.degree) {
    case 2: {
        int k = 0;
        for (; k + 4 <= count; k += 4)
            if (!degree2_four(c, xs + k, ys + k, out + k) && !none_placed(xs + k, ys + k, out + k))
                tap_sums<2>(c, xs + k, ys + k, 4, out + k);
        return tap_sums<2>(c, xs + k, ys + k, count - k, out + k);
    }
    case 3:
        return tap_sums<3>(c, xs, ys, count, out);
    case 4:
        return tap_sums<4>(c, xs, ys, count, out);
    default:
        return tap_sums<5>(c, xs, ys, count, out);
    }
}

} // namespace

void spline_image::interpolated_values(const double *xs, const double *ys, int n,
                                       double *out) const {
    if (!data || count == 0 || !known_degree(degree)) {
        for (int k = 0; k < n; ++k)
            out[k] = interpolated_value(xs[k], ys[k]);
        return;
    }
    wide_tap_sums(*this, xs, ys, n, out);
}

void spline_image::grid_values(const line &xs, const line &ys,
                               qor::arrayStore<double, 2> &out) const {
    const int gx = xs.size[0], gy = ys.size[0];
    require(&out != this, __LINE__);
    if (out.size[0] != gx || out.size[1] != gy || (!out.data && gx > 0 && gy > 0)) {
        out.clear();
        out.init(qor::arrayStore<double, 2>::shape{gx, gy});
    }
    if (gx <= 0 || gy <= 0)
        return;
    if (!data || count == 0 || !known_degree(degree)) {
        if (data && count > 0)
            complain_degree();
        out.fill(0.0);
        return;
    }
    const int taps = degree + 1;
    // Per column: the index and weight of each tap, tap-major so the loops over
    // columns run on contiguous lines.
    std::vector<int> col_index(std::size_t(taps) * gx);
    std::vector<double> col_weight(std::size_t(taps) * gx);
    std::vector<char> col_valid(gx);
    for (int x = 0; x < gx; ++x) {
        const algo::spline_taps t = algo::spline_axis_taps(degree, xs.data[x], size[0]);
        col_valid[x] = t.valid;
        for (int k = 0; k < taps; ++k) {
            col_index[std::size_t(k) * gx + x] = t.index[k];
            col_weight[std::size_t(k) * gx + x] = t.weight[k];
        }
    }
    // The inner sums of interpolated_value of coefficient row r, for every
    // column, kept in slot r mod 8: the rows of one position lie within six
    // consecutive rows (mirroring moves a neighbour by at most one), so they
    // never share a slot, and neighbouring positions reuse them.
    constexpr int slots = 8;
    qor::arrayStore<double, 2> sums(gx, slots);
    int held[slots];
    std::fill_n(held, slots, -1);
    auto sums_of = [&](int r) -> const double * {
        double *h = sums.row(r % slots);
        if (held[r % slots] == r)
            return h;
        held[r % slots] = r;
        const double *p = row(r);
        for (int x = 0; x < gx; ++x)
            h[x] = 0.0;
        for (int k = 0; k < taps; ++k) {
            const int *ix = col_index.data() + std::size_t(k) * gx;
            const double *wx = col_weight.data() + std::size_t(k) * gx;
            for (int x = 0; x < gx; ++x)
                h[x] += wx[x] * p[ix[x]];
        }
        return h;
    };
    for (int y = 0; y < gy; ++y) {
        double *o = out.row(y);
        for (int x = 0; x < gx; ++x)
            o[x] = 0.0;
        const algo::spline_taps t = algo::spline_axis_taps(degree, ys.data[y], size[1]);
        if (!t.valid)
            continue;
        for (int k = 0; k < taps; ++k) {
            const double *h = sums_of(t.index[k]);
            const double wy = t.weight[k];
            for (int x = 0; x < gx; ++x)
                o[x] += wy * h[x];
        }
        for (int x = 0; x < gx; ++x)
            if (!col_valid[x])
                o[x] = 0.0;
    }
}
