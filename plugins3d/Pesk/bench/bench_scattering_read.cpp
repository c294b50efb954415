// A 1000 x 1000 structured block with two fields written as Scattering_3D; its
// parse (reading the file to blocks and values, no triangulation) is timed
// beside a plain loop that reads the same bytes and parses every number with
// std::from_chars, reported as "ratio" (ours over the plain loop's).
#include "field_file_bench.h"
#include "pesk/io_pesk.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using field_bench::master_t;

const std::string path = "/tmp/varnok_bench_pesk_" + std::to_string(getpid()) + ".scat";

void parse_grid(benchmark::State &state) {
    {
        master_t m = field_bench::structured(1000);
        field_bench::add_q(m);
        qor::ambient_flow<double> flow;
        qor::mesh_features<double> features;
        write_scattering(path, m, flow, features, 17, true);
    }
    bench::run_with_peer(
        state,
        [&] {
            std::string text;
            scattering_parse parsed;
            load_scattering_text(path, text);
            parse_scattering(text, parsed);
            if (parsed.blocks.size() != 1 || parsed.blocks[0].nodes != 1000 * 1000)
                state.SkipWithError("the grid did not parse whole");
            benchmark::DoNotOptimize(parsed.blocks.data());
        },
        [&] { benchmark::DoNotOptimize(field_bench::plain_word_numbers(path)); });
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(parse_grid)->Unit(benchmark::kMillisecond);
