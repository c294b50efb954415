// Writing and reading a 1000 x 1000 structured block with two fields as FLD and
// APT, beside a plain loop that reads the same bytes and parses every number
// with std::from_chars: the read cases report their time over that loop's as
// "ratio".
#include "field_file_bench.h"
#include "gorsa/io_gorsa.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using field_bench::master_t;

constexpr int side = 1000;

master_t grid() {
    master_t m = field_bench::structured(side);
    field_bench::add_q(m);
    return m;
}

std::string file_for(bool fld) {
    return "/tmp/varnok_bench_gorsa_" + std::to_string(getpid()) + (fld ? ".fld" : ".apt");
}

void write(const std::string &path, master_t &m, bool fld) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    if (fld)
        write_fld(path, m, flow, features, 17, true);
    else
        write_apt(path, m, flow, features, 17, true);
}

void write_grid(benchmark::State &state) {
    const bool fld = state.range(0) != 0;
    master_t m = grid();
    const std::string path = file_for(fld);
    for (auto _ : state)
        write(path, m, fld);
    std::remove(path.c_str());
}

void read_grid(benchmark::State &state) {
    const bool fld = state.range(0) != 0;
    const std::string path = file_for(fld);
    {
        master_t m = grid();
        write(path, m, fld);
    }
    field_bench::read_beside_plain(
        state, path,
        [&](auto &m, auto &flow, auto &features) {
            if (fld)
                read_fld(path, m, flow, features);
            else
                read_apt(path, m, flow, features);
        },
        [&] { return field_bench::plain_word_numbers(path); });
}

} // namespace

// 0: APT; 1: FLD.
BENCHMARK(write_grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
