// fft_nd forward on square grids against a bare single-precision plan of the
// same transform on the same data ("ratio"; "best_ratio" from the best times of
// both), and OpenCV's dft for information ("opencv_ratio", ours over OpenCV's).
#include "algorithms/core/fft.h"
#include "best_ratio.h"

#include <fftw3.h>

#include <random>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

void fill_random(float* v, std::size_t count) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::size_t k = 0; k < count; ++k)
        v[k] = u(rng);
}

void BM_fft_nd_forward(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::size_t floats = 2 * std::size_t(n) * n;
    algo::fft_floats ours_mem(floats), peer_mem(floats);
    fill_random(ours_mem.data(), floats);
    std::copy_n(ours_mem.data(), floats, peer_mem.data());
    complex_store data(int(floats), ours_mem.data());
    const int dims[2] = {n, n};

    auto* peer_values = reinterpret_cast<fftwf_complex*>(peer_mem.data());
    fftwf_plan plan =
        fftwf_plan_dft_2d(n, n, peer_values, peer_values, FFTW_BACKWARD, FFTW_ESTIMATE);
    auto ours = [&] { fft_nd(data, dims, 2, +1); };
    auto peer = [&] { fftwf_execute(plan); };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
    fftwf_destroy_plan(plan);

#ifdef VARNOK_HAVE_OPENCV
    cv::Mat m(n, n, CV_32FC2), out;
    fill_random(reinterpret_cast<float*>(m.data), floats);
    const double cv_s = bench::seconds_per_call([&] { cv::dft(m, out); });
    state.counters["opencv_ratio"] = bench::seconds_per_call(ours) / cv_s;
#endif
}

} // namespace

BENCHMARK(BM_fft_nd_forward)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
