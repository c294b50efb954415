// The two alignment bodies and the rotation and scale registration on 512² and 2048² pairs (B is A
// moved by (3, -2)), the image chooser answered by the headless script, against OpenCV's phase
// correlation of the same pair when it is there ("ratio"). The registration's transforms as its
// body runs them (the decibel spectrum of each image, the correlation of the two polar-log images
// and of the two gradients) against bare FFTW plans of the same transforms and sizes ("ratio",
// "best_ratio"), also in process CPU time over all threads ("cpu_ratio", "ours_cpu_ms",
// "bare_cpu_ms") and with ours on one worker ("one_worker_cpu_ratio": the work without the row
// workers' hand-overs). Both sides run the same kind of transform (complex to complex, in place,
// estimated, single precision) on aligned grids: the bare plans made once up front, ours taken from
// the transform's plan cache.
#include "tarnis/operations/image_alignment.h"
#include "tarnis/operations/transform_operations.h"
#include "tarnis/operations/unregistered_operations.h"

#include "bare_fft.h"
#include "best_ratio.h"
#include "peer.h"

#include "algorithms/core/cross_correlation.h"
#include "algorithms/core/row_workers.h"

#include "api/image.h"
#include "api/images_list.h"
#include "ui/framework.h"
#include "ui/script.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

qor::image *smooth(int n, double dx, double dy) {
    auto *im = new qor::image(n, n);
    for (int y = 0; y < n; ++y) {
        float *v = im->data().row(y);
        for (int x = 0; x < n; ++x) {
            const double u = (x - dx) * 40.0 / n, w = (y - dy) * 40.0 / n;
            v[x] = float(100 * std::sin(u * 0.7 + std::cos(w * 0.3)) * std::cos(w * 0.5) +
                         50 * std::exp(-((u - 15) * (u - 15) + (w - 22) * (w - 22)) / 20));
        }
    }
    return im;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Process CPU seconds of one call, best of a few after a warm-up call: the row workers' time
// counts, so a side that spreads its passes over threads is not flattered by a quiet machine.
double cpu_seconds_per_call(const std::function<void()> &f, int rounds = 5) {
    f();
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = process_cpu_seconds();
        f();
        best = std::min(best, process_cpu_seconds() - t0);
    }
    return best;
}

// The wall and CPU comparisons of ours with the bare plans.
void run_with_bare(benchmark::State &state, const std::function<void()> &ours,
                   const std::function<void()> &bare) {
    bench::run_with_peer(state, ours, bare);
    state.counters["best_ratio"] = bench::best_ratio(ours, bare);
    const double o = cpu_seconds_per_call(ours), p = cpu_seconds_per_call(bare);
    algo::detail::force_row_workers(1);
    const double alone = cpu_seconds_per_call(ours);
    algo::detail::force_row_workers(0);
    state.counters["ours_cpu_ms"] = 1e3 * o;
    state.counters["bare_cpu_ms"] = 1e3 * p;
    if (p > 0) {
        state.counters["cpu_ratio"] = o / p;
        state.counters["one_worker_cpu_ratio"] = alone / p;
    }
}

void run_body(benchmark::State &state, void (*body)(qor::imagesList &)) {
    const int n = int(state.range(0));
    ui::start(ui::backend_kind::headless);
    ui::script &script = ui::headless_script();
    qor::imagesList list(false);
    qor::image *a = list.add(smooth(n, 0, 0), false);
    qor::image *b = list.add(smooth(n, 3, -2), false);
    qor::arrayStore<float, 2> original;
    original = a->data_const();
    auto ours = [&] {
        a->data() = original;
        list.select(0);
        script.dialog("Image").select(1446, 1);
        body(list);
        script.clear_shown();
    };
#ifdef VARNOK_HAVE_OPENCV
    cv::setNumThreads(1);
    // The peer reads copies: each call of ours gives A a new buffer and moves it.
    const cv::Mat ma = cv::Mat(n, n, CV_32F, original.data).clone();
    const cv::Mat mb = cv::Mat(n, n, CV_32F, b->data().data).clone();
    auto peer = [&] { benchmark::DoNotOptimize(cv::phaseCorrelate(ma, mb)); };
    bench::run_with_peer(state, ours, peer);
#else
    (void)b;
    for (auto _ : state)
        ours();
#endif
}

void BM_ShiftOnlyAlignment(benchmark::State &state) {
    run_body(state, op_shift_only_alignment);
}
void BM_MellinAlignment(benchmark::State &state) {
    run_body(state, op_mellin_alignment);
}
void rotation_scale_registration(qor::imagesList &list) {
    op_rotation_scale_registration(list);
}
void BM_RotationScaleRegistration(benchmark::State &state) {
    run_body(state, rotation_scale_registration);
}

// Two decibel spectra against two bare forward transforms.
void BM_RegistrationSpectra(benchmark::State &state) {
    const int n = int(state.range(0));
    std::unique_ptr<qor::image> a(smooth(n, 0, 0)), b(smooth(n, 3, -2));
    float_store d(n, n), e(n, n);
    // The body takes the spectra of images, not of spectra, and how many values reach the
    // logarithm depends on that: every call starts from copies of the images (counted as ours).
    auto ours = [&] {
        d = a->data_const();
        e = b->data_const();
        tarnis::decibel_spectra(d, e);
    };
    bench::bare_fft plans(a->data_const(), b->data_const());
    auto bare = [&] {
        plans.forward();
        plans.forward();
    };
    run_with_bare(state, ours, bare);
}
// The two phase-only correlations against two bare sets of three transforms.
void BM_RegistrationCorrelations(benchmark::State &state) {
    const int n = int(state.range(0));
    std::unique_ptr<qor::image> a(smooth(n, 0, 0)), b(smooth(n, 3, -2));
    const float_store &d = a->data_const(), &e = b->data_const();
    float_store surface(n, n);
    int dx = 0, dy = 0;
    auto ours = [&] {
        CrossCorrelation(d, e, surface, true, false, false, true, dx, dy);
        CrossCorrelation(d, e, surface, true, false, false, true, dx, dy);
    };
    bench::bare_fft plans(d, e);
    auto bare = [&] {
        plans.correlation();
        plans.correlation();
    };
    run_with_bare(state, ours, bare);
}

} // namespace

BENCHMARK(BM_RegistrationSpectra)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrationCorrelations)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftOnlyAlignment)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MellinAlignment)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationScaleRegistration)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
