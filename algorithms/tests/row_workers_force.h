#pragma once
// Makes every row-shared pass of the image library use n threads while it
// lives, however small, so that tests can compare split and unsplit rows
// (tests only).

#include "algorithms/core/row_workers.h"

struct row_workers_force {
    explicit row_workers_force(int n) { algo::detail::force_row_workers(n); }
    ~row_workers_force() { algo::detail::force_row_workers(0); }
    row_workers_force(const row_workers_force &) = delete;
    row_workers_force &operator=(const row_workers_force &) = delete;
};
