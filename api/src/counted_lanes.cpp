// The loops run in two steps over chunks of a row: the first picks the counted
// values into a small buffer (a select per pixel, which the compiler
// vectorises), the second folds the buffer into the lanes with whole vectors.
#include "api/counted_lanes.h"
#include "api/wide_loops.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

// The helpers below are inlined into each copy of the row loops.
#define QOR_INLINE [[gnu::always_inline]] inline
// The 32-byte vector types never cross a call: every helper is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qor {

namespace {

using f4 = float __attribute__((vector_size(16)));
using d4 = double __attribute__((vector_size(32)));
using i4 = std::int32_t __attribute__((vector_size(16)));
using l4 = std::int64_t __attribute__((vector_size(32)));

constexpr int chunk = 512; // a multiple of 16
constexpr float inf = std::numeric_limits<float>::infinity();

QOR_INLINE float pick(std::uint32_t take, float a, float b) {
    const std::uint32_t m = 0u - take;
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) |
                                (std::bit_cast<std::uint32_t>(b) & ~m));
}

// 1 where the pixel counts: its skip flag clear and its keep flag set.
template <bool Skip, bool Keep>
QOR_INLINE std::uint32_t counted_flag(const unsigned char* s, const unsigned char* k, int i) {
    return (Keep ? k[i] : 1u) & ~(Skip ? s[i] : 0u) & 1u;
}

QOR_INLINE int padded_length(int n) { return (n + 15) & ~15; }

// Counted values into low (others +inf) and high (others -inf), padded alike
// to a multiple of 16; the buffers hold n + 16 values.
template <bool Skip, bool Keep>
QOR_INLINE void pick_extremes(const float* __restrict v, const bool* skip, const bool* keep,
                              int n, float* __restrict low, float* __restrict high) {
    const auto* s = reinterpret_cast<const unsigned char*>(skip);
    const auto* k = reinterpret_cast<const unsigned char*>(keep);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = counted_flag<Skip, Keep>(s, k, i);
        low[i] = pick(c, v[i], inf);
        high[i] = pick(c, v[i], -inf);
    }
    for (int i = 0; i < 16; ++i) { // the padding, and a little more: a fixed length, inlined
        low[n + i] = inf;
        high[n + i] = -inf;
    }
}

// Counted values into out (others 0) with their mask all ones (others 0),
// padded with zeros; the buffers hold n + 16 values. Returns the count.
template <bool Skip, bool Keep>
QOR_INLINE std::uint32_t pick_masked(const float* __restrict v, const bool* skip,
                                     const bool* keep, int n, float* __restrict out,
                                     std::uint32_t* __restrict mask) {
    const auto* s = reinterpret_cast<const unsigned char*>(skip);
    const auto* k = reinterpret_cast<const unsigned char*>(keep);
    std::uint32_t counted = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = counted_flag<Skip, Keep>(s, k, i);
        out[i] = pick(c, v[i], 0.0f);
        mask[i] = 0u - c;
        counted += c;
    }
    for (int i = 0; i < 16; ++i) { // the padding, and a little more: a fixed length, inlined
        out[n + i] = 0.0f;
        mask[n + i] = 0u;
    }
    return counted;
}

// Counted values into out, others and the padding the fill value; the buffer
// holds n + 16 values. Returns the count.
template <bool Skip, bool Keep>
QOR_INLINE std::uint32_t pick_filled(const float* __restrict v, const bool* skip, const bool* keep,
                                     int n, float fill, float* __restrict out) {
    const auto* s = reinterpret_cast<const unsigned char*>(skip);
    const auto* k = reinterpret_cast<const unsigned char*>(keep);
    std::uint32_t counted = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = counted_flag<Skip, Keep>(s, k, i);
        out[i] = pick(c, v[i], fill);
        counted += c;
    }
    for (int i = 0; i < 16; ++i) // the padding, and a little more: a fixed length, inlined
        out[n + i] = fill;
    return counted;
}

// The loops above, made for the flag rows given (a null row is no test).
QOR_INLINE void pick_extremes(const float* v, const bool* skip, const bool* keep, int n,
                              float* low, float* high) {
    if (skip && keep)
        pick_extremes<true, true>(v, skip, keep, n, low, high);
    else if (skip)
        pick_extremes<true, false>(v, skip, keep, n, low, high);
    else if (keep)
        pick_extremes<false, true>(v, skip, keep, n, low, high);
    else
        pick_extremes<false, false>(v, skip, keep, n, low, high);
}

QOR_INLINE std::uint32_t pick_masked(const float* v, const bool* skip, const bool* keep, int n,
                                     float* out, std::uint32_t* mask) {
    if (skip && keep)
        return pick_masked<true, true>(v, skip, keep, n, out, mask);
    if (skip)
        return pick_masked<true, false>(v, skip, keep, n, out, mask);
    if (keep)
        return pick_masked<false, true>(v, skip, keep, n, out, mask);
    return pick_masked<false, false>(v, skip, keep, n, out, mask);
}

QOR_INLINE std::uint32_t pick_filled(const float* v, const bool* skip, const bool* keep, int n,
                                     float fill, float* out) {
    if (skip && keep)
        return pick_filled<true, true>(v, skip, keep, n, fill, out);
    if (skip)
        return pick_filled<true, false>(v, skip, keep, n, fill, out);
    if (keep)
        return pick_filled<false, true>(v, skip, keep, n, fill, out);
    return pick_filled<false, false>(v, skip, keep, n, fill, out);
}

template <class V>
QOR_INLINE V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A group of four counted values in double: the values, or their squared
// distances from the centre (masked to +0 where a pixel does not count).
template <bool Squares>
QOR_INLINE d4 term(f4 values, i4 mask, d4 centre) {
    const d4 x = __builtin_convertvector(values, d4);
    if constexpr (Squares) {
        const d4 e = x - centre;
        return d4(l4(e * e) & __builtin_convertvector(mask, l4));
    } else {
        (void)mask, (void)centre;
        return x;
    }
}

// Picks the counted values of a row chunk by chunk and folds each group of
// eight into the eight lanes (value k of a group into lane k); returns the
// count.
template <bool Squares>
QOR_INLINE std::uint32_t fold_counted(const float* values, const bool* skip, const bool* keep,
                                      int n, d4* lanes, double c) {
    // Built here: clang refuses a 32-byte vector argument outside AVX code.
    const d4 centre = {c, c, c, c};
    alignas(64) float picked[chunk + 16];
    alignas(64) std::uint32_t mask[chunk + 16];
    std::uint32_t counted = 0;
    for (int i0 = 0; i0 < n; i0 += chunk) {
        const int m = std::min(chunk, n - i0);
        counted += pick_masked(values + i0, skip ? skip + i0 : nullptr,
                               keep ? keep + i0 : nullptr, m, picked, mask);
        for (int i = 0; i < padded_length(m); i += 8) {
            lanes[0] += term<Squares>(load<f4>(picked + i), load<i4>(mask + i), centre);
            lanes[1] += term<Squares>(load<f4>(picked + i + 4), load<i4>(mask + i + 4), centre);
        }
    }
    return counted;
}

// Picks the counted values of a row (others as the pivot) and folds each
// group of eight into the eight lanes of both sums: the distance from the
// pivot, exact in double for values near it, and its square.
QOR_INLINE std::uint32_t fold_moments(const float* values, const bool* skip, const bool* keep,
                                      int n, d4* first, d4* second, float pivot) {
    const double p = pivot;
    const d4 centre = {p, p, p, p};
    alignas(64) float picked[chunk + 16];
    std::uint32_t counted = 0;
    for (int i0 = 0; i0 < n; i0 += chunk) {
        const int m = std::min(chunk, n - i0);
        counted += pick_filled(values + i0, skip ? skip + i0 : nullptr,
                               keep ? keep + i0 : nullptr, m, pivot, picked);
        for (int i = 0; i < padded_length(m); i += 8) {
            const d4 e0 = __builtin_convertvector(load<f4>(picked + i), d4) - centre;
            const d4 e1 = __builtin_convertvector(load<f4>(picked + i + 4), d4) - centre;
            first[0] += e0;
            first[1] += e1;
            second[0] += e0 * e0;
            second[1] += e1 * e1;
        }
    }
    return counted;
}

} // namespace

range_lanes::range_lanes() {
    std::fill_n(lo_, 16, inf);
    std::fill_n(hi_, 16, -inf);
}

QOR_WIDE_LOOPS void range_lanes::add_row(const float* values, const bool* skip,
                                           const bool* keep, int n) {
    alignas(64) float low[chunk + 16], high[chunk + 16];
    f4 l[4], h[4];
    std::memcpy(l, lo_, sizeof l);
    std::memcpy(h, hi_, sizeof h);
    for (int i0 = 0; i0 < n; i0 += chunk) {
        const int m = std::min(chunk, n - i0);
        pick_extremes(values + i0, skip ? skip + i0 : nullptr, keep ? keep + i0 : nullptr, m,
                      low, high);
        for (int i = 0; i < padded_length(m); i += 16)
            for (int q = 0; q < 4; ++q) {
                const f4 a = load<f4>(low + i + 4 * q), b = load<f4>(high + i + 4 * q);
                l[q] = a < l[q] ? a : l[q];
                h[q] = b > h[q] ? b : h[q];
            }
    }
    std::memcpy(lo_, l, sizeof l);
    std::memcpy(hi_, h, sizeof h);
}

float range_lanes::min() const {
    float m = inf;
    for (float x : lo_)
        m = x < m ? x : m;
    return m;
}

float range_lanes::max() const {
    float m = -inf;
    for (float x : hi_)
        m = x > m ? x : m;
    return m;
}

sum_lanes::sum_lanes() { std::fill_n(lanes_, 8, 0.0); }

QOR_WIDE_LOOPS void sum_lanes::add_row(const float* values, const bool* skip,
                                         const bool* keep, int n) {
    d4 s[2];
    std::memcpy(s, lanes_, sizeof s);
    count_ += fold_counted<false>(values, skip, keep, n, s, 0.0);
    std::memcpy(lanes_, s, sizeof s);
}

QOR_WIDE_LOOPS void sum_lanes::add_squares_row(const float* values, const bool* skip,
                                                 const bool* keep, int n, double centre) {
    d4 s[2];
    std::memcpy(s, lanes_, sizeof s);
    count_ += fold_counted<true>(values, skip, keep, n, s, centre);
    std::memcpy(lanes_, s, sizeof s);
}

namespace {

double added(const double (&lanes)[8]) {
    double total = 0.0;
    for (double x : lanes)
        total += x;
    return total;
}

} // namespace

double sum_lanes::sum() const { return added(lanes_); }

moment_lanes::moment_lanes(float pivot) : pivot_(pivot) {
    std::fill_n(first_, 8, 0.0);
    std::fill_n(second_, 8, 0.0);
}

QOR_WIDE_LOOPS void moment_lanes::add_row(const float* values, const bool* skip,
                                            const bool* keep, int n) {
    d4 s1[2], s2[2];
    std::memcpy(s1, first_, sizeof s1);
    std::memcpy(s2, second_, sizeof s2);
    count_ += fold_moments(values, skip, keep, n, s1, s2, pivot_);
    std::memcpy(first_, s1, sizeof s1);
    std::memcpy(second_, s2, sizeof s2);
}

double moment_lanes::sum() const { return added(first_); }

double moment_lanes::sum_of_squares() const { return added(second_); }

} // namespace qor
