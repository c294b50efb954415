/*
 * Holds the sorts to slow reference sorts written out in place, on seeded random arrays full of
 * ties, signed zeros and NaN. Each random round sorts one copy with the tested function and
 * another with the reference, then compares bit patterns, so the order of equal values counts as
 * well as the values. Short fixed cases cover counts that are negative, too large or smaller than
 * the array, and a large array checks order and stability without a reference.
 */
#include "algorithms/core/sorting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Comparing floats directly would take -0.0 for 0.0 and find NaN unequal to itself; comparing
// their bit patterns avoids both.
std::vector<std::uint32_t> bits(const std::vector<float> &v) {
    std::vector<std::uint32_t> b;
    for (float x : v)
        b.push_back(std::bit_cast<std::uint32_t>(x));
    return b;
}

// The heap sort written out plainly: sift down taking the larger child (the
// right one only when strictly larger) while the value is strictly smaller;
// build from n/2 down to 1, then exchange root and last, shrink, sift the root.
void plain_heapsort(int n, float *a) {
    // Elements are numbered from 1, so the children of i are 2i and 2i + 1, and a[0] is never read
    // or written.
    auto sift = [a](int i, int last) {
        while (2 * i <= last) {
            int j = 2 * i;
            // With an even last, the last parent has a left child only, so the bound is tested
            // before a[j + 1] is read.
            if (j + 1 <= last && a[j + 1] > a[j])
                ++j;
            if (a[i] < a[j]) {
                std::swap(a[i], a[j]);
                i = j;
            } else {
                break;
            }
        }
    };
    if (n < 2)
        return;
    for (int i = n / 2; i >= 1; --i)
        sift(i, n);
    // After the exchange the largest value sits at last. The sift then stops at last - 1, or that
    // value would climb back to the root.
    for (int last = n; last > 1; --last) {
        std::swap(a[1], a[last]);
        sift(1, last - 1);
    }
}

// The exchange sort written out plainly: the first adjacent pair whose second
// value is strictly greater is exchanged (companions alike), then the scan
// starts over.
template <class T, class... C> void plain_exchange_sort(std::vector<T> &v, C &...companions) {
    // Equal neighbours are not exchanged, which makes the sort stable. A NaN compares false on
    // both sides, so it stays put and no value passes it: {1, NaN, 2} is left as it is.
    for (bool again = true; again;) {
        again = false;
        // Written as i + 1 < size because size - 1 would wrap around for an empty vector.
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            if (v[i + 1] > v[i]) {
                std::swap(v[i], v[i + 1]);
                (std::swap(companions[i], companions[i + 1]), ...);
                again = true;
                break;
            }
    }
}

TEST(Algorithms_HeapsortFloats, equals_the_plain_heap_sort_bit_for_bit) {
    std::mt19937 rng(7);
    const float pool[] = {-0.0f, 0.0f, 1.0f, -1.0f, 2.5f, 2.5f, 3.0f, -7.0f};
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 39. The vector gets one slot more, as sorting starts at element 1.
        const int n = int(rng() % 40);
        std::vector<float> v(std::size_t(n) + 1);
        v[0] = 12345.0f; // sentinel: never touched
        for (int i = 1; i <= n; ++i)
            v[std::size_t(i)] = round % 2 ? pool[rng() % 8] : float(int(rng() % 7)) - 3.0f;
        std::vector<float> plain = v;
        heapsort_floats(n, v);
        plain_heapsort(n, plain.data());
        // Slot 0 is part of the comparison, so a write to the sentinel would show here.
        ASSERT_EQ(bits(v), bits(plain)) << "n " << n;
        ASSERT_TRUE(std::is_sorted(v.begin() + 1, v.end()));
    }
}

TEST(Algorithms_HeapsortFloats, small_counts_and_short_spans) {
    std::vector<float> one = {99.0f, 5.0f};
    heapsort_floats(1, one);
    EXPECT_EQ(one, (std::vector<float>{99.0f, 5.0f}));
    std::vector<float> three = {99.0f, 3.0f, 1.0f, 2.0f};
    heapsort_floats(-4, three);
    EXPECT_EQ(three, (std::vector<float>{99.0f, 3.0f, 1.0f, 2.0f}));
    heapsort_floats(100, three); // cut to the span: elements 1 .. 3
    EXPECT_EQ(three, (std::vector<float>{99.0f, 1.0f, 2.0f, 3.0f}));
    // Nothing to compare: the call only has to return without touching an element, though the
    // count says 5.
    heapsort_floats(5, std::span<float>());
}

TEST(Algorithms_CompareFloats, never_zero) {
    const float a = 2, b = 2, c = 3;
    // Equal values give -1, not 0, so a result of 1 means strictly greater.
    EXPECT_EQ(compare_floats(&a, &b), -1);
    EXPECT_EQ(compare_floats(&c, &a), 1);
    EXPECT_EQ(compare_floats(&a, &c), -1);
}

TEST(Algorithms_SortFloatsAscending, nan_last) {
    std::vector<float> v = {3, NAN, -1, 2, NAN, -0.0f, 7};
    sort_floats_ascending(v);
    // The NaNs are left out because they would never compare equal; -0.0 matches the expected 0.
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 5), (std::vector<float>{-1, 0, 2, 3, 7}));
    EXPECT_TRUE(std::isnan(v[5]) && std::isnan(v[6]));
}

TEST(Algorithms_DescendingSorts, equal_the_plain_exchange_sort) {
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        const std::size_t n = rng() % 30;
        std::vector<float> v(n), c(n);
        std::vector<double> d(n);
        std::vector<const char *> p1(n);
        std::vector<int *> p2(n);
        // Both arrays only lend distinct addresses to the pointer companions; 64 slots are enough
        // for n up to 29.
        static const char names[64] = {};
        static int slots[64];
        for (std::size_t i = 0; i < n; ++i) {
            // Only ten distinct values can arise, -0.5 to 4 in steps of 0.5, for up to 29
            // elements.
            v[i] = float(int(rng() % 5)) - (rng() % 2 ? 0.0f : 0.5f); // many ties
            if (round % 5 == 0 && rng() % 6 == 0)
                v[i] = NAN;
            // The two zeros tie in the sort but differ in their bits, so a wrong order among them
            // shows up below.
            if (v[i] == 0 && rng() % 2)
                v[i] = -0.0f;
            // Each companion carries its starting position, which reveals any tie that was
            // reordered.
            c[i] = float(i);
            d[i] = double(v[i]);
            p1[i] = names + i;
            p2[i] = slots + i;
        }
        std::vector<float> v1 = v, v2 = v, c2 = c, pv = v, pc = c, pvs = v;
        std::vector<double> d2 = d, pd = d;
        std::vector<const char *> q1 = p1, pp1 = p1;
        std::vector<int *> q2 = p2, pp2 = p2;

        sort_floats_descending(v1, int(n));
        sort_floats_descending_paired(v2, c2, int(n));
        sort_doubles_descending_paired(std::span<double>(d2), std::span<const char *>(q1),
                                       std::span<int *>(q2), int(n));
        plain_exchange_sort(pvs);
        plain_exchange_sort(pv, pc);
        plain_exchange_sort(pd, pp1, pp2);
        ASSERT_EQ(bits(v1), bits(pvs)) << round;
        ASSERT_EQ(bits(v2), bits(pv)) << round;
        ASSERT_EQ(c2, pc) << round;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(d2[i]), std::bit_cast<std::uint64_t>(pd[i]));
        ASSERT_EQ(q1, pp1) << round;
        ASSERT_EQ(q2, pp2) << round;
    }
}

TEST(Algorithms_DescendingSorts, counts_and_already_descending_input) {
    std::vector<float> v = {9, 7, 7, 3, -1}, c = {1, 2, 3, 4, 5};
    sort_floats_descending_paired(v, c, 5);
    EXPECT_EQ(v, (std::vector<float>{9, 7, 7, 3, -1}));
    EXPECT_EQ(c, (std::vector<float>{1, 2, 3, 4, 5}));

    // Only the first n values take part; n is cut to the shorter span.
    std::vector<float> w = {1, 2, 3, 4}, k = {10, 20};
    // k has two values, so n = 4 is cut to 2: only the pair 1, 2 is exchanged, and 3 and 4 stay
    // although they are larger.
    sort_floats_descending_paired(w, k, 4);
    EXPECT_EQ(w, (std::vector<float>{2, 1, 3, 4}));
    EXPECT_EQ(k, (std::vector<float>{20, 10}));
    sort_floats_descending(w, 3);
    EXPECT_EQ(w, (std::vector<float>{3, 2, 1, 4}));
    sort_floats_descending(w, -1);
    EXPECT_EQ(w, (std::vector<float>{3, 2, 1, 4}));
}

TEST(Algorithms_DescendingSorts, large_arrays) {
    std::mt19937 rng(3);
    const std::size_t n = 100000;
    std::vector<float> v(n), c(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = float(rng() % 1000);
        // Positions below 2^24 are exact in a float, so the comparison of tied companions further
        // down is reliable.
        c[i] = float(i);
    }
    sort_floats_descending_paired(v, c, int(n));
    for (std::size_t i = 1; i < n; ++i) {
        ASSERT_GE(v[i - 1], v[i]);
        if (v[i - 1] == v[i]) {
            ASSERT_LT(c[i - 1], c[i]); // stable
        }
    }
}

TEST(Algorithms_SortDescendingInt, sorts_positions_zero_to_k) {
    // k is the last position sorted, not a count: k = 1 orders two elements and leaves the 9
    // behind them. A k past the end is cut, and a negative one sorts nothing.
    struct Case {
        std::vector<int> in;
        int k;
        std::vector<int> out;
    } const cases[] = {
        {{1, 3, 2}, 2, {3, 2, 1}},
        {{1, 3, 2, 9}, 1, {3, 1, 2, 9}},
        {{5, -1, 5, 7}, 3, {7, 5, 5, -1}},
        {{2, 4}, 9, {4, 2}},
        {{2, 4}, -1, {2, 4}},
        {{}, 0, {}},
    };
    for (Case c : cases) {
        std::vector<int> v = c.in;
        sort_descending_int(v, c.k);
        EXPECT_EQ(v, c.out) << c.k;
    }
}

} // namespace
