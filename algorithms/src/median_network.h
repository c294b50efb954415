#pragma once
// The middle value of a window, four pixels at a time, by a comparator network.
//
// Min and max are exact, so on values without NaN the network leaves at
// position (m + 1) / 2 the same value as any sort; only the sign of a zero may
// differ. Blocks holding a NaN, and lanes whose result is a zero, are left to
// the caller's plain path, which then gives the heap sort's own answer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <emmintrin.h>

namespace algo::detail {

struct comparator {
    std::uint8_t lo, hi;
};

struct network {
    std::array<comparator, 512> c{};
    int count = 0;
};

// Odd-even merge sort on the next power of two, the comparators that reach past
// m dropped (those slots would hold +inf and never move), then pruned to the
// comparators that position k depends on.
constexpr network selection_network(int m, int k) {
    network all;
    int p2 = 1;
    while (p2 < m)
        p2 *= 2;
    for (int p = 1; p < p2; p *= 2)
        for (int s = p; s >= 1; s /= 2)
            for (int j = s % p; j + s < p2; j += 2 * s)
                for (int i = 0; i < s && i + j + s < p2; ++i)
                    if ((i + j) / (2 * p) == (i + j + s) / (2 * p) && i + j + s < m)
                        all.c[std::size_t(all.count++)] = {std::uint8_t(i + j),
                                                           std::uint8_t(i + j + s)};
    bool need[64] = {};
    need[k] = true;
    network kept;
    std::array<bool, 512> keep{};
    for (int i = all.count - 1; i >= 0; --i) {
        const comparator c = all.c[std::size_t(i)];
        if (need[c.lo] || need[c.hi]) {
            keep[std::size_t(i)] = true;
            need[c.lo] = need[c.hi] = true;
        }
    }
    for (int i = 0; i < all.count; ++i)
        if (keep[std::size_t(i)])
            kept.c[std::size_t(kept.count++)] = all.c[std::size_t(i)];
    return kept;
}

template <int M> inline constexpr network median_net = selection_network(M, (M + 1) / 2 - 1);

template <int M, std::size_t... I> inline void run_network(__m128 *v, std::index_sequence<I...>) {
    constexpr const network &n = median_net<M>;
    (
        [&] {
            __m128 &a = v[n.c[I].lo];
            __m128 &b = v[n.c[I].hi];
            const __m128 lo = _mm_min_ps(a, b);
            b = _mm_max_ps(a, b);
            a = lo;
        }(),
        ...);
}

// The medians of four windows whose values are at base[j] + offset[i], lanes
// j = 0 .. 3. Returns a lane bit mask of the results to redo plainly: all four
// when a value is NaN, else the lanes whose median is zero.
template <int M>
inline int median4(const float *base, const std::ptrdiff_t *offset, float *result) {
    __m128 v[M];
    __m128 nan = _mm_setzero_ps();
    for (int i = 0; i < M; ++i) {
        v[i] = _mm_loadu_ps(base + offset[i]);
        nan = _mm_or_ps(nan, _mm_cmpunord_ps(v[i], v[i]));
    }
    if (_mm_movemask_ps(nan))
        return 0xf;
    run_network<M>(v, std::make_index_sequence<std::size_t(median_net<M>.count)>{});
    const __m128 r = v[(M + 1) / 2 - 1];
    _mm_storeu_ps(result, r);
    return _mm_movemask_ps(_mm_cmpeq_ps(r, _mm_setzero_ps()));
}

} // namespace algo::detail
