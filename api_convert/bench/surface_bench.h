#pragma once

// The surface format benchmarks: a 1000 x 1000 structured block written with
// a format's writer, and read back beside a plain loop that reads the same
// bytes and parses every number with std::from_chars ("ratio", ours over the
// plain loop's).
#include "field_file_bench.h"

#include <benchmark/benchmark.h>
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

inline void read_grid(benchmark::State &state, const format &f) {
    {
        master_t m = field_bench::structured(1000);
        f.write_grid(m);
    }
    field_bench::read_beside_plain(
        state, f.path,
        [&](auto &m, auto &flow, auto &features) { f.read(f.path, m, flow, features); },
        [&] { return field_bench::plain_word_numbers(f.path); });
}

} // namespace surface_bench
