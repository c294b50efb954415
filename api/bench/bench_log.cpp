#include "api/log.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// 10,000 entries, each three writes and a commit, into a local file log or none.
void write_entries(log_mgr& mgr) {
    for (int i = 0; i < 10000; ++i)
        log_access(mgr.new_entry(), &mgr).set_level(4).write("marker ").write(i).write(0.5);
}

void BM_log_file_on(benchmark::State& state) {
    std::string path = "/tmp/varnok-bench-log-" + std::to_string(getpid()) + ".txt";
    log_ring log(path.c_str(), false);
    for (auto _ : state)
        write_entries(log);
    log.flush();
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_log_file_on);

void BM_log_file_off(benchmark::State& state) {
    log_ring log;
    for (auto _ : state)
        write_entries(log);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_log_file_off);

// The process log through get_log, as the suite writes it.
void BM_get_log(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            get_log().set_level(4).write("marker ").write(i).write(0.5);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_get_log);

} // namespace
