#pragma once
// Rows of one pass shared among threads inside one call, joined before it
// returns. Each row's result must depend on nothing that another row writes,
// so it is the same however the rows are split.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace algo::detail {

// Calls body(worker, y) once for every row y < ny, on up to row_workers()
// threads (the caller's is worker 0), and before_row(y) on the calling thread
// for every y in ascending order, each before the calling thread starts a
// later row. work is the cost of one row (about the operations it takes):
// small passes stay on the calling thread.
void for_rows(int ny, std::int64_t work, const std::function<void(int worker, int y)> &body,
              const std::function<void(int y)> &before_row);

// to = from (shape, values and name, as the assignment does), the values
// copied in bands of rows on the workers: an image-sized copy is bound by
// memory, which one thread cannot keep busy.
template <class Store> void copy_store(Store &to, const Store &from) {
    if (&to == &from)
        return;
    if (!from.data) {
        to = from; // the reshape alone
        return;
    }
    if (to.size[0] != from.size[0] || to.size[1] != from.size[1]) {
        to.clear();
        to.init(from.dim_list);
    }
    const int nx = from.size[0], ny = from.size[1];
    constexpr int band = 32;
    for_rows(
        (ny + band - 1) / band, std::int64_t(nx) * band,
        [&](int, int b) {
            const int y0 = b * band, y1 = ny < y0 + band ? ny : y0 + band;
            std::copy(from.row(y0), from.row(y0) + std::ptrdiff_t(nx) * (y1 - y0), to.row(y0));
        },
        [](int) {});
    to.name = from.name;
}

// Whether this thread runs rows of a pass shared with other threads: a
// pass started there finds the workers busy (the cores are, too).
bool in_row_pass();

// The most workers for_rows uses (at least 1).
int row_workers();

// Tests and benchmarks: n > 0 makes every pass use n workers whatever its
// size; 0 restores the automatic choice.
void force_row_workers(int n);

// True while the tests force the number of workers: passes are then split
// however small.
bool row_workers_forced();

} // namespace algo::detail
