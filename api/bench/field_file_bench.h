#pragma once

// What the field file benchmarks share: their grid's second field, and the
// timing of a read beside a plain from_chars parse of the same file, reported
// as "ratio" (ours over the plain loop's).
#include "api/field_data.h"
#include "api_convert/whole_file.h"
#include "field_meshes.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <string>

namespace field_bench {

// A second field "q" on block 0, 1 / (j + 3) at node j.
inline void add_q(master_t &m) {
    auto *q = m.add_double_field();
    q->set_name("q");
    m.allocate_field_block(1, 0);
    for (int j = 0; j < m.nodes_number(0); ++j)
        q->blocks[0].data[j] = 1.0 / (j + 3);
}

// The plain loop of the word formats: the sum of every number of the file at
// path, words that are none passed over.
inline double plain_word_numbers(const std::string &path) {
    std::string bytes;
    read_whole_file(path, bytes);
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    double sum = 0, v;
    while (p < end) {
        while (p < end && blank(*p))
            ++p;
        auto r = std::from_chars(p, end, v);
        if (r.ec == std::errc()) {
            sum += v;
            p = r.ptr;
        } else {
            while (p < end && !blank(*p))
                ++p;
        }
    }
    return sum;
}

// read(m, flow, features) reads the file at path; parse() is the plain loop
// through it. The file is removed after.
template <class Read, class Parse>
void read_beside_plain(benchmark::State &state, const std::string &path, Read read, Parse parse) {
    bench::run_with_peer(
        state,
        [&] {
            master_t m;
            qor::ambient_flow<double> flow;
            qor::mesh_features<double> features;
            read(m, flow, features);
            benchmark::DoNotOptimize(m.nodes[0].data);
        },
        [&] { benchmark::DoNotOptimize(parse()); });
    std::remove(path.c_str());
}

} // namespace field_bench
