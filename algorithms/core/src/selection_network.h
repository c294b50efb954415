#pragma once
// Comparator networks that leave the k-th smallest of m values at position k.
//
// Min and max are exact, so on values without NaN such a network leaves at k
// the same value as any sort would; only the sign of a zero may differ.

#include <array>
#include <cstddef>
#include <cstdint>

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
// comparators that position k depends on. m is at most 64.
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
    std::array<bool, 512> keep{};
    for (int i = all.count - 1; i >= 0; --i) {
        const comparator c = all.c[std::size_t(i)];
        if (need[c.lo] || need[c.hi]) {
            keep[std::size_t(i)] = true;
            need[c.lo] = need[c.hi] = true;
        }
    }
    network kept;
    for (int i = 0; i < all.count; ++i)
        if (keep[std::size_t(i)])
            kept.c[std::size_t(kept.count++)] = all.c[std::size_t(i)];
    return kept;
}

template <int M, int K> inline constexpr network selection_net = selection_network(M, K);

} // namespace algo::detail
