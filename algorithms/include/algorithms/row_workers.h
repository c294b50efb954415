#pragma once
// Rows of one pass shared among threads inside one call, joined before it
// returns. Each row's result must depend on nothing that another row writes,
// so it is the same however the rows are split.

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

// The most workers for_rows uses (at least 1).
int row_workers();

// Tests: n > 0 makes every pass use n workers whatever its size; 0 restores
// the automatic choice.
void force_row_workers(int n);

// True while the tests force the number of workers: passes are then split
// however small.
bool row_workers_forced();

} // namespace algo::detail
