/*
 * Hands the rows of a pass to the calling thread and its helpers through one shared counter, so
 * each row is taken once and uneven rows balance out. Small passes stay on the calling thread.
 */
#include "algorithms/row_workers.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace algo::detail {
namespace {

// 0 leaves the choice to automatic_workers; any other value also bypasses the work threshold in
// for_rows.
int forced = 0;

// Below this many operations a pass is not worth the threads.
constexpr std::int64_t threaded_work = std::int64_t(1) << 24;

int automatic_workers() {
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
    static const int n = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    return n;
}

} // namespace

int row_workers() {
    return forced > 0 ? forced : automatic_workers();
}

void force_row_workers(int n) {
    forced = n;
}

void for_rows(int ny, std::int64_t work, const std::function<void(int worker, int y)> &body,
              const std::function<void(int y)> &before_row) {
    int workers = row_workers();
    if (forced == 0 && work * ny < threaded_work)
        workers = 1;
    workers = std::min(workers, ny);
    if (workers <= 1) {
        for (int y = 0; y < ny; ++y) {
            before_row(y);
            body(0, y);
        }
        return;
    }
    std::atomic<int> next{0};
    std::vector<std::jthread> pool;
    for (int w = 1; w < workers; ++w)
        pool.emplace_back([&, w] {
            for (int y; (y = next.fetch_add(1)) < ny;)
                body(w, y);
        });
    int reported = 0;
    try {
        for (int y; (y = next.fetch_add(1)) < ny;) {
            // Catches up on rows other workers took: after row 0, taking row 3 reports 1, 2 and 3
            // first.
            while (reported <= y)
                before_row(reported++);
            body(0, y);
        }
        pool.clear(); // joins
        while (reported < ny)
            before_row(reported++);
    } catch (...) {
        next = ny; // the others stop at their next row and are joined
        throw;
    }
}

} // namespace algo::detail
