/*
 * Compiles the kernels of lane_kernels_body.h once per lane width and picks one set at run time.
 * Each namespace supplies the vector types, the lane count and the few operations the shared body
 * needs; the body turns them into a kernels table. The 8 and 16 lane versions are compiled for
 * AVX2 and AVX-512F, so they may run only after widest_supported has found those features. The 4
 * lane version is the fallback on every processor.
 */
#include "lane_kernels.h"

#include "selection_network.h"

#include <utility>

// The wide copies are made with gcc's target pragmas; clang (the sanitizer
// build) keeps the portable lanes.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#include <immintrin.h>
#define VARNOK_X86_LANES 1
#endif

namespace algo::detail {
namespace {

int width_limit = 16;

namespace w4 {
using V = float __attribute__((vector_size(16)));
using IV = int __attribute__((vector_size(16)));
constexpr int L = 4;
#ifdef VARNOK_X86_LANES
inline V vmin(V a, V b) {
    // When the operands are zeros of either sign, or one is NaN, minps and maxps return the second
    // one. The result then depends on operand order, which is why a checked select reports such
    // lanes to its caller.
    return (V)_mm_min_ps((__m128)a, (__m128)b);
}
inline V vmax(V a, V b) {
    return (V)_mm_max_ps((__m128)a, (__m128)b);
}
inline int unordered(V a) {
    return _mm_movemask_ps(_mm_cmpunord_ps((__m128)a, (__m128)a));
}
inline int zeros(V a) {
    return _mm_movemask_ps(_mm_cmpeq_ps((__m128)a, _mm_setzero_ps()));
}
#else
inline V vmin(V a, V b) {
    return b < a ? b : a;
}
inline V vmax(V a, V b) {
    return a < b ? b : a;
}
inline int bits(IV m) {
    int r = 0;
    // Packs the lane mask as movemask does: lanes 0 and 2 set give binary 101, or 5.
    for (int j = 0; j < L; ++j)
        r |= (m[j] != 0) << j;
    return r;
}
inline int unordered(V a) {
    return bits(a != a);
}
inline int zeros(V a) {
    return bits(a == 0);
}
#endif
#include "lane_kernels_body.h"
} // namespace w4

#ifdef VARNOK_X86_LANES
#pragma GCC push_options
#pragma GCC target("avx2")
namespace w8 {
using V = float __attribute__((vector_size(32)));
using IV = int __attribute__((vector_size(32)));
constexpr int L = 8;
inline V vmin(V a, V b) {
    return (V)_mm256_min_ps((__m256)a, (__m256)b);
}
inline V vmax(V a, V b) {
    return (V)_mm256_max_ps((__m256)a, (__m256)b);
}
inline int unordered(V a) {
    return _mm256_movemask_ps(_mm256_cmp_ps((__m256)a, (__m256)a, _CMP_UNORD_Q));
}
inline int zeros(V a) {
    return _mm256_movemask_ps(_mm256_cmp_ps((__m256)a, _mm256_setzero_ps(), _CMP_EQ_OQ));
}
#include "lane_kernels_body.h"
} // namespace w8
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace w16 {
using V = float __attribute__((vector_size(64)));
using IV = int __attribute__((vector_size(64)));
constexpr int L = 16;
// The masked forms with every lane set; the plain ones draw a warning from
// their undefined pass-through operand.
inline V vmin(V a, V b) {
    return (V)_mm512_mask_min_ps((__m512)a, 0xffff, (__m512)a, (__m512)b);
}
inline V vmax(V a, V b) {
    return (V)_mm512_mask_max_ps((__m512)a, 0xffff, (__m512)a, (__m512)b);
}
inline int unordered(V a) {
    return _mm512_cmp_ps_mask((__m512)a, (__m512)a, _CMP_UNORD_Q);
}
inline int zeros(V a) {
    return _mm512_cmp_ps_mask((__m512)a, _mm512_setzero_ps(), _CMP_EQ_OQ);
}
#include "lane_kernels_body.h"
} // namespace w16
#pragma GCC pop_options
#endif

int widest_supported() {
#ifdef VARNOK_X86_LANES
    __builtin_cpu_init();
    // Tested from the widest down, because a processor with AVX-512F also has AVX2.
    if (__builtin_cpu_supports("avx512f"))
        return 16;
    if (__builtin_cpu_supports("avx2"))
        return 8;
#endif
    return 4;
}

} // namespace

// The processor is examined once, but the cap is applied on each call, so a later limit_lane_width
// still takes effect. With AVX2 as the widest feature, a cap of 16 gives 8 lanes and a cap of 4
// gives 4.
const lane_kernels &lane_kernels_for_this_processor() {
    static const int widest = widest_supported();
    const int width = widest < width_limit ? widest : width_limit;
#ifdef VARNOK_X86_LANES
    if (width >= 16)
        return w16::kernels;
    if (width >= 8)
        return w8::kernels;
#endif
    return w4::kernels;
}

void limit_lane_width(int widest) {
    width_limit = widest;
}

int lane_width_cap() {
    return width_limit;
}

} // namespace algo::detail
