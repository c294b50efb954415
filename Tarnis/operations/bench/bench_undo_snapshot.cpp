// The one-step undo on lists of 16 images of 512 x 512 and 4 of 2048 x 2048
// (values and both masks), against a plain copy of the same bytes into fresh
// buffers that replace the previous copy.
#include "tarnis/operations/operation_frame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// The C library moves its threshold for mapping blocks of their own each time
// such a block is freed, so whether the peer's fresh buffers come from memory
// it already touched would depend on what our side allocated before. Fixed
// thresholds let the peer reuse its freed buffers on every call, its best case.
void steady_allocator() {
    static const bool set = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)set;
}

void fill_list(qor::imagesList& list, int count, int side) {
    for (int k = 0; k < count; ++k) {
        auto* im = new qor::image(side, side);
        im->data().name = "image" + std::to_string(k);
        for (int y = 0; y < side; ++y) {
            float* v = im->data().row(y);
            bool* b = im->bkgr().row(y);
            bool* r = im->roi().row(y);
            for (int x = 0; x < side; ++x) {
                v[x] = float((x * 7 + y * 13 + k) % 1000);
                b[x] = (x + y) % 17 == 0;
                r[x] = y > 2;
            }
        }
        list.add(im, false);
    }
}

// The peer: every image's three stores copied into fresh buffers.
struct plain_copy {
    std::vector<std::unique_ptr<float[]>> values;
    std::vector<std::unique_ptr<bool[]>> masks;

    void take(const qor::imagesList& list) {
        plain_copy fresh;
        for (int k = 0; k < list.count(); ++k) {
            const qor::image& im = *list.at(k);
            const std::size_t n = im.data_const().count;
            fresh.values.emplace_back(new float[n]);
            std::memcpy(fresh.values.back().get(), im.data_const().data, n * sizeof(float));
            for (const bool* mask : {im.bkgr_const().data, im.roi_mask().data}) {
                fresh.masks.emplace_back(new bool[n]);
                std::memcpy(fresh.masks.back().get(), mask, n);
            }
        }
        *this = std::move(fresh);
    }
};

// Ours and the peer in turns, each call replacing what the one before made, as
// a snapshot does: fresh memory costs page faults that come and go with what
// the allocator keeps, so both are timed over the same calls (the mean, not the
// best), and "ratio" is ours over the peer's. The setup is not timed.
// The page faults per call of each are counted too ("faults", "peer_faults"):
// fresh memory is where a copy of large images loses its time.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <class Setup, class Ours, class Peer>
void in_turns(benchmark::State& state, Setup setup, Ours ours, Peer peer) {
    using clock = std::chrono::steady_clock;
    double ours_seconds = 0.0, peer_seconds = 0.0;
    long ours_faults = 0, peer_faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        long f0 = minor_faults();
        auto t0 = clock::now();
        ours();
        ours_seconds += std::chrono::duration<double>(clock::now() - t0).count();
        ours_faults += minor_faults() - f0;
        state.PauseTiming();
        f0 = minor_faults();
        t0 = clock::now();
        peer();
        peer_seconds += std::chrono::duration<double>(clock::now() - t0).count();
        peer_faults += minor_faults() - f0;
        state.ResumeTiming();
    }
    if (peer_seconds > 0)
        state.counters["ratio"] = ours_seconds / peer_seconds;
    const double calls = double(state.iterations());
    state.counters["ms"] = 1e3 * ours_seconds / calls;
    state.counters["peer_ms"] = 1e3 * peer_seconds / calls;
    state.counters["faults"] = double(ours_faults) / calls;
    state.counters["peer_faults"] = double(peer_faults) / calls;
}

void BM_save_undo_snapshot(benchmark::State& state) {
    steady_allocator();
    qor::imagesList list(false);
    fill_list(list, int(state.range(0)), int(state.range(1)));
    // A previous snapshot to replace, as in use; twice, so each side has made
    // the memory of two lists once before it is timed.
    plain_copy peer;
    for (int k = 0; k < 2; ++k) {
        save_undo_snapshot(list);
        peer.take(list);
    }
    in_turns(
        state, [] {}, [&] { save_undo_snapshot(list); }, [&] { peer.take(list); });
}

// "UnDo" needs a fresh snapshot before each call.
void BM_undo_last_operation(benchmark::State& state) {
    steady_allocator();
    qor::imagesList list(false);
    fill_list(list, int(state.range(0)), int(state.range(1)));
    plain_copy peer;
    peer.take(list);
    in_turns(
        state, [&] { save_undo_snapshot(list); }, [&] { undo_last_operation(list); },
        [&] { peer.take(list); });
}

} // namespace

BENCHMARK(BM_save_undo_snapshot)->Args({16, 512})->Args({4, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_undo_last_operation)->Args({16, 512})->Args({4, 2048})->Unit(benchmark::kMillisecond);
