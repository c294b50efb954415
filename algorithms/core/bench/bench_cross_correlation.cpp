// CrossCorrelation (phase-only, smoothing on) against the bare plans of the
// three N × N transforms it runs ("ratio", "best_ratio"), and against OpenCV's
// phase correlation of the same pair when it is there ("cv_best_ratio").
#include "algorithms/core/cross_correlation.h"
#include "bare_fft.h"
#include "bench_image.h"
#include "best_ratio.h"

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

void BM_CrossCorrelation(benchmark::State &state) {
    const int n = int(state.range(0));
    const float_store a = bench::random_image(n, 1), b = bench::random_image(n, 2);
    float_store surface(n, n);
    int sx = 0, sy = 0;
    auto ours = [&] { CrossCorrelation(a, b, surface, true, false, false, true, sx, sy); };

    bench::bare_fft plans(a, b);
    auto bare = [&] { plans.correlation(); };
    bench::run_with_peer(state, ours, bare);
    state.counters["best_ratio"] = bench::best_ratio(ours, bare);

#ifdef VARNOK_HAVE_OPENCV
    cv::setNumThreads(1);
    const cv::Mat ma(n, n, CV_32F, a.data), mb(n, n, CV_32F, b.data);
    auto peer = [&] { benchmark::DoNotOptimize(cv::phaseCorrelate(ma, mb)); };
    state.counters["cv_best_ratio"] = bench::best_ratio(ours, peer);
#endif
}

} // namespace

BENCHMARK(BM_CrossCorrelation)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
