#include "../src/kept_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

using algo::detail::kept_buffer;

namespace {

constexpr std::size_t big = std::size_t(3) << 20;

bool filled_with(const kept_buffer &b, std::size_t bytes, unsigned char v) {
    const auto *p = static_cast<const unsigned char *>(b.data());
    return std::all_of(p, p + bytes, [v](unsigned char c) { return c == v; });
}

} // namespace

// Buffers held at the same time never share memory, whatever their size, also
// when one given back before serves a later one (the reuse itself is the
// stores' allocator's, tested with it).
TEST(Algorithms_KeptBuffer, given_back_buffers_serve_later_calls_and_never_overlap) {
    { kept_buffer a(big); }
    kept_buffer b(big), c(big), small(100), tiny(0);
    EXPECT_NE(b.data(), c.data());
    ASSERT_NE(small.data(), nullptr);
    ASSERT_NE(tiny.data(), nullptr);
    std::fill_n(static_cast<unsigned char *>(b.data()), big, 1);
    std::fill_n(static_cast<unsigned char *>(c.data()), big, 2);
    std::fill_n(static_cast<unsigned char *>(small.data()), 100, 3);
    EXPECT_TRUE(filled_with(b, big, 1));
    EXPECT_TRUE(filled_with(c, big, 2));
    EXPECT_TRUE(filled_with(small, 100, 3));
}

// A move hands the buffer over once (the sanitizer build catches a second
// release).
TEST(Algorithms_KeptBuffer, moves_hand_the_buffer_over) {
    for (const std::size_t bytes : {std::size_t(64), big}) {
        kept_buffer a(bytes);
        void *p = a.data();
        kept_buffer b(std::move(a));
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_EQ(b.data(), p);
        kept_buffer c(bytes);
        c = std::move(b);
        EXPECT_EQ(c.data(), p);
        EXPECT_EQ(b.data(), nullptr);
    }
}

// Threads taking and giving back buffers at once each get memory of their own.
TEST(Algorithms_KeptBuffer, threads_get_buffers_of_their_own) {
    std::vector<std::thread> threads;
    std::vector<int> bad(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &bad] {
            for (int round = 0; round < 20; ++round) {
                kept_buffer b(big + std::size_t(round % 3) * 4096);
                auto *p = static_cast<unsigned char *>(b.data());
                std::fill_n(p, big, static_cast<unsigned char>(t + 1));
                std::this_thread::yield();
                if (!filled_with(b, big, static_cast<unsigned char>(t + 1)))
                    ++bad[std::size_t(t)];
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(std::count(bad.begin(), bad.end(), 0), 6);
}
