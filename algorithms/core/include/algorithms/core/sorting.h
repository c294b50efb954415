#pragma once
// Sorts of the image library: the heap sort behind the median filters, an
// ascending sort for the filters that sort their window values, and descending
// sorts that carry companion arrays along.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

// Heap sort of v[1] .. v[n] ascending in place (1-based; v[0] is never read or
// written); n < 2 does nothing and n is cut to v.size() - 1. On a tie the order
// is the heap sort's own, which the median filters read (-0 and +0 included).
void heapsort_floats(int n, std::span<float> v);

// 1 when *a > *b, else -1: equal values give -1, never 0. This is no valid
// ordering, so no sort takes it; sort with sort_floats_ascending instead.
int compare_floats(const float *a, const float *b);

// Ascending sort, NaN values last.
void sort_floats_ascending(std::span<float> v);

// Stable descending sort of the first n values (n cut to the span). Equal
// values keep their order; a NaN stays where it is and nothing crosses it.
void sort_floats_descending(std::span<float> v, int n);

// The same, each move of a value applied to the companion at the same place.
void sort_floats_descending_paired(std::span<float> v, std::span<float> companion, int n);

// Orders the integers at positions 0 .. k (k cut to the span) descending.
void sort_descending_int(std::span<int> v, int k);

namespace algo_detail {
// The order that the stable descending sort gives the first n values:
// position i of the result takes value order[i].
std::vector<int> descending_order(std::span<const double> v, int n);
std::vector<int> descending_order(std::span<const float> v, int n);

template <class T> void apply_order(std::span<T> a, const std::vector<int> &order) {
    std::vector<T> old(a.begin(), a.begin() + std::ptrdiff_t(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        a[i] = old[std::size_t(order[i])];
}
} // namespace algo_detail

// Stable descending sort of the first n doubles carrying two companion arrays
// (n cut to the shortest of the three spans).
template <class A, class B>
void sort_doubles_descending_paired(std::span<double> v, std::span<A> first, std::span<B> second,
                                    int n) {
    std::size_t m = std::min({v.size(), first.size(), second.size()});
    if (n <= 1)
        return;
    if (std::size_t(n) > m)
        n = int(m);
    std::vector<int> order = algo_detail::descending_order(std::span<const double>(v), n);
    algo_detail::apply_order(v, order);
    algo_detail::apply_order(first, order);
    algo_detail::apply_order(second, order);
}
