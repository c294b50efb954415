// The loops run in two steps over chunks of a row: the first picks the counted
// values into a small buffer (a select per pixel, which the compiler
// vectorises), the second folds the buffer into the lanes with whole vectors.
#include "api/counted_lanes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace qor {

namespace {

using f4 = float __attribute__((vector_size(16)));
using d2 = double __attribute__((vector_size(16)));

constexpr int chunk = 512; // a multiple of 16
constexpr float inf = std::numeric_limits<float>::infinity();

inline float pick(std::uint32_t take, float a, float b) {
    const std::uint32_t m = 0u - take;
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) |
                                (std::bit_cast<std::uint32_t>(b) & ~m));
}

inline std::uint32_t counted_flag(const unsigned char* s, const unsigned char* k, int i,
                                  std::true_type, std::true_type) {
    return k[i] & ~s[i] & 1u;
}
inline std::uint32_t counted_flag(const unsigned char* s, const unsigned char*, int i,
                                  std::true_type, std::false_type) {
    return ~s[i] & 1u;
}
inline std::uint32_t counted_flag(const unsigned char*, const unsigned char* k, int i,
                                  std::false_type, std::true_type) {
    return k[i] & 1u;
}
inline std::uint32_t counted_flag(const unsigned char*, const unsigned char*, int,
                                  std::false_type, std::false_type) {
    return 1u;
}

// Calls f with the two flag kinds as types, so each loop is made for the rows it gets.
template <class F>
auto with_flags(const bool* skip, const bool* keep, F f) {
    if (skip && keep)
        return f(std::true_type{}, std::true_type{});
    if (skip)
        return f(std::true_type{}, std::false_type{});
    if (keep)
        return f(std::false_type{}, std::true_type{});
    return f(std::false_type{}, std::false_type{});
}

inline int padded_length(int n) { return (n + 15) & ~15; }

// Counted values into low (others +inf) and high (others -inf), padded alike
// to a multiple of 16.
template <class S, class K>
void pick_extremes(const float* __restrict v, const bool* skip, const bool* keep, int n,
                   float* __restrict low, float* __restrict high, S with_skip, K with_keep) {
    const auto* s = reinterpret_cast<const unsigned char*>(skip);
    const auto* k = reinterpret_cast<const unsigned char*>(keep);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = counted_flag(s, k, i, with_skip, with_keep);
        low[i] = pick(c, v[i], inf);
        high[i] = pick(c, v[i], -inf);
    }
    for (int i = n; i < padded_length(n); ++i) {
        low[i] = inf;
        high[i] = -inf;
    }
}

// Counted values into out (others 0) with their weight 1 (others 0), padded
// with zeros; returns the count.
template <class S, class K>
std::uint32_t pick_weighted(const float* __restrict v, const bool* skip, const bool* keep, int n,
                            float* __restrict out, float* __restrict weight, S with_skip,
                            K with_keep) {
    const auto* s = reinterpret_cast<const unsigned char*>(skip);
    const auto* k = reinterpret_cast<const unsigned char*>(keep);
    std::uint32_t counted = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = counted_flag(s, k, i, with_skip, with_keep);
        out[i] = pick(c, v[i], 0.0f);
        weight[i] = float(c);
        counted += c;
    }
    for (int i = n; i < padded_length(n); ++i)
        out[i] = weight[i] = 0.0f;
    return counted;
}

inline f4 load4(const float* p) {
    f4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline d2 low_half(f4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), d2); }
inline d2 high_half(f4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), d2); }

// Calls fold(offset, length) for each chunk of the row.
template <class Fold>
void by_chunks(int n, Fold fold) {
    for (int i0 = 0; i0 < n; i0 += chunk)
        fold(i0, std::min(chunk, n - i0));
}

} // namespace

range_lanes::range_lanes() {
    std::fill_n(lo_, 16, inf);
    std::fill_n(hi_, 16, -inf);
}

void range_lanes::add_row(const float* values, const bool* skip, const bool* keep, int n) {
    alignas(64) float low[chunk], high[chunk];
    f4 l[4], h[4];
    std::memcpy(l, lo_, sizeof l);
    std::memcpy(h, hi_, sizeof h);
    by_chunks(n, [&](int i0, int m) {
        with_flags(skip, keep, [&](auto s, auto k) {
            pick_extremes(values + i0, skip ? skip + i0 : nullptr, keep ? keep + i0 : nullptr, m,
                          low, high, s, k);
            return 0;
        });
        for (int i = 0; i < padded_length(m); i += 16)
            for (int q = 0; q < 4; ++q) {
                const f4 a = load4(low + i + 4 * q), b = load4(high + i + 4 * q);
                l[q] = a < l[q] ? a : l[q];
                h[q] = b > h[q] ? b : h[q];
            }
    });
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

namespace {

// Picks the counted values of a row chunk by chunk and folds each group of
// eight (values and weights, as two halves of four) into the four lanes of
// two doubles; returns the count.
template <class Fold>
std::uint32_t fold_counted(const float* values, const bool* skip, const bool* keep, int n,
                           d2* lanes, Fold fold) {
    alignas(64) float picked[chunk], weight[chunk];
    std::uint32_t counted = 0;
    by_chunks(n, [&](int i0, int m) {
        counted += with_flags(skip, keep, [&](auto s, auto k) {
            return pick_weighted(values + i0, skip ? skip + i0 : nullptr,
                                 keep ? keep + i0 : nullptr, m, picked, weight, s, k);
        });
        for (int i = 0; i < padded_length(m); i += 8) {
            const f4 a = load4(picked + i), b = load4(picked + i + 4);
            const f4 wa = load4(weight + i), wb = load4(weight + i + 4);
            lanes[0] += fold(low_half(a), low_half(wa));
            lanes[1] += fold(high_half(a), high_half(wa));
            lanes[2] += fold(low_half(b), low_half(wb));
            lanes[3] += fold(high_half(b), high_half(wb));
        }
    });
    return counted;
}

} // namespace

void sum_lanes::add_row(const float* values, const bool* skip, const bool* keep, int n) {
    d2 s[4];
    std::memcpy(s, lanes_, sizeof s);
    count_ += fold_counted(values, skip, keep, n, s, [](d2 x, d2) { return x; });
    std::memcpy(lanes_, s, sizeof s);
}

void sum_lanes::add_squares_row(const float* values, const bool* skip, const bool* keep, int n,
                                double centre) {
    d2 s[4];
    std::memcpy(s, lanes_, sizeof s);
    const d2 c = {centre, centre};
    // A pixel that does not count reads as 0 with weight 0: its finite square
    // times 0 adds nothing.
    count_ += fold_counted(values, skip, keep, n, s, [c](d2 x, d2 w) {
        const d2 e = x - c;
        return e * e * w;
    });
    std::memcpy(lanes_, s, sizeof s);
}

double sum_lanes::sum() const {
    double total = 0.0;
    for (double x : lanes_)
        total += x;
    return total;
}

} // namespace qor
