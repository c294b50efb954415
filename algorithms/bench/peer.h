#pragma once
// Runs a peer on the same input in the same benchmark program and reports our
// time over the peer's as the counter "ratio".

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace bench {

// Seconds per call of f, best of a few timed rounds after one warm-up call.
inline double seconds_per_call(const std::function<void()>& f, int rounds = 5)
{
    f();
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        if (s < best) best = s;
    }
    return best;
}

// Times ours in the benchmark loop, each call after an untimed prepare step (a
// fresh copy of an input that ours changes in place), then the peer once more
// by seconds_per_call, and sets state.counters["ratio"] = ours / peer.
inline void run_with_peer(benchmark::State& state, const std::function<void()>& prepare,
                          const std::function<void()>& ours, const std::function<void()>& peer)
{
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        ours();
        auto t1 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double>(t1 - t0).count();
        ++n;
    }
    double peer_s = seconds_per_call(peer);
    if (n > 0 && peer_s > 0) state.counters["ratio"] = (total / double(n)) / peer_s;
}

// The same without a prepare step.
inline void run_with_peer(benchmark::State& state, const std::function<void()>& ours,
                          const std::function<void()>& peer)
{
    run_with_peer(state, [] {}, ours, peer);
}

}  // namespace bench
