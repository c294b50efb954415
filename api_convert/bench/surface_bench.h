#pragma once

// The surface format benchmarks: a 1000 x 1000 structured block written with
// a format's writer, and read back beside a plain loop that reads the same
// bytes and parses every number with std::from_chars. "ratio" is our best
// time over the plain loop's, the two timed in turns so that load from other
// processes counts the same against both.
#include "field_file_bench.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace surface_bench {

using field_bench::master_t;
using write_function = void (*)(const std::string &, master_t &, qor::ambient_flow<double> &,
                                qor::mesh_features<double> &, int, bool);
using read_function = void (*)(const std::string &, master_t &, qor::ambient_flow<double> &,
                               qor::mesh_features<double> &);

// A file of this process under /tmp.
inline std::string scratch(const char *extension) {
    return "/tmp/varnok_bench_surface_" + std::to_string(getpid()) + "." + extension;
}

struct format {
    write_function write;
    read_function read;
    std::string path;
    int precision;
    bool scientific;

    void write_grid(master_t &m) const {
        qor::ambient_flow<double> flow;
        qor::mesh_features<double> features;
        write(path, m, flow, features, precision, scientific);
    }
};

inline void write_grid(benchmark::State &state, const format &f) {
    master_t m = field_bench::structured(1000);
    for (auto _ : state)
        f.write_grid(m);
    std::remove(f.path.c_str());
}

// Reads the file at path with read, beside the plain loop; the file is removed
// after.
inline void read_beside_plain(benchmark::State &state, const std::string &path,
                              read_function read) {
    const auto ours = [&] {
        master_t m;
        qor::ambient_flow<double> flow;
        qor::mesh_features<double> features;
        read(path, m, flow, features);
        benchmark::DoNotOptimize(m.nodes[0].data);
    };
    const auto plain = [&] { benchmark::DoNotOptimize(field_bench::plain_word_numbers(path)); };
    const auto seconds = [](const auto &f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double best_ours = 1e300, best_plain = 1e300;
    for (auto _ : state)
        best_ours = std::min(best_ours, seconds(ours));
    for (int turn = 0; turn < 3; ++turn) {
        best_plain = std::min(best_plain, seconds(plain));
        best_ours = std::min(best_ours, seconds(ours));
    }
    state.counters["ours_ms"] = 1e3 * best_ours;
    state.counters["plain_ms"] = 1e3 * best_plain;
    state.counters["ratio"] = best_ours / best_plain;
    std::remove(path.c_str());
}

inline void read_grid(benchmark::State &state, const format &f) {
    {
        master_t m = field_bench::structured(1000);
        f.write_grid(m);
    }
    read_beside_plain(state, f.path, f.read);
}

} // namespace surface_bench
