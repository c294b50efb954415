#include "centre_splines.h"

#include "algorithms/core/cubic_spline.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "lane_kernels.h"
#include "x86_lanes.h"

namespace algo::detail {

namespace {

constexpr int L = spline_lanes;

#ifdef VARNOK_X86_HAND_LANES
// Eight lanes where the processor has them and no test caps the width.
bool eight_lanes() {
    return cpu_has_avx2() && lane_width_cap() >= 8;
}
#endif

// One lane through spline_coefficients itself.
void centre_piece_plain(const float (&y)[5][L], int l, float &b2, float &c2, float &d2) {
    float v[5], b[5], c[5], d[5];
    for (int k = 0; k < 5; ++k)
        v[k] = y[k][l];
    algo::spline_coefficients(1.0f, v, 5, b, c, d);
    b2 = b[2], c2 = c[2], d2 = d[2];
}

// The damping exponent of a ratio whose neighbour chord is missing, kept from
// the compiler: pow(q, 2) folded into q * q rounds unlike the library's pow.
float missing_chord_exponent() {
    static volatile float two = 2.0f;
    return two;
}

// pow(q, 2) as the library gives it. q * q is exact in double; the library's
// pow lies within 2^-32.2 of it (relative), checked over every float, so
// rounding it to float gives the library's value wherever it lies more than
// 2^-30 (2^22 of the double's last places) from a halfway point between
// floats. Near one, below the normal floats or beyond them, the library's pow
// itself.
constexpr std::int64_t square_halfway = std::int64_t(1) << 28, square_margin = std::int64_t(1)
                                                                               << 22;

float library_square(float q) {
    constexpr std::int64_t halfway = square_halfway, margin = square_margin;
    const double g = double(q) * double(q);
    if (g >= 0x1p-126 && g <= double(std::numeric_limits<float>::max())) {
        std::uint64_t bits;
        std::memcpy(&bits, &g, sizeof bits);
        const std::int64_t off = std::int64_t(bits & ((std::uint64_t(1) << 29) - 1)) - halfway;
        if (off > margin || off < -margin)
            return float(g);
    }
    return std::pow(q, missing_chord_exponent());
}

// The chord ratio at a node, from the five values around it, as each of the
// three windows holding it reads it: `first` where it is the window's first
// inner node (no chord before), `mid` where it is the middle, `last` where it
// is the last inner node (no chord after). Null ones are not wanted.
void node_ratio(const float (&y)[5], float *first, float *mid, float *last) {
    const float dL = y[2] - y[1], dR = y[3] - y[2];
    const float q = std::sqrt((dR * dR + 1.0f) / (dL * dL + 1.0f));
    for (float *to : {first, mid, last})
        if (to)
            *to = q;
    const bool low = q < 1.0f / 3.0f;
    if (!low && !(q >= 3.0f))
        return;
    // The chord beyond the shorter neighbour damps the ratio; the window that
    // lacks that chord counts it as 0.
    float *without = low ? last : first, *near = low ? first : last;
    if (without)
        *without = library_square(q);
    if (near || mid) {
        const float d = low ? y[4] - y[3] : y[1] - y[0];
        const float damped = std::pow(q, 2.0f / (d * d + 1.0f));
        for (float *to : {near, mid})
            if (to)
                *to = damped;
    }
}

// The five values of lane l.
inline void lane_values(const float *const (&y)[5], int l, float (&v)[5]) {
    for (int k = 0; k < 5; ++k)
        v[k] = y[k][l];
}

// b[2], c[2] and d[2] of spline_coefficients(1, y, 5, ...) given the damped
// ratios at its three inner nodes.
void fit_with_ratios(const float (&y)[5], const float (&q)[3], float &b, float &c, float &d) {
    float e = -0.5f, r = 1.5f * (y[1] - y[0]), es[4], rs[4];
    es[0] = e, rs[0] = r;
    for (int j = 1; j <= 3; ++j) {
        const float dL = y[j] - y[j - 1], dR = y[j + 1] - y[j];
        e = -1.0f / ((e + 2.0f) * q[j - 1] + 2.0f);
        r = (q[j - 1] * r - 3.0f * (q[j - 1] * dL + dR)) * e;
        es[j] = e, rs[j] = r;
    }
    const float m4 = (3.0f * (y[4] - y[3]) - rs[3]) / (es[3] + 2.0f);
    const float m3 = es[3] * m4 + rs[3], m2 = es[2] * m3 + rs[2];
    const float D = y[3] - y[2];
    b = m2;
    c = 3.0f * D - 2.0f * m2 - m3;
    d = m2 + m3 - 2.0f * D;
}

#ifdef VARNOK_X86_HAND_LANES
// fit_with_ratios in eight lanes. The divisions by the step (and its square)
// are left out: dividing a computed value by 1 gives it back unchanged.
__attribute__((target("avx2"))) inline void
fit_lanes_avx2(const __m256 (&y)[5], const __m256 (&q)[3], __m256 &bo, __m256 &co, __m256 &dout) {
    const __m256 two = _mm256_set1_ps(2.0f), three = _mm256_set1_ps(3.0f);
    __m256 e[4], r[4];
    e[0] = _mm256_set1_ps(-0.5f);
    r[0] = _mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(y[1], y[0]));
    for (int j = 1; j <= 3; ++j) {
        const __m256 dL = _mm256_sub_ps(y[j], y[j - 1]), dR = _mm256_sub_ps(y[j + 1], y[j]);
        e[j] = _mm256_div_ps(
            _mm256_set1_ps(-1.0f),
            _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(e[j - 1], two), q[j - 1]), two));
        r[j] = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_mul_ps(q[j - 1], r[j - 1]),
                          _mm256_mul_ps(three, _mm256_add_ps(_mm256_mul_ps(q[j - 1], dL), dR))),
            e[j]);
    }
    const __m256 m4 =
        _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(three, _mm256_sub_ps(y[4], y[3])), r[3]),
                      _mm256_add_ps(e[3], two));
    const __m256 m3 = _mm256_add_ps(_mm256_mul_ps(e[3], m4), r[3]);
    const __m256 m2 = _mm256_add_ps(_mm256_mul_ps(e[2], m3), r[2]);
    const __m256 D = _mm256_sub_ps(y[3], y[2]);
    bo = m2;
    co = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(three, D), _mm256_mul_ps(two, m2)), m3);
    dout = _mm256_sub_ps(_mm256_add_ps(m2, m3), _mm256_mul_ps(two, D));
}

// sqrt((dR^2 + 1) / (dL^2 + 1)) and the lanes that need damping.
__attribute__((target("avx2"))) inline __m256 ratio_lanes_avx2(__m256 ym, __m256 y0, __m256 yp,
                                                               int &steep) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 dL = _mm256_sub_ps(y0, ym), dR = _mm256_sub_ps(yp, y0);
    const __m256 q = _mm256_sqrt_ps(_mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(dR, dR), one),
                                                  _mm256_add_ps(_mm256_mul_ps(dL, dL), one)));
    steep =
        _mm256_movemask_ps(_mm256_or_ps(_mm256_cmp_ps(q, _mm256_set1_ps(1.0f / 3.0f), _CMP_LT_OQ),
                                        _mm256_cmp_ps(q, _mm256_set1_ps(3.0f), _CMP_GE_OQ)));
    return q;
}

// library_square in four lanes; `exact` gets the lanes whose square stands.
__attribute__((target("avx2"))) inline __m128 squares_avx2(__m128 q, int &exact) {
    const __m256d g = _mm256_mul_pd(_mm256_cvtps_pd(q), _mm256_cvtps_pd(q));
    const __m256i off = _mm256_sub_epi64(
        _mm256_and_si256(_mm256_castpd_si256(g), _mm256_set1_epi64x((std::int64_t(1) << 29) - 1)),
        _mm256_set1_epi64x(square_halfway));
    const __m256i away =
        _mm256_or_si256(_mm256_cmpgt_epi64(off, _mm256_set1_epi64x(square_margin)),
                        _mm256_cmpgt_epi64(_mm256_set1_epi64x(-square_margin), off));
    const __m256d normal = _mm256_and_pd(
        _mm256_cmp_pd(g, _mm256_set1_pd(0x1p-126), _CMP_GE_OQ),
        _mm256_cmp_pd(g, _mm256_set1_pd(double(std::numeric_limits<float>::max())), _CMP_LE_OQ));
    exact = _mm256_movemask_pd(_mm256_and_pd(normal, _mm256_castsi256_pd(away)));
    return _mm256_cvtpd_ps(g);
}

// q damped lane by lane: the lanes of `chord` by the neighbour chord d, the
// lanes of `none` as without one.
__attribute__((target("avx2"))) inline __m256 damp_lanes_avx2(__m256 q, __m256 d, int chord,
                                                              int none) {
    alignas(32) float qs[L], out[L], e[L];
    _mm256_store_ps(qs, q);
    _mm256_store_ps(out, q);
    if (none) {
        int lo = 0, hi = 0;
        const __m128 a = squares_avx2(_mm256_castps256_ps128(q), lo),
                     b = squares_avx2(_mm256_extractf128_ps(q, 1), hi);
        alignas(32) float sq[L];
        _mm256_store_ps(sq, _mm256_set_m128(b, a));
        const int exact = lo | hi << 4;
        for (int m = none; m; m &= m - 1) {
            const int l = __builtin_ctz(unsigned(m));
            out[l] = exact >> l & 1 ? sq[l] : std::pow(qs[l], missing_chord_exponent());
        }
    }
    if (chord) {
        _mm256_store_ps(e, _mm256_div_ps(_mm256_set1_ps(2.0f),
                                         _mm256_add_ps(_mm256_mul_ps(d, d), _mm256_set1_ps(1.0f))));
        for (int m = chord; m; m &= m - 1) {
            const int l = __builtin_ctz(unsigned(m));
            out[l] = std::pow(qs[l], e[l]);
        }
    }
    return _mm256_load_ps(out);
}

// The lanes below 1/3 and at or beyond 3.
__attribute__((target("avx2"))) inline void steep_lanes_avx2(__m256 q, int &low, int &high) {
    low = _mm256_movemask_ps(_mm256_cmp_ps(q, _mm256_set1_ps(1.0f / 3.0f), _CMP_LT_OQ));
    high = _mm256_movemask_ps(_mm256_cmp_ps(q, _mm256_set1_ps(3.0f), _CMP_GE_OQ));
}

// spline_coefficients' middle piece for eight lanes of five values each.
__attribute__((target("avx2"))) void centre_pieces_avx2(const float (&yv)[5][L], float (&bo)[L],
                                                        float (&co)[L], float (&dout)[L]) {
    __m256 y[5], q[3];
    for (int k = 0; k < 5; ++k)
        y[k] = _mm256_loadu_ps(yv[k]);
    for (int j = 1; j <= 3; ++j) {
        int steep = 0, low = 0, high = 0;
        q[j - 1] = ratio_lanes_avx2(y[j - 1], y[j], y[j + 1], steep);
        if (!steep)
            continue;
        // The first inner node has no chord before it, the last none after.
        steep_lanes_avx2(q[j - 1], low, high);
        if (j == 1)
            q[0] = damp_lanes_avx2(q[0], _mm256_sub_ps(y[3], y[2]), low, high);
        else if (j == 2)
            q[1] = damp_lanes_avx2(
                q[1],
                _mm256_blendv_ps(_mm256_sub_ps(y[4], y[3]), _mm256_sub_ps(y[1], y[0]),
                                 _mm256_cmp_ps(q[1], _mm256_set1_ps(3.0f), _CMP_GE_OQ)),
                steep, 0);
        else
            q[2] = damp_lanes_avx2(q[2], _mm256_sub_ps(y[2], y[1]), high, low);
    }
    __m256 b, c, d;
    fit_lanes_avx2(y, q, b, c, d);
    _mm256_storeu_ps(bo, b);
    _mm256_storeu_ps(co, c);
    _mm256_storeu_ps(dout, d);
}

// node_ratio for eight nodes side by side; y[k] points at the lanes' values
// k - 2 steps from their nodes.
__attribute__((target("avx2"))) void node_ratios_avx2(const float *const (&y)[5], float *first,
                                                      float *mid, float *last) {
    int steep = 0, low = 0, high = 0;
    const __m256 q = ratio_lanes_avx2(_mm256_loadu_ps(y[1]), _mm256_loadu_ps(y[2]),
                                      _mm256_loadu_ps(y[3]), steep);
    if (!steep) {
        _mm256_storeu_ps(first, q);
        _mm256_storeu_ps(mid, q);
        _mm256_storeu_ps(last, q);
        return;
    }
    steep_lanes_avx2(q, low, high);
    const __m256 is_high = _mm256_cmp_ps(q, _mm256_set1_ps(3.0f), _CMP_GE_OQ);
    const __m256 d =
        _mm256_blendv_ps(_mm256_sub_ps(_mm256_loadu_ps(y[4]), _mm256_loadu_ps(y[3])),
                         _mm256_sub_ps(_mm256_loadu_ps(y[1]), _mm256_loadu_ps(y[0])), is_high);
    const __m256 damped = damp_lanes_avx2(q, d, steep, 0),
                 without = damp_lanes_avx2(q, d, 0, steep);
    const __m256 is_low = _mm256_cmp_ps(q, _mm256_set1_ps(1.0f / 3.0f), _CMP_LT_OQ);
    _mm256_storeu_ps(first,
                     _mm256_blendv_ps(_mm256_blendv_ps(q, without, is_high), damped, is_low));
    _mm256_storeu_ps(mid, damped);
    _mm256_storeu_ps(last, _mm256_blendv_ps(_mm256_blendv_ps(q, damped, is_high), without, is_low));
}

// fit_with_ratios for eight windows side by side: y[k] points at their k-th
// values, q[k] at the ratios of their k-th inner nodes.
__attribute__((target("avx2"))) void fit_with_ratios_avx2(const float *const (&y)[5],
                                                          const float *const (&q)[3], float *b,
                                                          float *c, float *d) {
    __m256 yv[5], qv[3], bv, cv, dv;
    for (int k = 0; k < 5; ++k)
        yv[k] = _mm256_loadu_ps(y[k]);
    for (int k = 0; k < 3; ++k)
        qv[k] = _mm256_loadu_ps(q[k]);
    fit_lanes_avx2(yv, qv, bv, cv, dv);
    _mm256_storeu_ps(b, bv);
    _mm256_storeu_ps(c, cv);
    _mm256_storeu_ps(d, dv);
}
#endif

// v + b t + c t^2 + d t^3, summed from the left.
inline float centre_value(float v, float b, float c, float d, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return v + b * t + c * t2 + d * t3;
}

#ifdef VARNOK_X86_HAND_LANES
__attribute__((target("avx2"))) inline __m256 centre_value_avx2(__m256 v, __m256 b, __m256 c,
                                                                __m256 d, __m256 t) {
    const __m256 t2 = _mm256_mul_ps(t, t), t3 = _mm256_mul_ps(t2, t);
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(v, _mm256_mul_ps(b, t)), _mm256_mul_ps(c, t2)),
                         _mm256_mul_ps(d, t3));
}

__attribute__((target("avx2"))) inline void transpose_avx2(__m256 (&r)[L]) {
    __m256 t[L], u[L];
    for (int k = 0; k < L; k += 2) {
        t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    for (int k = 0; k < L; k += 4) {
        u[k] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

// centre_splines::values in lanes: the five column pieces beside a point lie
// side by side in a row and come in one load each; the five row pieces above
// and below it are gathered.
__attribute__((target("avx2"))) void values_avx2(const float *wide, std::size_t ws,
                                                 const float *planes, std::size_t w,
                                                 std::size_t plane, const spline_points &points,
                                                 float *value) {
    const std::size_t n = points.at.size();
    const __m256i five = _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0);
    const __m256 half = _mm256_set1_ps(2.0f);
    for (std::size_t first = 0; first < n; first += L) {
        const int count = int(std::min<std::size_t>(L, n - first));
        alignas(32) int pi[L], pj[L];
        alignas(32) float tx[L], ty[L];
        for (int l = 0; l < L; ++l) { // a short block repeats its last point
            const std::size_t k = first + std::size_t(std::min(l, count - 1));
            pi[l] = points.i[k] + 3, pj[l] = points.j[k] + 3;
            tx[l] = points.tx[k], ty[l] = points.ty[k];
        }
        __m256 rows[L];
        for (int l = 0; l < L; ++l) {
            const float *v = wide + std::size_t(pj[l]) * ws + std::size_t(pi[l] - 2);
            const float *p = planes + std::size_t(pj[l]) * w + std::size_t(pi[l] - 2);
            rows[l] =
                centre_value_avx2(_mm256_maskload_ps(v, five), _mm256_maskload_ps(p, five),
                                  _mm256_maskload_ps(p + plane, five),
                                  _mm256_maskload_ps(p + 2 * plane, five), _mm256_set1_ps(ty[l]));
        }
        transpose_avx2(rows);
        alignas(32) float across[5][L], down[5][L];
        const __m256i i = _mm256_load_si256(reinterpret_cast<const __m256i *>(pi)),
                      j = _mm256_load_si256(reinterpret_cast<const __m256i *>(pj));
        const __m256 x = _mm256_load_ps(tx), y = _mm256_load_ps(ty);
        for (int m = 0; m < 5; ++m) {
            const __m256i r = _mm256_add_epi32(j, _mm256_set1_epi32(m - 2));
            const __m256i at =
                _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(int(w))), i);
            const __m256i atw =
                _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(int(ws))), i);
            _mm256_store_ps(across[m], rows[m]);
            _mm256_store_ps(down[m],
                            centre_value_avx2(_mm256_i32gather_ps(wide, atw, 4),
                                              _mm256_i32gather_ps(planes + 3 * plane, at, 4),
                                              _mm256_i32gather_ps(planes + 4 * plane, at, 4),
                                              _mm256_i32gather_ps(planes + 5 * plane, at, 4), x));
        }
        alignas(32) float ab[L], ac[L], ad[L], db[L], dc[L], dd[L], out[L];
        centre_pieces_avx2(across, ab, ac, ad);
        centre_pieces_avx2(down, db, dc, dd);
        const __m256 one = centre_value_avx2(_mm256_load_ps(across[2]), _mm256_load_ps(ab),
                                             _mm256_load_ps(ac), _mm256_load_ps(ad), x);
        const __m256 two = centre_value_avx2(_mm256_load_ps(down[2]), _mm256_load_ps(db),
                                             _mm256_load_ps(dc), _mm256_load_ps(dd), y);
        _mm256_store_ps(out, _mm256_div_ps(_mm256_add_ps(one, two), half));
        for (int l = 0; l < count; ++l)
            value[points.at[first + std::size_t(l)]] = out[l];
    }
}
#endif

// node_ratio for n nodes side by side.
void node_ratios(const float *const (&y)[5], int n, float *first, float *mid, float *last) {
#ifdef VARNOK_X86_HAND_LANES
    if (n == L && eight_lanes())
        return node_ratios_avx2(y, first, mid, last);
#endif
    for (int l = 0; l < n; ++l) {
        float v[5];
        lane_values(y, l, v);
        node_ratio(v, first + l, mid + l, last + l);
    }
}

// fit_with_ratios for n windows side by side.
void fits_with_ratios(const float *const (&y)[5], const float *const (&q)[3], int n, float *b,
                      float *c, float *d) {
#ifdef VARNOK_X86_HAND_LANES
    if (n == L && eight_lanes())
        return fit_with_ratios_avx2(y, q, b, c, d);
#endif
    for (int l = 0; l < n; ++l) {
        float v[5];
        lane_values(y, l, v);
        fit_with_ratios(v, {q[0][l], q[1][l], q[2][l]}, b[l], c[l], d[l]);
    }
}

// Calls fit(k, count) over first .. last in blocks of eight; a short last
// block ends at the last one (overlapping fits give the same values), and a
// run too short for a block takes one at a time.
template <class Fit> void blocks(int first, int last, Fit &&fit) {
    if (last - first + 1 < L) {
        for (int k = first; k <= last; ++k)
            fit(k, 1);
        return;
    }
    for (int k = first; k <= last; k += L)
        fit(std::min(k, last - L + 1), L);
}

// Rows of the widened image whose pieces one pass of the row workers fits.
constexpr int band_rows = 16;

} // namespace

void centre_pieces(const float (&y)[5][L], float (&b)[L], float (&c)[L], float (&d)[L]) {
#ifdef VARNOK_X86_HAND_LANES
    if (eight_lanes())
        return centre_pieces_avx2(y, b, c, d);
#endif
    for (int l = 0; l < L; ++l)
        centre_piece_plain(y, l, b[l], c[l], d[l]);
}

centre_splines::centre_splines(const float_store &wide, int nx, int ny)
    : _wide(&wide), _w(std::size_t(nx) + 6), _plane(_w * (std::size_t(ny) + 6)),
      _buffer(6 * _plane * sizeof(float)), _planes(static_cast<float *>(_buffer.data())) {
    const int w = int(_w), h = ny + 6;
    // Each node's chord ratio is read by the three windows around it: it is
    // found once per node, into per-worker rows of ratios.
    std::vector<std::vector<float>> scratch(static_cast<std::size_t>(row_workers()));
    for_rows((h + band_rows - 1) / band_rows, std::int64_t(w) * 200 * band_rows,
             [&](int worker, int band) {
                 const int r0 = band * band_rows, r1 = std::min(h, r0 + band_rows);
                 // Down the columns: windows centred on rows -1 .. ny - 1 of the
                 // image, their inner nodes one row either side.
                 const int c0 = std::max(r0, 2), c1 = std::min(r1 - 1, ny + 2);
                 const std::size_t nodes = c1 >= c0 ? std::size_t(c1 - c0 + 3) : 0;
                 std::vector<float> &s = scratch[std::size_t(worker)];
                 s.resize(3 * (nodes + 1) * _w); // and one row's across
                 float *first = s.data(), *mid = first + nodes * _w, *last = mid + nodes * _w;
                 for (std::size_t k = 0; k < nodes; ++k) {
                     const int p = c0 - 1 + int(k);
                     blocks(0, w - 1, [&](int i, int n) {
                         // Row p - 2 gives the chord before node 1, which no window reads.
                         const float *y[5];
                         for (int m = 0; m < 5; ++m)
                             y[m] = wide.row(std::max(p - 2 + m, 0)) + i;
                         const std::size_t at = k * _w + std::size_t(i);
                         node_ratios(y, n, first + at, mid + at, last + at);
                     });
                 }
                 for (int c = c0; c <= c1; ++c)
                     blocks(0, w - 1, [&](int i, int n) {
                         const float *y[5];
                         for (int m = 0; m < 5; ++m)
                             y[m] = wide.row(c - 2 + m) + i;
                         const std::size_t at = std::size_t(c - c0) * _w + std::size_t(i);
                         const float *q[3] = {first + at, mid + at + _w, last + at + 2 * _w};
                         float *b = _planes + std::size_t(c) * _w + std::size_t(i);
                         fits_with_ratios(y, q, n, b, b + _plane, b + 2 * _plane);
                     });
                 // Across the rows: windows centred on columns -1 .. nx - 1.
                 float *rf = last + nodes * _w, *rm = rf + _w, *rl = rm + _w;
                 for (int row = r0; row < r1; ++row) {
                     const float *p = wide.row(row);
                     // Node 1 has no chord before it inside the row; no window
                     // reads that one.
                     const float one[5] = {p[0], p[0], p[1], p[2], p[3]};
                     node_ratio(one, rf + 1, rm + 1, rl + 1);
                     blocks(2, nx + 3, [&](int i, int n) {
                         const float *y[5];
                         for (int m = 0; m < 5; ++m)
                             y[m] = p + i - 2 + m;
                         node_ratios(y, n, rf + i, rm + i, rl + i);
                     });
                     blocks(2, nx + 2, [&](int c, int n) {
                         const float *y[5];
                         for (int m = 0; m < 5; ++m)
                             y[m] = p + c - 2 + m;
                         const float *q[3] = {rf + c - 1, rm + c, rl + c + 1};
                         float *b = _planes + 3 * _plane + std::size_t(row) * _w + std::size_t(c);
                         fits_with_ratios(y, q, n, b, b + _plane, b + 2 * _plane);
                     });
                 }
             },
             [](int) {});
}

void centre_splines::values(const spline_points &points, float *value) const {
#ifdef VARNOK_X86_HAND_LANES
    // Gathers take 32-bit offsets.
    const std::size_t ws = std::size_t(_wide->stride[1]);
    if (eight_lanes() && _plane <= std::size_t(INT32_MAX) &&
        ws * std::size_t(_wide->size[1]) <= std::size_t(INT32_MAX))
        return values_avx2(_wide->data, ws, _planes, _w, _plane, points, value);
#endif
    const std::size_t n = points.at.size();
    for (std::size_t first = 0; first < n; first += L) {
        const int count = int(std::min<std::size_t>(L, n - first));
        float across[5][L] = {}, down[5][L] = {}, tx[L] = {}, ty[L] = {};
        for (int l = 0; l < count; ++l) {
            const std::size_t k = first + std::size_t(l);
            const int i = points.i[k] + 3, j = points.j[k] + 3;
            tx[l] = points.tx[k], ty[l] = points.ty[k];
            for (int m = 0; m < 5; ++m) {
                const int c = i - 2 + m, r = j - 2 + m;
                across[m][l] =
                    centre_value(wide(c, j), piece(0, c, j), piece(1, c, j), piece(2, c, j), ty[l]);
                down[m][l] =
                    centre_value(wide(i, r), piece(3, i, r), piece(4, i, r), piece(5, i, r), tx[l]);
            }
        }
        float ab[L], ac[L], ad[L], db[L], dc[L], dd[L];
        centre_pieces(across, ab, ac, ad);
        centre_pieces(down, db, dc, dd);
        for (int l = 0; l < count; ++l) {
            const float one = centre_value(across[2][l], ab[l], ac[l], ad[l], tx[l]);
            const float two = centre_value(down[2][l], db[l], dc[l], dd[l], ty[l]);
            value[points.at[first + std::size_t(l)]] = (one + two) / 2.0f;
        }
    }
}

} // namespace algo::detail
