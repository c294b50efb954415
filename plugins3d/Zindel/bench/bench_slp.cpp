// Writing and reading a 1000 x 1000 structured block as SLP (two facets a
// cell, precision 6 fixed), the read beside a plain loop that reads the same
// bytes and parses every number with std::from_chars, reported as "ratio".
#include "field_file_bench.h"
#include "zindel/io_zindel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using field_bench::master_t;

const std::string path = "/tmp/varnok_bench_zindel_" + std::to_string(getpid()) + ".slp";

void write(master_t &m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_slp(path, m, flow, features, 6, false);
}

void write_grid(benchmark::State &state) {
    master_t m = field_bench::structured(1000);
    for (auto _ : state)
        write(m);
    std::remove(path.c_str());
}

void read_grid(benchmark::State &state) {
    {
        master_t m = field_bench::structured(1000);
        write(m);
    }
    field_bench::read_beside_plain(
        state, path, [&](auto &m, auto &flow, auto &features) { read_slp(path, m, flow, features); },
        [&] { return field_bench::plain_word_numbers(path); });
}

} // namespace

BENCHMARK(write_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Unit(benchmark::kMillisecond);
