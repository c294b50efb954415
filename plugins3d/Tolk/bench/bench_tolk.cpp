// Writing and reading a 1000 x 1000 structured block with two fields as an
// extended-flowfield file; the read reports its time over a plain from_chars
// loop through the same bytes as "ratio" (the reader parses a DOM first).
#include "api_convert/whole_file.h"
#include "field_file_bench.h"
#include "tolk/io_tolk.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using field_bench::master_t;

master_t grid() {
    master_t m = field_bench::structured(1000);
    field_bench::add_q(m);
    return m;
}

const std::string path = "/tmp/varnok_bench_tolk_" + std::to_string(getpid()) + ".xyz";

void write(master_t &m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_tolk(path, m, flow, features, 6, false);
}

void write_grid(benchmark::State &state) {
    master_t m = grid();
    for (auto _ : state)
        write(m);
    std::remove(path.c_str());
}

double plain_parse() {
    std::string bytes;
    read_whole_file(path, bytes);
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    double sum = 0, v;
    while (p < end) {
        auto r = std::from_chars(p, end, v);
        if (r.ec == std::errc()) {
            sum += v;
            p = r.ptr;
        } else {
            ++p;
        }
    }
    return sum;
}

void read_grid(benchmark::State &state) {
    {
        master_t m = grid();
        write(m);
    }
    field_bench::read_beside_plain(
        state, path,
        [&](auto &m, auto &flow, auto &features) { read_tolk(path, m, flow, features); },
        [&] { return plain_parse(); });
}

} // namespace

BENCHMARK(write_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Unit(benchmark::kMillisecond);
