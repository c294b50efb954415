#pragma once
// A random image with every pixel processed, on which a filter benchmark runs
// each time from a fresh copy.

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace bench {

struct filter_input {
    float_store input, data;
    bool_store bkgr, roi;

    explicit filter_input(int n)
        : input(random_image(n)), data(n, n), bkgr(random_mask(n, 0.0, 1)),
          roi(random_mask(n, 1.0, 2)) {}

    // f(data, bkgr, roi) on a copy of the input.
    template <class F> void run(F f) {
        data = input;
        f(data, bkgr, roi);
        benchmark::DoNotOptimize(data.data);
    }
};

} // namespace bench
