// Writing and reading a grid of a million nodes at full precision, beside a
// plain loop that reads the same bytes and parses the same numbers with
// std::from_chars: the read cases report their time over that loop's as
// "ratio".
#include "api_convert/whole_file.h"
#include "avrel/io_avrel.h"
#include "field_file_bench.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using field_bench::master_t;

constexpr int side = 1000;

// The grid with a second field "q".
master_t grid(bool triangles) {
    master_t m = triangles ? field_bench::triangles(side) : field_bench::structured(side);
    field_bench::add_q(m);
    return m;
}

std::string file_for(bool triangles) {
    return "/tmp/varnok_bench_tecplot_" + std::to_string(getpid()) + (triangles ? "_t" : "_s") +
           ".dat";
}

void write(const std::string& path, master_t& m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_tecplot(path, m, flow, features, 17, true);
}

void write_grid(benchmark::State& state) {
    const bool triangles = state.range(0) != 0;
    master_t m = grid(triangles);
    const std::string path = file_for(triangles);
    for (auto _ : state)
        write(path, m);
    std::remove(path.c_str());
}

// Every number of the file's data, taken with from_chars in a plain loop.
double plain_parse(const std::string& path) {
    std::string bytes;
    read_whole_file(path, bytes);
    const char* p = bytes.data() + bytes.find("\n ", bytes.find("ZONE"));
    const char* end = bytes.data() + bytes.size();
    double sum = 0, v;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc())
            break;
        sum += v;
        p = r.ptr;
    }
    return sum;
}

void read_grid(benchmark::State& state) {
    const bool triangles = state.range(0) != 0;
    const std::string path = file_for(triangles);
    {
        master_t m = grid(triangles);
        write(path, m);
    }
    field_bench::read_beside_plain(
        state, path,
        [&](auto& m, auto& flow, auto& features) { read_tecplot(path, m, flow, features); },
        [&] { return plain_parse(path); });
}

} // namespace

// 0: a structured block of 1000 x 1000 nodes; 1: the same nodes as triangles.
BENCHMARK(write_grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
