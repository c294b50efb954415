#include "algorithms/core/row_workers.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using algo::detail::for_rows;
using algo::detail::in_row_pass;

namespace {

// Runs one pass and checks that every row ran once, on a worker below the
// limit, and that before_row came in order on the calling thread first.
bool pass_is_sound(int ny, std::int64_t work) {
    std::vector<std::atomic<int>> runs(ny);
    std::atomic<bool> sound{true};
    int limit = algo::detail::row_workers();
    auto caller = std::this_thread::get_id();
    std::vector<std::atomic<bool>> announced(ny);
    int next_announced = 0;
    for_rows(
        ny, work,
        [&](int w, int y) {
            if (w < 0 || w >= limit || (w == 0) != (std::this_thread::get_id() == caller))
                sound = false;
            if (w == 0 && !announced[y])
                sound = false;
            ++runs[y];
        },
        [&](int y) {
            if (y != next_announced++ || std::this_thread::get_id() != caller)
                sound = false;
            announced[y] = true;
        });
    for (auto &r : runs)
        if (r != 1)
            return false;
    return sound && next_announced == ny;
}

} // namespace

TEST(RowWorkers, every_row_once_on_a_valid_worker) {
    struct row {
        int forced, ny;
        std::int64_t work;
    };
    for (row c : {row{0, 1, 1}, row{0, 7, 1}, row{0, 4000, 1 << 20}, row{1, 50, 1}, row{2, 3, 1},
                  row{3, 101, 1}, row{4, 2, 1}, row{4, 1000, 1}, row{40, 77, 1}}) {
        row_workers_force force(c.forced);
        for (int repeat = 0; repeat < 20; ++repeat)
            EXPECT_TRUE(pass_is_sound(c.ny, c.work)) << c.forced << " workers, " << c.ny << " rows";
    }
}

TEST(RowWorkers, passes_inside_rows_and_from_several_threads) {
    row_workers_force force(3);
    std::atomic<int> inner_rows{0};
    for_rows(
        6, 1,
        [&](int, int) {
            for_rows(5, 1, [&](int, int) { ++inner_rows; }, [](int) {});
        },
        [](int) {});
    EXPECT_EQ(inner_rows, 30);

    std::atomic<bool> sound{true};
    {
        std::vector<std::jthread> callers;
        for (int t = 0; t < 4; ++t)
            callers.emplace_back([&] {
                for (int i = 0; i < 30; ++i)
                    if (!pass_is_sound(37 + i, 1))
                        sound = false;
            });
    }
    EXPECT_TRUE(sound);
}

// A pass shared among threads says so on each of them, a pass on the
// calling thread alone does not, and the flag ends with the pass.
TEST(RowWorkers, rows_know_whether_they_run_in_a_shared_pass) {
    for (int forced : {1, 3}) {
        row_workers_force force(forced);
        std::atomic<int> inside{0};
        EXPECT_FALSE(in_row_pass());
        for_rows(
            12, 1, [&](int, int) { inside += in_row_pass(); }, [](int) {});
        EXPECT_EQ(inside, forced == 1 ? 0 : 12) << forced << " workers";
        EXPECT_FALSE(in_row_pass());
    }
}

// Only the calling thread may throw (before_row runs there for every row).
TEST(RowWorkers, a_throw_on_the_calling_thread_ends_the_pass_and_the_next_pass_runs) {
    row_workers_force force(4);
    for (int bad_row : {0, 5, 99}) {
        EXPECT_THROW(for_rows(
                         100, 1, [](int, int) {},
                         [&](int y) {
                             if (y == bad_row)
                                 throw std::runtime_error("row");
                         }),
                     std::runtime_error);
        EXPECT_TRUE(pass_is_sound(100, 1));
    }
}

TEST(RowWorkers, a_child_after_fork_runs_its_own_passes) {
    row_workers_force force(3);
    ASSERT_TRUE(pass_is_sound(64, 1)); // the parent's threads exist now
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(pass_is_sound(64, 1) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
