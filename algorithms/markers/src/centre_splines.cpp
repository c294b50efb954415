#include "centre_splines.h"

#include "algorithms/core/cubic_spline.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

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

// The powers in lanes also need fused multiply-adds.
bool fused_lanes() {
    static const bool fma = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("fma"));
    }();
    return fma && eight_lanes();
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
// ratios at its three inner nodes. T is float or a vector of floats, whose
// lanes run the same operations in the same order (the divisions by the
// step, and its square, are left out: dividing a value by 1 gives it back).
template <class T>
__attribute__((always_inline)) inline void fit_with_ratios(const T (&y)[5], const T (&q)[3], T &b,
                                                           T &c, T &d) {
    T e = T{} - 0.5f, r = 1.5f * (y[1] - y[0]), es[4], rs[4];
    es[0] = e, rs[0] = r;
    for (int j = 1; j <= 3; ++j) {
        const T dL = y[j] - y[j - 1], dR = y[j + 1] - y[j];
        e = -1.0f / ((e + 2.0f) * q[j - 1] + 2.0f);
        r = (q[j - 1] * r - 3.0f * (q[j - 1] * dL + dR)) * e;
        es[j] = e, rs[j] = r;
    }
    const T m4 = (3.0f * (y[4] - y[3]) - rs[3]) / (es[3] + 2.0f);
    const T m3 = es[3] * m4 + rs[3], m2 = es[2] * m3 + rs[2];
    const T D = y[3] - y[2];
    b = m2;
    c = 3.0f * D - 2.0f * m2 - m3;
    d = m2 + m3 - 2.0f * D;
}

#ifdef VARNOK_X86_HAND_LANES
__attribute__((target("avx2"))) inline void
fit_lanes_avx2(const __m256 (&y)[5], const __m256 (&q)[3], __m256 &bo, __m256 &co, __m256 &dout) {
    fit_with_ratios(y, q, bo, co, dout);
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

__attribute__((target("avx2,fma"))) inline __m256d c(double v) {
    return _mm256_set1_pd(v);
}
__attribute__((target("avx2,fma"))) inline __m256d fma(__m256d x, __m256d y, __m256d z) {
    return _mm256_fmadd_pd(x, y, z);
}

// q^e in four lanes of double for q > 0, to within about 2^-37 (relative)
// where |e ln q| <= 8, and t = e ln q: ln q = k ln 2 + 2 atanh(s) with
// s = (m - 1) / (m + 1), m in [sqrt(1/2), sqrt(2)) (|s| < 0.172, the series
// cut after s^13), then e^t = 2^n e^r with |r| <= ln(2) / 2 (cut after r^10),
// both polynomials in powers of their variable's square to keep the chains
// short.
__attribute__((target("avx2,fma"))) inline __m256d pow_pd_avx2(__m256d q, __m256d e, __m256d &t) {
    const __m256d one = c(1.0), two52 = c(0x1p52);
    const __m256d ln2_hi = c(0x1.62e42fee00000p-1), ln2_lo = c(0x1.a39ef35793c76p-33);
    const __m256i bits = _mm256_castpd_si256(q);
    __m256d m = _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffLL)),
                        _mm256_castpd_si256(one)));
    // The biased exponent as a double: its bits below those of 2^52.
    __m256d k = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52),
                                                                  _mm256_castpd_si256(two52))),
                              c(0x1p52 + 1023));
    const __m256d above = _mm256_cmp_pd(m, c(0x1.6a09e667f3bcdp0), _CMP_GT_OQ);
    m = _mm256_blendv_pd(m, _mm256_mul_pd(m, c(0.5)), above);
    k = _mm256_add_pd(k, _mm256_and_pd(above, one));
    const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, one), _mm256_add_pd(m, one));
    const __m256d z = _mm256_mul_pd(s, s), z2 = _mm256_mul_pd(z, z), z4 = _mm256_mul_pd(z2, z2);
    const __m256d p = fma(fma(c(1.0 / 13), z, c(1.0 / 11)), z4,
                          fma(fma(c(1.0 / 9), z, c(1.0 / 7)), z2, fma(c(1.0 / 5), z, c(1.0 / 3))));
    const __m256d s2 = _mm256_add_pd(s, s);
    const __m256d lnm = fma(_mm256_mul_pd(s2, z), p, s2);
    t = _mm256_mul_pd(e, fma(k, ln2_hi, fma(k, ln2_lo, lnm)));
    const __m256d n = _mm256_round_pd(_mm256_mul_pd(t, c(0x1.71547652b82fep0)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_fnmadd_pd(n, ln2_lo, _mm256_fnmadd_pd(n, ln2_hi, t));
    const __m256d r2 = _mm256_mul_pd(r, r), r4 = _mm256_mul_pd(r2, r2), r8 = _mm256_mul_pd(r4, r4);
    const __m256d low = fma(fma(c(1.0 / 6), r, c(1.0 / 2)), r2, fma(r, one, one));
    const __m256d mid =
        fma(fma(c(1.0 / 5040), r, c(1.0 / 720)), r2, fma(c(1.0 / 120), r, c(1.0 / 24)));
    const __m256d high = fma(c(1.0 / 3628800), r2, fma(c(1.0 / 362880), r, c(1.0 / 40320)));
    const __m256d x = fma(high, r8, fma(mid, r4, low));
    // 2^n from n + 1023 in the exponent's bits (|n| <= 12 where it is used).
    const __m256i scale =
        _mm256_slli_epi64(_mm256_castpd_si256(_mm256_add_pd(n, c(0x1p52 + 1023))), 52);
    return _mm256_mul_pd(x, _mm256_castsi256_pd(scale));
}

// The library's pow(q, e) in four lanes; `settled` gets the lanes whose value
// stands, the others need the library's pow itself. The library's float pow
// rounds a double within about (1.83 |e log2 q| + 0.85) 2^-33 of the true
// value (relative); where the double above lies farther than
// (2^23 + 2^24 |e ln q|) of its last places (about 9 times that bound, and
// far more than its own error) from a halfway point between floats, both
// round to the same float. Lanes with q not positive and finite, or
// |e ln q| > 8, are not settled.
__attribute__((target("avx2,fma"))) inline __m128 pows_avx2(__m128 q, __m128 e, int &settled) {
    const __m256d qd = _mm256_cvtps_pd(q), ed = _mm256_cvtps_pd(e);
    __m256d t;
    const __m256d g = pow_pd_avx2(qd, ed, t);
    const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), t);
    const __m256d two52 = _mm256_set1_pd(0x1p52);
    const __m256d low = _mm256_castsi256_pd(_mm256_or_si256(
        _mm256_and_si256(_mm256_castpd_si256(g), _mm256_set1_epi64x((std::int64_t(1) << 29) - 1)),
        _mm256_castpd_si256(two52)));
    const __m256d off = _mm256_andnot_pd(
        _mm256_set1_pd(-0.0), _mm256_sub_pd(low, _mm256_set1_pd(0x1p52 + double(square_halfway))));
    const __m256d margin =
        _mm256_add_pd(_mm256_set1_pd(0x1p23), _mm256_mul_pd(size, _mm256_set1_pd(0x1p24)));
    const __m256d ok = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(qd, _mm256_setzero_pd(), _CMP_GT_OQ),
                      _mm256_cmp_pd(qd, _mm256_set1_pd(double(std::numeric_limits<float>::max())),
                                    _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(size, _mm256_set1_pd(8.0), _CMP_LE_OQ),
                      _mm256_cmp_pd(off, margin, _CMP_GT_OQ)));
    settled = _mm256_movemask_pd(ok);
    return _mm256_cvtpd_ps(g);
}

// library_pows over whole blocks of four, each lane's value stored as it
// comes and the few unsettled ones redone by the library's pow; returns how
// many it did.
__attribute__((target("avx2,fma"))) int library_pows_avx2(const float *q, const float *e, int n,
                                                          float *out) {
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        int settled = 0;
        _mm_storeu_ps(out + k, pows_avx2(_mm_loadu_ps(q + k), _mm_loadu_ps(e + k), settled));
        for (int m = ~settled & 15; m; m &= m - 1) {
            const int l = k + __builtin_ctz(unsigned(m));
            out[l] = std::pow(q[l], e[l]);
        }
    }
    return k;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// The C library's float pow as this machine's libm takes it for a positive
// normal base q and |e log2 q| < 126, step by step in lanes of double: log2 q
// = k + log2 c + log1p(z / c - 1) / ln 2 with q = 2^k z, c from a table of 16
// subintervals of z (their 1 / c and log2 c) and a quintic in z / c - 1; then
// 2^(e log2 q) = 2^(i / 32) 2^r with i from a table of 32 and a cubic in r.
// The same tables, polynomials, fused multiply-adds and roundings, so the
// same bits; whether it is so is checked against the library's pow before
// the lanes are used (library_pows).
namespace libm_pow {
alignas(64) constexpr double inverse_c[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010b0p+0, 0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8ea0p+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1.0000000000000p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aa0p-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1};
alignas(64) constexpr double log2_c[16] = {-0x1.efec65b963019p-2, -0x1.b0b6832d4fca4p-2,
                                           -0x1.7418b0a1fb77bp-2, -0x1.39de91a6dcf7bp-2,
                                           -0x1.01d9bf3f2b631p-2, -0x1.97c1d1b3b7af0p-3,
                                           -0x1.2f9e393af3c9fp-3, -0x1.960cbbf788d5cp-4,
                                           -0x1.a6f9db6475fcep-5, 0x0.0p+0,
                                           0x1.338ca9f24f53dp-4,  0x1.476a9543891bap-3,
                                           0x1.e840b4ac4e4d2p-3,  0x1.40645f0c6651cp-2,
                                           0x1.88e9c2c1b9ff8p-2,  0x1.ce0a44eb17bccp-2};
constexpr double log_poly[5] = {0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp+0};
// The bits of 2^(i / 32) rounded to the nearest double, less i << 47.
alignas(64) constexpr std::uint64_t exp2_bits[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
constexpr double exp_poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};
constexpr double shift = 0x1.8p47; // rounds e log2 q to a multiple of 1 / 32
constexpr std::uint32_t centre_offset = 0x3f330000;
} // namespace libm_pow

__attribute__((target("avx512f"))) inline __m512d c8(double v) {
    return _mm512_set1_pd(v);
}
__attribute__((target("avx512f"))) inline __m512d fma8(__m512d x, __m512d y, __m512d z) {
    return _mm512_fmadd_pd(x, y, z);
}

__attribute__((target("avx512f"))) inline __m512i table_index(__m512i small, int half) {
    return _mm512_cvtepu32_epi64(half ? _mm512_extracti64x4_epi64(small, 1)
                                      : _mm512_castsi512_si256(small));
}

__attribute__((target("avx512f"))) inline __m512d half_to_double(__m512 v, int half) {
    return _mm512_cvtps_pd(half ? _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1))
                                : _mm512_castps512_ps256(v));
}

// The library's pow(q, e) in sixteen lanes; `settled` gets the lanes of the
// domain above with an exponent neither zero nor infinite nor NaN, the
// others need the library's pow itself.
__attribute__((target("avx512f"))) inline __m512 pows_avx512(__m512 q, __m512 e,
                                                             __mmask16 &settled) {
    using namespace libm_pow;
    const __m512i ix = _mm512_castps_si512(q), iy = _mm512_castps_si512(e);
    const __m512i one_bits = _mm512_set1_epi32(1);
    settled = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(ix, _mm512_set1_epi32(0x00800000)),
                                      _mm512_set1_epi32(0x7f800000 - 0x00800000)) &
              _mm512_cmplt_epu32_mask(_mm512_sub_epi32(_mm512_add_epi32(iy, iy), one_bits),
                                      _mm512_set1_epi32(int(2u * 0x7f800000u - 1u)));
    const __m512i tmp = _mm512_sub_epi32(ix, _mm512_set1_epi32(int(centre_offset)));
    const __m512i sub = _mm512_and_si512(_mm512_srli_epi32(tmp, 19), _mm512_set1_epi32(15));
    const __m512i top = _mm512_and_si512(tmp, _mm512_set1_epi32(int(0xff800000u)));
    const __m512 z16 = _mm512_castsi512_ps(_mm512_sub_epi32(ix, top));
    const __m512i k16 = _mm512_srai_epi32(top, 23);
    const __m512d inv_lo = _mm512_load_pd(inverse_c), inv_hi = _mm512_load_pd(inverse_c + 8);
    const __m512d log_lo = _mm512_load_pd(log2_c), log_hi = _mm512_load_pd(log2_c + 8);
    const __m512d one = c8(1.0), shifter = c8(shift);
    const __m512i range =
        _mm512_set1_epi64(std::int64_t(std::bit_cast<std::uint64_t>(126.0) >> 47));
    __m256 part[2];
    for (int h = 0; h < 2; ++h) {
        const __m512i i = table_index(sub, h);
        const __m512d invc = _mm512_permutex2var_pd(inv_lo, i, inv_hi);
        const __m512d logc = _mm512_permutex2var_pd(log_lo, i, log_hi);
        const __m512d z = half_to_double(z16, h);
        const __m512d k =
            _mm512_cvtepi32_pd(h ? _mm512_extracti64x4_epi64(k16, 1) : _mm512_castsi512_si256(k16));
        const __m512d r = _mm512_fmsub_pd(z, invc, one);
        const __m512d y0 = _mm512_add_pd(logc, k);
        const __m512d r2 = _mm512_mul_pd(r, r);
        __m512d y = fma8(c8(log_poly[0]), r, c8(log_poly[1]));
        const __m512d p = fma8(c8(log_poly[2]), r, c8(log_poly[3]));
        const __m512d r4 = _mm512_mul_pd(r2, r2);
        __m512d s = fma8(c8(log_poly[4]), r, y0);
        s = fma8(p, r2, s);
        y = fma8(y, r4, s);
        const __m512d t = _mm512_mul_pd(half_to_double(e, h), y);
        // |t| >= 126 as the library tells it, from the top bits.
        const __mmask8 large =
            _mm512_cmpge_epu64_mask(_mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(t), 47),
                                                     _mm512_set1_epi64(0xffff)),
                                    range);
        settled &= __mmask16(~(unsigned(large) << (8 * h)));
        const __m512d kd = _mm512_add_pd(t, shifter);
        const __m512i ki = _mm512_castpd_si512(kd);
        const __m512d rr = _mm512_sub_pd(t, _mm512_sub_pd(kd, shifter));
        const __m512i low = _mm512_permutex2var_epi64(_mm512_load_si512(exp2_bits), ki,
                                                      _mm512_load_si512(exp2_bits + 8));
        const __m512i high = _mm512_permutex2var_epi64(_mm512_load_si512(exp2_bits + 16), ki,
                                                       _mm512_load_si512(exp2_bits + 24));
        const __m512i bits =
            _mm512_mask_blend_epi64(_mm512_test_epi64_mask(ki, _mm512_set1_epi64(16)), low, high);
        const __m512d scale =
            _mm512_castsi512_pd(_mm512_add_epi64(bits, _mm512_slli_epi64(ki, 47)));
        const __m512d zz = fma8(c8(exp_poly[0]), rr, c8(exp_poly[1]));
        const __m512d rr2 = _mm512_mul_pd(rr, rr);
        __m512d w = fma8(c8(exp_poly[2]), rr, one);
        w = fma8(zz, rr2, w);
        part[h] = _mm512_cvtpd_ps(_mm512_mul_pd(w, scale));
    }
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(part[0])),
                                               _mm256_castps_pd(part[1]), 1));
}

// library_pows over whole blocks of sixteen in lanes of AVX-512. The offsets
// of the unsettled lanes are packed into a list and redone after: a branch on
// each block's lanes, taken at random, would keep the blocks from overlapping.
__attribute__((target("avx512f"))) int library_pows_avx512(const float *q, const float *e, int n,
                                                           float *out) {
    thread_local std::vector<int> redo;
    if (redo.size() < std::size_t(n) + 16)
        redo.resize(std::size_t(n) + 16);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int k = 0, left = 0;
    for (; k + 16 <= n; k += 16) {
        __mmask16 settled = 0;
        _mm512_storeu_ps(out + k,
                         pows_avx512(_mm512_loadu_ps(q + k), _mm512_loadu_ps(e + k), settled));
        const __mmask16 missed = __mmask16(~unsigned(settled));
        _mm512_storeu_si512(
            redo.data() + left,
            _mm512_maskz_compress_epi32(missed, _mm512_add_epi32(_mm512_set1_epi32(k), lanes)));
        left += __builtin_popcount(unsigned(missed));
    }
    for (int r = 0; r < left; ++r) {
        const int l = redo[std::size_t(r)];
        out[l] = std::pow(q[l], e[l]);
    }
    return k;
}

// Whether pows_avx512 gives the library's pow here: bases over 2^-30 .. 2^30
// and exponents in [0, 2] or 2, from a fixed seed. A library that computes
// its pow otherwise, to the usual 2^-33 or so, rounds some of these otherwise
// (about one in a few hundred lies that near a halfway point between floats).
__attribute__((target("avx512f"))) bool pows_avx512_agree() {
    std::mt19937 rng(20261221);
    std::uniform_real_distribution<float> exponent(-30, 30), unit(0, 2);
    alignas(64) float q[16], e[16], got[16];
    for (int block = 0; block < 2048; ++block) {
        for (int l = 0; l < 16; ++l) {
            q[l] = std::exp2(exponent(rng));
            e[l] = l % 4 == 0 ? 2.0f : unit(rng);
        }
        __mmask16 settled = 0;
        _mm512_store_ps(got, pows_avx512(_mm512_load_ps(q), _mm512_load_ps(e), settled));
        for (int l = 0; l < 16; ++l) {
            const float want = std::pow(q[l], e[l]);
            if ((settled >> l & 1) && std::memcmp(&want, &got[l], sizeof want))
                return false;
        }
    }
    return true;
}
#pragma GCC diagnostic pop

// Powers of chord ratios put off until a whole row's are known, so that the
// lanes that take them are full: each with the ratio it replaces.
struct pow_requests {
    std::vector<float> q, e, value;
    std::vector<float *> to;
    std::size_t n = 0;

    // Room for `most` requests, none made yet.
    void start(std::size_t most) {
        if (q.size() < most)
            q.resize(most), e.resize(most), value.resize(most), to.resize(most);
        n = 0;
    }
    void add(float base, float exponent, float *at) {
        q[n] = base, e[n] = exponent, to[n] = at;
        ++n;
    }
    // The library's powers, each over the ratio it replaces.
    void take() {
        library_pows(q.data(), e.data(), int(n), value.data());
        for (std::size_t k = 0; k < n; ++k)
            *to[k] = value[k];
    }
};

// q damped lane by lane into out: the lanes of `chord` by the neighbour chord
// d (or, with `later`, q there and the power put off into it), the lanes of
// `none` as without one.
__attribute__((target("avx2"), always_inline)) inline void
damp_lanes_avx2(__m256 q, __m256 d, int chord, int none, float (&out)[L],
                pow_requests *later = nullptr) {
    alignas(32) float qs[L];
    _mm256_store_ps(qs, q);
    _mm256_storeu_ps(out, q);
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
        alignas(32) float es[L];
        _mm256_store_ps(es,
                        _mm256_div_ps(_mm256_set1_ps(2.0f),
                                      _mm256_add_ps(_mm256_mul_ps(d, d), _mm256_set1_ps(1.0f))));
        for (int m = chord; m; m &= m - 1) {
            const int l = __builtin_ctz(unsigned(m));
            if (later)
                later->add(qs[l], es[l], &out[l]);
            else
                out[l] = std::pow(qs[l], es[l]);
        }
    }
}

// damp_lanes_avx2 returning the lanes.
__attribute__((target("avx2"))) inline __m256 damped_lanes_avx2(__m256 q, __m256 d, int chord,
                                                                int none) {
    alignas(32) float out[L];
    damp_lanes_avx2(q, d, chord, none, out);
    return _mm256_load_ps(out);
}

// The lanes below 1/3 and at or beyond 3.
__attribute__((target("avx2"))) inline void steep_lanes_avx2(__m256 q, int &low, int &high) {
    low = _mm256_movemask_ps(_mm256_cmp_ps(q, _mm256_set1_ps(1.0f / 3.0f), _CMP_LT_OQ));
    high = _mm256_movemask_ps(_mm256_cmp_ps(q, _mm256_set1_ps(3.0f), _CMP_GE_OQ));
}

// The damped chord ratios at the three inner nodes of eight lanes of five
// values each, into q; with `later` the powers are put off into it.
__attribute__((target("avx2"))) inline void ratios_avx2(const __m256 (&y)[5], float (&q)[3][L],
                                                        pow_requests *later) {
    for (int j = 1; j <= 3; ++j) {
        int steep = 0, low = 0, high = 0;
        const __m256 r = ratio_lanes_avx2(y[j - 1], y[j], y[j + 1], steep);
        if (!steep) {
            _mm256_storeu_ps(q[j - 1], r);
            continue;
        }
        // The first inner node has no chord before it, the last none after.
        steep_lanes_avx2(r, low, high);
        if (j == 1)
            damp_lanes_avx2(r, _mm256_sub_ps(y[3], y[2]), low, high, q[0], later);
        else if (j == 2)
            damp_lanes_avx2(r,
                            _mm256_blendv_ps(_mm256_sub_ps(y[4], y[3]), _mm256_sub_ps(y[1], y[0]),
                                             _mm256_cmp_ps(r, _mm256_set1_ps(3.0f), _CMP_GE_OQ)),
                            steep, 0, q[1], later);
        else
            damp_lanes_avx2(r, _mm256_sub_ps(y[2], y[1]), high, low, q[2], later);
    }
}

// fit_lanes_avx2 from values and ratios in memory.
__attribute__((target("avx2"))) inline void
fit_stored_avx2(const float (&yv)[5][L], const float (&qv)[3][L], __m256 &b, __m256 &c, __m256 &d) {
    __m256 y[5], q[3];
    for (int k = 0; k < 5; ++k)
        y[k] = _mm256_loadu_ps(yv[k]);
    for (int k = 0; k < 3; ++k)
        q[k] = _mm256_loadu_ps(qv[k]);
    fit_lanes_avx2(y, q, b, c, d);
}

// spline_coefficients' middle piece for eight lanes of five values each.
__attribute__((target("avx2"))) void centre_pieces_avx2(const float (&yv)[5][L], float (&bo)[L],
                                                        float (&co)[L], float (&dout)[L]) {
    __m256 y[5], b, c, d;
    for (int k = 0; k < 5; ++k)
        y[k] = _mm256_loadu_ps(yv[k]);
    float q[3][L];
    ratios_avx2(y, q, nullptr);
    fit_stored_avx2(yv, q, b, c, d);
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
    const __m256 damped = damped_lanes_avx2(q, d, steep, 0),
                 without = damped_lanes_avx2(q, d, 0, steep);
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

// p[rel] lane by lane for rel in 0 .. 15 (0 .. 7 unless `two`); `beyond`
// marks the lanes past 7.
__attribute__((target("avx2"))) inline __m256 pick_avx2(const float *p, __m256i rel, __m256 beyond,
                                                        bool two) {
    const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), rel);
    if (!two)
        return low;
    return _mm256_blendv_ps(low, _mm256_permutevar8x32_ps(_mm256_loadu_ps(p + 8), rel), beyond);
}

// One block of eight points of centre_splines::values in lanes: the values
// its two splines go through, their fractions and their chord ratios.
struct lane_block {
    float across[5][L], down[5][L], x[L], y[L];
    float qa[3][L], qd[3][L];
};

// centre_splines::values in lanes: the five column pieces beside a point lie
// side by side in a row and come in one load each; the five row pieces above
// and below it are gathered. The row's chord ratios are found first, then the
// powers that damp them, taken together in full lanes, then the fits.
__attribute__((target("avx2"))) void values_avx2(const float *wide, std::size_t ws,
                                                 const float *planes, std::size_t w,
                                                 std::size_t plane, const spline_points &points,
                                                 float *value) {
    const std::size_t n = points.size();
    thread_local std::vector<lane_block> row_blocks;
    thread_local pow_requests later;
    row_blocks.resize((n + L - 1) / L);
    later.start(row_blocks.size() * 2 * 3 * L); // at most every lane of every node
    const __m256i five = _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0);
    for (std::size_t first = 0, b = 0; first < n; first += L, ++b) {
        lane_block &blk = row_blocks[b];
        const int count = int(std::min<std::size_t>(L, n - first));
        alignas(32) int pi[L], pj[L];
        for (int l = 0; l < L; ++l) { // a short block repeats its last point
            const std::size_t k = first + std::size_t(std::min(l, count - 1));
            pi[l] = points.i[k] + 3, pj[l] = points.j[k] + 3;
            blk.x[l] = points.tx[k], blk.y[l] = points.ty[k];
        }
        const __m256i i = _mm256_load_si256(reinterpret_cast<const __m256i *>(pi)),
                      j = _mm256_load_si256(reinterpret_cast<const __m256i *>(pj));
        const __m256 x = _mm256_loadu_ps(blk.x);
        __m256 across[5], down[5];
        // Eight points in one row of source pixels within 16 columns of the
        // first (near-identity maps give mostly these): every piece they read
        // comes from one or two plain loads, picked out lane by lane.
        const __m256i rel = _mm256_sub_epi32(i, _mm256_set1_epi32(pi[0]));
        const bool one_row = count == L && std::size_t(pi[0]) + 18 <= w &&
                             _mm256_movemask_epi8(_mm256_and_si256(
                                 _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(16), rel),
                                                  _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(-1))),
                                 _mm256_cmpeq_epi32(j, _mm256_set1_epi32(pj[0])))) == -1;
        if (one_row) {
            const __m256 beyond =
                _mm256_castsi256_ps(_mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7)));
            const bool two = _mm256_movemask_ps(beyond) != 0;
            const __m256 y = _mm256_loadu_ps(blk.y);
            const float *v = wide + std::size_t(pj[0]) * ws + std::size_t(pi[0] - 2);
            const float *p = planes + std::size_t(pj[0]) * w + std::size_t(pi[0] - 2);
            for (int m = 0; m < 5; ++m)
                across[m] = centre_value_avx2(pick_avx2(v + m, rel, beyond, two),
                                              pick_avx2(p + m, rel, beyond, two),
                                              pick_avx2(p + plane + m, rel, beyond, two),
                                              pick_avx2(p + 2 * plane + m, rel, beyond, two), y);
            for (int m = 0; m < 5; ++m) {
                const std::size_t r = std::size_t(pj[0] + m - 2);
                const float *vd = wide + r * ws + std::size_t(pi[0]);
                const float *pd = planes + 3 * plane + r * w + std::size_t(pi[0]);
                down[m] = centre_value_avx2(pick_avx2(vd, rel, beyond, two),
                                            pick_avx2(pd, rel, beyond, two),
                                            pick_avx2(pd + plane, rel, beyond, two),
                                            pick_avx2(pd + 2 * plane, rel, beyond, two), x);
            }
        } else {
            __m256 rows[L];
            for (int l = 0; l < L; ++l) {
                const float *v = wide + std::size_t(pj[l]) * ws + std::size_t(pi[l] - 2);
                const float *p = planes + std::size_t(pj[l]) * w + std::size_t(pi[l] - 2);
                rows[l] = centre_value_avx2(
                    _mm256_maskload_ps(v, five), _mm256_maskload_ps(p, five),
                    _mm256_maskload_ps(p + plane, five), _mm256_maskload_ps(p + 2 * plane, five),
                    _mm256_set1_ps(blk.y[l]));
            }
            transpose_avx2(rows);
            for (int m = 0; m < 5; ++m) {
                across[m] = rows[m];
                const __m256i r = _mm256_add_epi32(j, _mm256_set1_epi32(m - 2));
                const __m256i at =
                    _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(int(w))), i);
                const __m256i atw =
                    _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(int(ws))), i);
                down[m] = centre_value_avx2(_mm256_i32gather_ps(wide, atw, 4),
                                            _mm256_i32gather_ps(planes + 3 * plane, at, 4),
                                            _mm256_i32gather_ps(planes + 4 * plane, at, 4),
                                            _mm256_i32gather_ps(planes + 5 * plane, at, 4), x);
            }
        }
        for (int m = 0; m < 5; ++m) {
            _mm256_storeu_ps(blk.across[m], across[m]);
            _mm256_storeu_ps(blk.down[m], down[m]);
        }
        ratios_avx2(across, blk.qa, &later);
        ratios_avx2(down, blk.qd, &later);
    }
    later.take();
    const __m256 half = _mm256_set1_ps(2.0f);
    for (std::size_t first = 0, b = 0; first < n; first += L, ++b) {
        const lane_block &blk = row_blocks[b];
        const int count = int(std::min<std::size_t>(L, n - first));
        __m256 ab, ac, ad, db, dc, dd;
        fit_stored_avx2(blk.across, blk.qa, ab, ac, ad);
        fit_stored_avx2(blk.down, blk.qd, db, dc, dd);
        const __m256 x = _mm256_loadu_ps(blk.x), y = _mm256_loadu_ps(blk.y);
        const __m256 one = centre_value_avx2(_mm256_loadu_ps(blk.across[2]), ab, ac, ad, x);
        const __m256 two = centre_value_avx2(_mm256_loadu_ps(blk.down[2]), db, dc, dd, y);
        alignas(32) float out[L];
        _mm256_store_ps(out, _mm256_div_ps(_mm256_add_ps(one, two), half));
        for (int l = 0; l < count; ++l)
            value[points.at[first + std::size_t(l)]] = out[l];
    }
}
#endif

#ifdef VARNOK_X86_HAND_LANES
// Sixteen lanes of AVX-512 where the processor has them and no test caps the
// width. Each lane makes the same operations in the same order as a lane of
// values_avx2, so both give the same bits; here the steep lanes' bookkeeping
// goes through mask registers (compressed out, expanded back) without a
// branch per lane.
constexpr int W = 16;

// gcc 12's intrinsics start several results from an undefined vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

bool sixteen_lanes() {
    return cpu_has_avx512() && lane_width_cap() >= 16;
}

__attribute__((target("avx512f"))) inline __m512 centre_value_avx512(__m512 v, __m512 b, __m512 c,
                                                                     __m512 d, __m512 t) {
    const __m512 t2 = _mm512_mul_ps(t, t), t3 = _mm512_mul_ps(t2, t);
    return _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(v, _mm512_mul_ps(b, t)), _mm512_mul_ps(c, t2)),
                         _mm512_mul_ps(d, t3));
}

__attribute__((target("avx512f"))) inline void
fit_lanes_avx512(const __m512 (&y)[5], const __m512 (&q)[3], __m512 &bo, __m512 &co, __m512 &dout) {
    fit_with_ratios(y, q, bo, co, dout);
}

// squares_avx2 over eight lanes of double: the lanes whose square stands.
__attribute__((target("avx512f"))) inline __mmask8 exact_squares_avx512(__m512d g) {
    const __m512i off = _mm512_sub_epi64(
        _mm512_and_si512(_mm512_castpd_si512(g), _mm512_set1_epi64((std::int64_t(1) << 29) - 1)),
        _mm512_set1_epi64(square_halfway));
    const __mmask8 away = _mm512_cmpgt_epi64_mask(off, _mm512_set1_epi64(square_margin)) |
                          _mm512_cmpgt_epi64_mask(_mm512_set1_epi64(-square_margin), off);
    const __mmask8 normal =
        _mm512_cmp_pd_mask(g, _mm512_set1_pd(0x1p-126), _CMP_GE_OQ) &
        _mm512_cmp_pd_mask(g, _mm512_set1_pd(double(std::numeric_limits<float>::max())),
                           _CMP_LE_OQ);
    return away & normal;
}

// q with the lanes of `none` replaced by library_square(q).
__attribute__((target("avx512f"))) inline __m512 squared_lanes_avx512(__m512 q, __mmask16 none) {
    const __m256 qlo = _mm512_castps512_ps256(q),
                 qhi = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(q), 1));
    const __m512d lo = _mm512_cvtps_pd(qlo), hi = _mm512_cvtps_pd(qhi);
    const __m512d glo = _mm512_mul_pd(lo, lo), ghi = _mm512_mul_pd(hi, hi);
    const __mmask16 exact =
        __mmask16(exact_squares_avx512(glo) | unsigned(exact_squares_avx512(ghi)) << 8);
    const __m512 sq = _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(glo))),
                           _mm256_castps_pd(_mm512_cvtpd_ps(ghi)), 1));
    __m512 out = _mm512_mask_blend_ps(none, q, sq);
    if (const unsigned rest = unsigned(none) & ~unsigned(exact)) {
        alignas(64) float v[W], base[W];
        _mm512_store_ps(v, out);
        _mm512_store_ps(base, q);
        for (unsigned m = rest; m; m &= m - 1) {
            const int l = __builtin_ctz(m);
            v[l] = std::pow(base[l], missing_chord_exponent());
        }
        out = _mm512_load_ps(v);
    }
    return out;
}

// The damping powers of a row, compressed out of the lanes that want one.
struct wide_requests {
    std::vector<float> q, e, value;
    std::size_t n = 0;

    void start(std::size_t most) {
        if (q.size() < most)
            q.resize(most), e.resize(most), value.resize(most);
        n = 0;
    }
    __attribute__((target("avx512f"))) void add(__m512 base, __m512 exponent, __mmask16 lanes) {
        _mm512_mask_compressstoreu_ps(q.data() + n, lanes, base);
        _mm512_mask_compressstoreu_ps(e.data() + n, lanes, exponent);
        n += std::size_t(__builtin_popcount(unsigned(lanes)));
    }
    void take() { library_pows(q.data(), e.data(), int(n), value.data()); }
};

// One block of sixteen points: the values its two splines go through, their
// fractions, their chord ratios (squared where a chord is missing) and the
// lanes whose ratio a power replaces.
struct wide_block {
    float y[2][5][W], t[2][W], q[2][3][W];
    __mmask16 chord[2][3];
};

// ratios_avx2 in sixteen lanes, the powers of the lanes in `valid` put off.
__attribute__((target("avx512f"))) inline void ratios_avx512(const __m512 (&y)[5], __mmask16 valid,
                                                             float (&q)[3][W],
                                                             __mmask16 (&chord)[3],
                                                             wide_requests &later) {
    const __m512 one = _mm512_set1_ps(1.0f);
    for (int j = 1; j <= 3; ++j) {
        const __m512 dL = _mm512_sub_ps(y[j], y[j - 1]), dR = _mm512_sub_ps(y[j + 1], y[j]);
        __m512 r = _mm512_sqrt_ps(_mm512_div_ps(_mm512_add_ps(_mm512_mul_ps(dR, dR), one),
                                                _mm512_add_ps(_mm512_mul_ps(dL, dL), one)));
        const __mmask16 low = _mm512_cmp_ps_mask(r, _mm512_set1_ps(1.0f / 3.0f), _CMP_LT_OQ),
                        high = _mm512_cmp_ps_mask(r, _mm512_set1_ps(3.0f), _CMP_GE_OQ);
        // The first inner node has no chord before it, the last none after.
        __mmask16 powered;
        __m512 d;
        if (j == 1) {
            powered = low, d = _mm512_sub_ps(y[3], y[2]);
            r = squared_lanes_avx512(r, high);
        } else if (j == 2) {
            powered = low | high;
            d = _mm512_mask_blend_ps(high, _mm512_sub_ps(y[4], y[3]), _mm512_sub_ps(y[1], y[0]));
        } else {
            powered = high, d = _mm512_sub_ps(y[2], y[1]);
            r = squared_lanes_avx512(r, low);
        }
        powered &= valid;
        _mm512_storeu_ps(q[j - 1], r);
        chord[j - 1] = powered;
        const __m512 e =
            _mm512_div_ps(_mm512_set1_ps(2.0f), _mm512_add_ps(_mm512_mul_ps(d, d), one));
        later.add(r, e, powered);
    }
}

// The first n lanes.
inline __mmask16 first_lanes(std::ptrdiff_t n) {
    return n >= W ? __mmask16(0xffff) : n <= 0 ? __mmask16(0) : __mmask16((1u << n) - 1);
}

// p[rel] lane by lane for rel in 0 .. 31, reading no further than p[avail - 1]
// (nor past p[15] unless `two`).
__attribute__((target("avx512f"))) inline __m512 pick_avx512(const float *p, __m512i rel,
                                                             std::ptrdiff_t avail, bool two) {
    const __m512 low = _mm512_maskz_loadu_ps(first_lanes(avail), p);
    const __m512 high =
        two ? _mm512_maskz_loadu_ps(first_lanes(avail - W), p + W) : _mm512_setzero_ps();
    return _mm512_permutex2var_ps(low, rel, high);
}

// Points ahead of the block being valued whose lines are asked for.
constexpr std::size_t fetch_ahead = 4 * W;

// gcc 12 drops the prefetch builtin here at -O3; the instruction itself stays.
inline void fetch_line(const float *p) {
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char *>(p)));
}

// Asks for the lines a block starting at point k will read (from its first
// point): its row of column pieces and the five rows of row pieces. A map's
// row of points climbs or falls through the source rows, so each row's run
// is too short for the hardware to see coming.
__attribute__((target("avx512f"))) inline void
fetch_block(const float *wide, std::size_t ws, const float *planes, std::size_t w,
            std::size_t plane, const spline_points &points, std::size_t k) {
    const std::size_t i = std::size_t(points.i[k] + 3), j = std::size_t(points.j[k] + 3);
    const float *p = planes + j * w + i - 2;
    for (int s = 0; s < 3; ++s)
        fetch_line(p + std::size_t(s) * plane);
    for (std::size_t r = j - 2; r <= j + 2; ++r) {
        fetch_line(wide + r * ws + i);
        const float *d = planes + 3 * plane + r * w + i;
        for (int s = 0; s < 3; ++s)
            fetch_line(d + std::size_t(s) * plane);
    }
}

// values_avx2 in sixteen lanes. Blocks whose points lie in up to three
// neighbouring source rows within 32 columns read their pieces with plain
// loads and a per-lane pick, row by row; others gather them.
__attribute__((target("avx512f"))) void
values_part_avx512(const float *wide, std::size_t ws, const float *planes, std::size_t w,
                   std::size_t plane, const spline_points &points, std::size_t begin,
                   std::size_t end, float *value) {
    thread_local std::vector<wide_block> row_blocks;
    thread_local wide_requests later;
    row_blocks.resize((end - begin + W - 1) / W);
    later.start(row_blocks.size() * 2 * 3 * W);
    const std::ptrdiff_t row_end = std::ptrdiff_t(w);
    for (std::size_t first = begin, b = 0; first < end; first += W, ++b) {
        if (first + fetch_ahead < points.size())
            fetch_block(wide, ws, planes, w, plane, points, first + fetch_ahead);
        wide_block &blk = row_blocks[b];
        const int count = int(std::min<std::size_t>(W, end - first));
        const __mmask16 valid = first_lanes(count);
        // A short block repeats its last point.
        const std::size_t last = first + std::size_t(count - 1);
        const __m512i three = _mm512_set1_epi32(3);
        const __m512i i = _mm512_add_epi32(
            _mm512_mask_loadu_epi32(_mm512_set1_epi32(points.i[last]), valid, &points.i[first]),
            three);
        const __m512i j = _mm512_add_epi32(
            _mm512_mask_loadu_epi32(_mm512_set1_epi32(points.j[last]), valid, &points.j[first]),
            three);
        const __m512 x =
            _mm512_mask_loadu_ps(_mm512_set1_ps(points.tx[last]), valid, &points.tx[first]);
        const __m512 y =
            _mm512_mask_loadu_ps(_mm512_set1_ps(points.ty[last]), valid, &points.ty[first]);
        __m512 across[5], down[5];
        const int i0 = _mm512_reduce_min_epi32(i), i1 = _mm512_reduce_max_epi32(i);
        const int j0 = _mm512_reduce_min_epi32(j), j1 = _mm512_reduce_max_epi32(j);
        if (i1 - i0 < 2 * W && j1 - j0 <= 2) {
            const __m512i rel = _mm512_sub_epi32(i, _mm512_set1_epi32(i0));
            const bool two = i1 - i0 >= W;
            for (int r = j0; r <= j1; ++r) {
                const __mmask16 in = _mm512_cmpeq_epi32_mask(j, _mm512_set1_epi32(r));
                if (!in)
                    continue;
                const float *v = wide + std::size_t(r) * ws + std::size_t(i0 - 2);
                const float *p = planes + std::size_t(r) * w + std::size_t(i0 - 2);
                for (int m = 0; m < 5; ++m) {
                    const std::ptrdiff_t avail = row_end - (i0 - 2 + m);
                    const __m512 a = centre_value_avx512(
                        pick_avx512(v + m, rel, avail, two), pick_avx512(p + m, rel, avail, two),
                        pick_avx512(p + plane + m, rel, avail, two),
                        pick_avx512(p + 2 * plane + m, rel, avail, two), y);
                    across[m] = r == j0 ? a : _mm512_mask_mov_ps(across[m], in, a);
                }
                for (int m = 0; m < 5; ++m) {
                    const std::size_t rr = std::size_t(r + m - 2);
                    const float *vd = wide + rr * ws + std::size_t(i0);
                    const float *pd = planes + 3 * plane + rr * w + std::size_t(i0);
                    const std::ptrdiff_t avail = row_end - i0;
                    const __m512 d = centre_value_avx512(
                        pick_avx512(vd, rel, avail, two), pick_avx512(pd, rel, avail, two),
                        pick_avx512(pd + plane, rel, avail, two),
                        pick_avx512(pd + 2 * plane, rel, avail, two), x);
                    down[m] = r == j0 ? d : _mm512_mask_mov_ps(down[m], in, d);
                }
            }
        } else {
            const __m512i wi = _mm512_set1_epi32(int(w)), wsi = _mm512_set1_epi32(int(ws));
            for (int m = 0; m < 5; ++m) {
                const __m512i c = _mm512_add_epi32(i, _mm512_set1_epi32(m - 2));
                const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(j, wi), c);
                const __m512i atw = _mm512_add_epi32(_mm512_mullo_epi32(j, wsi), c);
                across[m] = centre_value_avx512(_mm512_i32gather_ps(atw, wide, 4),
                                                _mm512_i32gather_ps(at, planes, 4),
                                                _mm512_i32gather_ps(at, planes + plane, 4),
                                                _mm512_i32gather_ps(at, planes + 2 * plane, 4), y);
                const __m512i r = _mm512_add_epi32(j, _mm512_set1_epi32(m - 2));
                const __m512i dt = _mm512_add_epi32(_mm512_mullo_epi32(r, wi), i);
                const __m512i dtw = _mm512_add_epi32(_mm512_mullo_epi32(r, wsi), i);
                down[m] = centre_value_avx512(_mm512_i32gather_ps(dtw, wide, 4),
                                              _mm512_i32gather_ps(dt, planes + 3 * plane, 4),
                                              _mm512_i32gather_ps(dt, planes + 4 * plane, 4),
                                              _mm512_i32gather_ps(dt, planes + 5 * plane, 4), x);
            }
        }
        for (int m = 0; m < 5; ++m) {
            _mm512_storeu_ps(blk.y[0][m], across[m]);
            _mm512_storeu_ps(blk.y[1][m], down[m]);
        }
        _mm512_storeu_ps(blk.t[0], x);
        _mm512_storeu_ps(blk.t[1], y);
        ratios_avx512(across, valid, blk.q[0], blk.chord[0], later);
        ratios_avx512(down, valid, blk.q[1], blk.chord[1], later);
    }
    later.take();
    const float *power = later.value.data();
    for (std::size_t first = begin, b = 0; first < end; first += W, ++b) {
        const wide_block &blk = row_blocks[b];
        const int count = int(std::min<std::size_t>(W, end - first));
        __m512 v[2];
        for (int s = 0; s < 2; ++s) {
            __m512 yv[5], q[3], bv, cv, dv;
            for (int k = 0; k < 5; ++k)
                yv[k] = _mm512_loadu_ps(blk.y[s][k]);
            for (int k = 0; k < 3; ++k) {
                const __mmask16 c = blk.chord[s][k];
                q[k] = _mm512_mask_expandloadu_ps(_mm512_loadu_ps(blk.q[s][k]), c, power);
                power += __builtin_popcount(unsigned(c));
            }
            fit_lanes_avx512(yv, q, bv, cv, dv);
            v[s] = centre_value_avx512(yv[2], bv, cv, dv, _mm512_loadu_ps(blk.t[s]));
        }
        alignas(64) float out[W];
        _mm512_store_ps(out, _mm512_div_ps(_mm512_add_ps(v[0], v[1]), _mm512_set1_ps(2.0f)));
        for (int l = 0; l < count; ++l)
            value[points.at[first + std::size_t(l)]] = out[l];
    }
}
// values_part_avx512 over the row in parts whose blocks stay in the nearest
// cache between the passes; a part's powers still fill the lanes.
__attribute__((target("avx512f"))) void values_avx512(const float *wide, std::size_t ws,
                                                      const float *planes, std::size_t w,
                                                      std::size_t plane,
                                                      const spline_points &points, float *value) {
    constexpr std::size_t part = 16 * W;
    for (std::size_t begin = 0; begin < points.size(); begin += part)
        values_part_avx512(wide, ws, planes, w, plane, points, begin,
                           std::min(points.size(), begin + part), value);
}
#pragma GCC diagnostic pop
#endif

// The damping powers of node ratios put off until a band's (or a row's)
// nodes are all known, so that full lanes take them: each with the offset of
// its node, complemented where the ratio was low (the window before it takes
// the power too; else the window after).
struct node_powers {
    std::vector<float> q, e, value;
    std::vector<int> at;
    std::size_t n = 0;

    void start(std::size_t most) {
        if (q.size() < most)
            q.resize(most), e.resize(most), value.resize(most), at.resize(most);
        n = 0;
    }
    // The powers into mid and into first or last.
    void finish(float *first, float *mid, float *last) {
        library_pows(q.data(), e.data(), int(n), value.data());
        // Low and high ratios alternate at random: a pick, not a branch.
        float *const sides[2] = {last, first};
        for (std::size_t k = 0; k < n; ++k) {
            const int a = at[k], low = a >> 31, node = a ^ low;
            const float v = value[k];
            sides[low & 1][node] = v;
            mid[node] = v;
        }
    }
};

#ifdef VARNOK_X86_HAND_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// node_ratios_avx2 for sixteen nodes side by side at offset `at`, the powers
// put off into `later`.
__attribute__((target("avx512f"))) void node_ratios_avx512(const float *const (&y)[5], float *first,
                                                           float *mid, float *last, int at,
                                                           node_powers &later) {
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 ym = _mm512_loadu_ps(y[1]), y0 = _mm512_loadu_ps(y[2]), yp = _mm512_loadu_ps(y[3]);
    const __m512 dL = _mm512_sub_ps(y0, ym), dR = _mm512_sub_ps(yp, y0);
    const __m512 q = _mm512_sqrt_ps(_mm512_div_ps(_mm512_add_ps(_mm512_mul_ps(dR, dR), one),
                                                  _mm512_add_ps(_mm512_mul_ps(dL, dL), one)));
    const __mmask16 low = _mm512_cmp_ps_mask(q, _mm512_set1_ps(1.0f / 3.0f), _CMP_LT_OQ),
                    high = _mm512_cmp_ps_mask(q, _mm512_set1_ps(3.0f), _CMP_GE_OQ),
                    steep = low | high;
    _mm512_storeu_ps(mid, q);
    if (!steep) {
        _mm512_storeu_ps(first, q);
        _mm512_storeu_ps(last, q);
        return;
    }
    const __m512 without = squared_lanes_avx512(q, steep);
    _mm512_storeu_ps(first, _mm512_mask_blend_ps(high, q, without));
    _mm512_storeu_ps(last, _mm512_mask_blend_ps(low, q, without));
    const __m512 d =
        _mm512_mask_blend_ps(high, _mm512_sub_ps(_mm512_loadu_ps(y[4]), _mm512_loadu_ps(y[3])),
                             _mm512_sub_ps(_mm512_loadu_ps(y[1]), _mm512_loadu_ps(y[0])));
    const __m512 e = _mm512_div_ps(_mm512_set1_ps(2.0f), _mm512_add_ps(_mm512_mul_ps(d, d), one));
    const __m512i node =
        _mm512_add_epi32(_mm512_set1_epi32(at),
                         _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i coded = _mm512_mask_xor_epi32(node, low, node, _mm512_set1_epi32(-1));
    const std::size_t n = later.n;
    _mm512_mask_compressstoreu_ps(later.q.data() + n, steep, q);
    _mm512_mask_compressstoreu_ps(later.e.data() + n, steep, e);
    _mm512_mask_compressstoreu_epi32(later.at.data() + n, steep, coded);
    later.n = n + std::size_t(__builtin_popcount(unsigned(steep)));
}
#pragma GCC diagnostic pop
#endif

#ifdef VARNOK_X86_HAND_LANES
// fit_with_ratios_avx2 for sixteen windows side by side.
__attribute__((target("avx512f"))) void fit_with_ratios_avx512(const float *const (&y)[5],
                                                               const float *const (&q)[3], float *b,
                                                               float *c, float *d) {
    __m512 yv[5], qv[3], bv, cv, dv;
    for (int k = 0; k < 5; ++k)
        yv[k] = _mm512_loadu_ps(y[k]);
    for (int k = 0; k < 3; ++k)
        qv[k] = _mm512_loadu_ps(q[k]);
    fit_lanes_avx512(yv, qv, bv, cv, dv);
    _mm512_storeu_ps(b, bv);
    _mm512_storeu_ps(c, cv);
    _mm512_storeu_ps(d, dv);
}
#endif

// Node powers are put off where sixteen lanes take the node ratios.
bool put_off_node_powers() {
#ifdef VARNOK_X86_HAND_LANES
    return sixteen_lanes();
#else
    return false;
#endif
}

// node_ratio for n nodes side by side.
// With `later`, blocks of sixteen put their powers off into it (offset `at`).
void node_ratios(const float *const (&y)[5], int n, float *first, float *mid, float *last,
                 node_powers *later = nullptr, int at = 0) {
#ifdef VARNOK_X86_HAND_LANES
    if (later && n == W && sixteen_lanes())
        return node_ratios_avx512(y, first, mid, last, at, *later);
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
    if (n == W && sixteen_lanes())
        return fit_with_ratios_avx512(y, q, b, c, d);
    if (n == L && eight_lanes())
        return fit_with_ratios_avx2(y, q, b, c, d);
#endif
    for (int l = 0; l < n; ++l) {
        float v[5];
        lane_values(y, l, v);
        fit_with_ratios(v, {q[0][l], q[1][l], q[2][l]}, b[l], c[l], d[l]);
    }
}

// Calls fit(k, count) over first .. last in blocks of `width` (eight unless
// given); a short last block ends at the last one (overlapping fits give the
// same values), and a run too short for a block takes one at a time.
template <class Fit> void blocks(int first, int last, Fit &&fit, int width = L) {
    if (last - first + 1 < width) {
        for (int k = first; k <= last; ++k)
            fit(k, 1);
        return;
    }
    for (int k = first; k <= last; k += width)
        fit(std::min(k, last - width + 1), width);
}

// What has become of a band's pieces.
constexpr int band_open = 0, band_fitting = 1, band_fitted = 2;

} // namespace

bool library_pows_in_sixteen_lanes() {
#ifdef VARNOK_X86_HAND_LANES
    static const bool agree = cpu_has_avx512() && pows_avx512_agree();
    return agree;
#else
    return false;
#endif
}

void library_pows(const float *q, const float *e, int n, float *out) {
    int k = 0;
#ifdef VARNOK_X86_HAND_LANES
    if (lane_width_cap() >= 16 && library_pows_in_sixteen_lanes())
        k = library_pows_avx512(q, e, n, out);
    if (fused_lanes())
        k += library_pows_avx2(q + k, e + k, n - k, out + k);
#endif
    for (; k < n; ++k)
        out[k] = std::pow(q[k], e[k]);
}

void centre_pieces(const float (&y)[5][L], float (&b)[L], float (&c)[L], float (&d)[L]) {
#ifdef VARNOK_X86_HAND_LANES
    if (eight_lanes())
        return centre_pieces_avx2(y, b, c, d);
#endif
    for (int l = 0; l < L; ++l)
        centre_piece_plain(y, l, b[l], c[l], d[l]);
}

// A worker's rows of node ratios and its put-off powers. Each node's chord
// ratio is read by the three windows around it: it is found once per node.
struct centre_splines::band_scratch {
    std::vector<float> ratios;
    node_powers powers;
    bool put_off = put_off_node_powers();
};

centre_splines::~centre_splines() = default;

centre_splines::centre_splines(const float_store &wide, int nx, int ny)
    : _wide(&wide), _nx(nx), _ny(ny), _w(std::size_t(nx) + 6), _plane(_w * (std::size_t(ny) + 6)),
      _buffer(6 * _plane * sizeof(float)), _planes(static_cast<float *>(_buffer.data())),
      _bands((ny + 6 + band_rows - 1) / band_rows),
      _state(std::make_unique<std::atomic<int>[]>(std::size_t(_bands))),
      _scratch(std::size_t(row_workers())) {
    for (int band = 0; band < _bands; ++band)
        _state[std::size_t(band)].store(band_open, std::memory_order_relaxed);
}

bool centre_splines::take_band(int band, band_scratch &scratch) {
    std::atomic<int> &state = _state[std::size_t(band)];
    int open = band_open;
    if (state.load(std::memory_order_acquire) != band_open ||
        !state.compare_exchange_strong(open, band_fitting, std::memory_order_acquire))
        return false;
    try {
        fit_band(band, scratch);
    } catch (...) {
        // Open again, so that a worker waiting for it fits it (or fails too).
        state.store(band_open, std::memory_order_release);
        state.notify_all();
        throw;
    }
    state.store(band_fitted, std::memory_order_release);
    state.notify_all();
    return true;
}

void centre_splines::ready(const spline_points &points, int worker) {
    if (points.size() == 0)
        return;
    const auto [lo, hi] =
        std::minmax_element(points.j.begin(), points.j.begin() + std::ptrdiff_t(points.size()));
    // A point at row j reads the pieces of rows j + 1 .. j + 5 of the planes.
    const int h = _ny + 6;
    const int first = std::clamp(*lo + 1, 0, h - 1) / band_rows,
              last = std::clamp(*hi + 5, 0, h - 1) / band_rows;
    band_scratch &scratch = _scratch[std::size_t(worker)];
    for (int band = first; band <= last; ++band)
        take_band(band, scratch);
    // The rows that come next read the bands beyond these (on either side,
    // as the map runs up or down the image): a worker that would wait fits
    // one of those first.
    const int ahead = 2 * int(_scratch.size());
    int next = 1;
    for (int band = first; band <= last; ++band) {
        std::atomic<int> &state = _state[std::size_t(band)];
        for (int s; (s = state.load(std::memory_order_acquire)) != band_fitted;) {
            if (s == band_open) {
                take_band(band, scratch);
                continue;
            }
            bool helped = false;
            for (; !helped && next <= ahead; ++next)
                helped = (last + next < _bands && take_band(last + next, scratch)) ||
                         (first - next >= 0 && take_band(first - next, scratch));
            if (!helped)
                state.wait(band_fitting, std::memory_order_acquire);
        }
    }
}

void centre_splines::fit_band(int band, band_scratch &scratch) {
    const float_store &wide = *_wide;
    const int nx = _nx, ny = _ny, w = int(_w), h = ny + 6;
    const int width = scratch.put_off ? 16 : L;
    const int r0 = band * band_rows, r1 = std::min(h, r0 + band_rows);
    // Down the columns: windows centred on rows -1 .. ny - 1 of the
    // image, their inner nodes one row either side.
    const int c0 = std::max(r0, 2), c1 = std::min(r1 - 1, ny + 2);
    const std::size_t nodes = c1 >= c0 ? std::size_t(c1 - c0 + 3) : 0;
    std::vector<float> &s = scratch.ratios;
    s.resize(3 * (nodes + 1) * _w); // and one row's across
    float *first = s.data(), *mid = first + nodes * _w, *last = mid + nodes * _w;
    node_powers *later = scratch.put_off ? &scratch.powers : nullptr;
    if (later) // overlapping blocks may ask twice
        later->start(nodes * (_w + std::size_t(width)));
    for (std::size_t k = 0; k < nodes; ++k) {
        const int p = c0 - 1 + int(k);
        blocks(
            0, w - 1,
            [&](int i, int n) {
                // Row p - 2 gives the chord before node 1, which no window reads.
                const float *y[5];
                for (int m = 0; m < 5; ++m)
                    y[m] = wide.row(std::max(p - 2 + m, 0)) + i;
                const std::size_t at = k * _w + std::size_t(i);
                node_ratios(y, n, first + at, mid + at, last + at, later, int(at));
            },
            width);
    }
    if (later)
        later->finish(first, mid, last);
    for (int c = c0; c <= c1; ++c)
        blocks(
            0, w - 1,
            [&](int i, int n) {
                const float *y[5];
                for (int m = 0; m < 5; ++m)
                    y[m] = wide.row(c - 2 + m) + i;
                const std::size_t at = std::size_t(c - c0) * _w + std::size_t(i);
                const float *q[3] = {first + at, mid + at + _w, last + at + 2 * _w};
                float *b = _planes + std::size_t(c) * _w + std::size_t(i);
                fits_with_ratios(y, q, n, b, b + _plane, b + 2 * _plane);
            },
            width);
    // Across the rows: windows centred on columns -1 .. nx - 1.
    float *rf = last + nodes * _w, *rm = rf + _w, *rl = rm + _w;
    for (int row = r0; row < r1; ++row) {
        const float *p = wide.row(row);
        // Node 1 has no chord before it inside the row; no window
        // reads that one.
        const float one[5] = {p[0], p[0], p[1], p[2], p[3]};
        node_ratio(one, rf + 1, rm + 1, rl + 1);
        if (later)
            later->start(_w + std::size_t(width));
        blocks(
            2, nx + 3,
            [&](int i, int n) {
                const float *y[5];
                for (int m = 0; m < 5; ++m)
                    y[m] = p + i - 2 + m;
                node_ratios(y, n, rf + i, rm + i, rl + i, later, i);
            },
            width);
        if (later)
            later->finish(rf, rm, rl);
        blocks(
            2, nx + 2,
            [&](int c, int n) {
                const float *y[5];
                for (int m = 0; m < 5; ++m)
                    y[m] = p + c - 2 + m;
                const float *q[3] = {rf + c - 1, rm + c, rl + c + 1};
                float *b = _planes + 3 * _plane + std::size_t(row) * _w + std::size_t(c);
                fits_with_ratios(y, q, n, b, b + _plane, b + 2 * _plane);
            },
            width);
    }
}

void centre_splines::values(const spline_points &points, float *value) const {
#ifdef VARNOK_X86_HAND_LANES
    // Gathers take 32-bit offsets.
    const std::size_t ws = std::size_t(_wide->stride[1]);
    if (_plane <= std::size_t(INT32_MAX) &&
        ws * std::size_t(_wide->size[1]) <= std::size_t(INT32_MAX)) {
        if (sixteen_lanes())
            return values_avx512(_wide->data, ws, _planes, _w, _plane, points, value);
        if (eight_lanes())
            return values_avx2(_wide->data, ws, _planes, _w, _plane, points, value);
    }
#endif
    const std::size_t n = points.size();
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
