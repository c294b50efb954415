#include "algorithms/core/sorting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

void heapsort_floats(int n, std::span<float> v) {
    if (v.empty())
        return;
    if (std::size_t(std::max(n, 0)) > v.size() - 1)
        n = int(v.size() - 1);
    if (n < 2)
        return;
    float *a = v.data(); // 1-based: a[1] .. a[n]
    // Sift value x down from node i within the heap a[1..last].
    auto sift = [a](int i, int last, float x) {
        int j = 2 * i;
        while (j <= last) {
            if (j < last && a[j] < a[j + 1])
                ++j;
            if (!(x < a[j]))
                break;
            a[i] = a[j];
            i = j;
            j = 2 * i;
        }
        a[i] = x;
    };
    for (int i = n / 2; i >= 1; --i)
        sift(i, n, a[i]);
    for (int last = n; last > 1; --last) {
        float x = a[last];
        a[last] = a[1];
        sift(1, last - 1, x);
    }
}

int compare_floats(const float *a, const float *b) {
    return *a > *b ? 1 : -1;
}

void sort_floats_ascending(std::span<float> v) {
    std::sort(v.begin(), v.end(), [](float a, float b) {
        if (std::isnan(a))
            return false;
        return std::isnan(b) || a < b;
    });
}

void sort_descending_int(std::span<int> v, int k) {
    // Equal integers cannot be told apart, so any descending sort gives what
    // the adjacent-exchange sort gives.
    const std::size_t n = std::min(v.size(), std::size_t(std::max(k + 1, 0)));
    std::sort(v.begin(), v.begin() + std::ptrdiff_t(n), std::greater<int>());
}

namespace {

// Stable descending sort of [first, last) by key, each run between NaN keys on
// its own: the exchange sort never moves a value past a NaN.
template <class It, class Key> void sort_runs_descending(It first, It last, Key key) {
    while (first != last) {
        It stop = std::find_if(first, last, [&](const auto &e) { return std::isnan(key(e)); });
        std::stable_sort(first, stop,
                         [&](const auto &a, const auto &b) { return key(a) > key(b); });
        first = stop == last ? last : stop + 1;
    }
}

template <class T> std::vector<int> order_of(std::span<const T> v, int n) {
    std::vector<int> order(std::min(v.size(), std::size_t(std::max(n, 0))), 0);
    std::iota(order.begin(), order.end(), 0);
    sort_runs_descending(order.begin(), order.end(), [&v](int i) { return v[std::size_t(i)]; });
    return order;
}

} // namespace

namespace algo_detail {
std::vector<int> descending_order(std::span<const double> v, int n) {
    return order_of(v, n);
}
std::vector<int> descending_order(std::span<const float> v, int n) {
    return order_of(v, n);
}
} // namespace algo_detail

void sort_floats_descending(std::span<float> v, int n) {
    std::size_t m = std::min(v.size(), std::size_t(std::max(n, 0)));
    sort_runs_descending(v.begin(), v.begin() + std::ptrdiff_t(m), [](float x) { return x; });
}

void sort_floats_descending_paired(std::span<float> v, std::span<float> companion, int n) {
    n = int(std::min({std::size_t(std::max(n, 0)), v.size(), companion.size()}));
    if (n <= 1)
        return;
    std::vector<int> order = algo_detail::descending_order(std::span<const float>(v), n);
    algo_detail::apply_order(v, order);
    algo_detail::apply_order(companion, order);
}
