#include "weight_lanes.h"

#include "float_math.h"
#include "lane_kernels.h"

#include <utility>

// The wide copies are made with gcc's target pragmas; clang (the sanitizer
// build) keeps the portable lanes.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#include <immintrin.h>
#define VARNOK_X86_LANES 1
#endif

namespace algo::detail {
namespace {

namespace w4 {
using V = float __attribute__((vector_size(16)));
using IV = int __attribute__((vector_size(16)));
using SV = signed char __attribute__((vector_size(4)));
using HV = float __attribute__((vector_size(8)));
using DV = double __attribute__((vector_size(16)));
using DI = long long __attribute__((vector_size(16)));
constexpr int L = 4;
#ifdef VARNOK_X86_LANES
// movemask reads the sign bit of each lane, so m must hold comparison results, 0 or -1; a plain 1
// would count as unset here but as set in the portable form.
inline int mask_bits(IV m) {
    return _mm_movemask_ps((__m128)m);
}
inline DV dmin(DV a, DV b) {
    return (DV)_mm_min_pd((__m128d)a, (__m128d)b);
}
inline DV dmax(DV a, DV b) {
    return (DV)_mm_max_pd((__m128d)a, (__m128d)b);
}
#else
inline int mask_bits(IV m) {
    int r = 0;
    for (int j = 0; j < L; ++j)
        r |= (m[j] != 0) << j;
    return r;
}
// For a NaN this gives a, while the x86 form gives b. The kernels do not depend on it, because
// exp_lanes redoes lanes with x != x through exp_float.
inline DV dmin(DV a, DV b) {
    return b < a ? b : a;
}
inline DV dmax(DV a, DV b) {
    return a < b ? b : a;
}
#endif
// The product and the sum may round separately here, but once in the wider sets. The difference is
// far smaller than the 2^-34 margin exp_half tests, so the final floats agree.
inline DV fmad(DV a, DV b, DV c) {
    return a * b + c;
}
inline DV to_double(HV x) {
    return __builtin_convertvector(x, DV);
}
inline HV to_float(DV x) {
    return __builtin_convertvector(x, HV);
}
#include "weight_lanes_body.h"
} // namespace w4

#ifdef VARNOK_X86_LANES
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace w8 {
using V = float __attribute__((vector_size(32)));
using IV = int __attribute__((vector_size(32)));
using SV = signed char __attribute__((vector_size(8)));
using HV = float __attribute__((vector_size(16)));
using DV = double __attribute__((vector_size(32)));
using DI = long long __attribute__((vector_size(32)));
constexpr int L = 8;
inline int mask_bits(IV m) {
    return _mm256_movemask_ps((__m256)m);
}
inline DV dmin(DV a, DV b) {
    return (DV)_mm256_min_pd((__m256d)a, (__m256d)b);
}
inline DV dmax(DV a, DV b) {
    return (DV)_mm256_max_pd((__m256d)a, (__m256d)b);
}
inline DV fmad(DV a, DV b, DV c) {
    return (DV)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c);
}
inline DV to_double(HV x) {
    return (DV)_mm256_cvtps_pd((__m128)x);
}
inline HV to_float(DV x) {
    return (HV)_mm256_cvtpd_ps((__m256d)x);
}
#include "weight_lanes_body.h"
} // namespace w8
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace w16 {
using V = float __attribute__((vector_size(64)));
using IV = int __attribute__((vector_size(64)));
using SV = signed char __attribute__((vector_size(16)));
using HV = float __attribute__((vector_size(32)));
using DV = double __attribute__((vector_size(64)));
using DI = long long __attribute__((vector_size(64)));
constexpr int L = 16;
inline int mask_bits(IV m) {
    return _mm512_test_epi32_mask((__m512i)m, (__m512i)m);
}
// The masked forms with every lane set; the plain ones draw a warning from
// their undefined pass-through operand.
inline DV dmin(DV a, DV b) {
    // 0xff sets one bit for each of the eight doubles in a vector.
    return (DV)_mm512_mask_min_pd((__m512d)a, 0xff, (__m512d)a, (__m512d)b);
}
inline DV dmax(DV a, DV b) {
    return (DV)_mm512_mask_max_pd((__m512d)a, 0xff, (__m512d)a, (__m512d)b);
}
inline DV fmad(DV a, DV b, DV c) {
    return (DV)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)c);
}
inline DV to_double(HV x) {
    return (DV)_mm512_maskz_cvtps_pd(0xff, (__m256)x);
}
inline HV to_float(DV x) {
    return (HV)_mm512_maskz_cvtpd_ps(0xff, (__m512d)x);
}
#include "weight_lanes_body.h"
} // namespace w16
#pragma GCC pop_options
#endif

} // namespace

const weight_lanes &weight_lanes_for_this_processor() {
#ifdef VARNOK_X86_LANES
    // The wider lanes fuse their multiply-adds (the exponential's own steps).
    static const bool fused = __builtin_cpu_supports("fma");
    const int width = lane_kernels_for_this_processor().lanes;
    // AVX-512F has its own fused multiply-add, so the fma flag matters only for w8. A width of 8
    // without it falls through to the 4-lane set.
    if (width >= 16)
        return w16::kernels;
    if (width >= 8 && fused)
        return w8::kernels;
#endif
    return w4::kernels;
}

} // namespace algo::detail
