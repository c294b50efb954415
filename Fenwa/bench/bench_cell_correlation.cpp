// The cell correlation: one cell's three transforms beside the same three on
// bare FFTW plans ("ratio" = ours over the peer's, timed in turns); the level
// measurement on a 2048 x 2048 textured pair (cell 16, step 8) per grid point,
// beside OpenCV's phaseCorrelate on the same cells when OpenCV is there; and
// both procedures at 1, 3 and 5 iterations.
#include "bare_fft.h"
#include "best_ratio.h"
#include "fenwa/alignment.h"
#include "fenwa/cell_aligner.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int side = 2048;

// Smoothed noise (a speckle of about 2 pixels), moved by 1.3, -0.6 pixels.
struct scene {
    std::unique_ptr<qor::image> reference, distorted;
    scene() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(0.0f, 200.0f);
        // The 8 spare rows and columns hold the reads beyond the image: the largest index is 2050
        // + 1 + 2 = 2053, below 2056.
        std::vector<float> noise(std::size_t(side + 8) * (side + 8));
        for (float &v : noise)
            v = u(rng);
        const auto at = [&](double x, double y) {
            // Bilinear in a 3 x 3 box mean of the noise.
            const int ix = int(x), iy = int(y);
            const double fx = x - ix, fy = y - iy;
            // The box starts at (i, j) instead of being centred there. Both images are sampled
            // through it, so this offset drops out of their relative shift.
            const auto box = [&](int i, int j) {
                float s = 0;
                for (int b = 0; b < 3; ++b)
                    for (int a = 0; a < 3; ++a)
                        s += noise[std::size_t(j + b) * (side + 8) + std::size_t(i + a)];
                return s / 9.0f;
            };
            return (1 - fy) * ((1 - fx) * box(ix, iy) + fx * box(ix + 1, iy)) +
                   fy * ((1 - fx) * box(ix, iy + 1) + fx * box(ix + 1, iy + 1));
        };
        reference = std::make_unique<qor::image>(side, side);
        distorted = std::make_unique<qor::image>(side, side);
        reference->recreate(side, side);
        distorted->recreate(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                reference->data()(x, y) = float(at(x + 3, y + 3));
                // Sampling at -1.3, +0.6 moves the pattern by +1.3, -0.6: what the reference shows
                // at (100, 100) is noise position (103, 103), which this image reaches at (101.3,
                // 99.4). The added 3 keeps coordinates positive, where int() rounds down as at()
                // needs.
                distorted->data()(x, y) = float(at(x + 3 - 1.3, y + 3 + 0.6));
            }
    }
};

const scene &the_scene() {
    // Built on first use and then shared by the field and procedure benchmarks, so neither times
    // the painting.
    static const scene s;
    return s;
}

void BM_cell_transforms(benchmark::State &state) {
    fenwa::fft_correlator c(16, 16);
    fenwa::float_store a, b;
    a.resize(32, 32);
    b.resize(32, 32);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1, 1);
    for (std::uint64_t k = 0; k < a.count; ++k)
        a.data[k] = u(rng), b.data[k] = u(rng);
    bench::bare_fft peer(a, b);
    c.load_window(c.store_a, a, 0, 0, false);
    c.load_window(c.store_b, b, 0, 0, false);
    // Two forward transforms and one backward, with no spectral product between them, so that the
    // arithmetic of the correlation stays out of the comparison.
    const auto ours = [&] {
        c.execute_forward();
        c.execute_backward();
    };
    for (auto _ : state)
        ours();
    state.counters["ratio"] = bench::best_ratio(ours, [&] { peer.correlation(); });
}
BENCHMARK(BM_cell_transforms);

void BM_measure_field(benchmark::State &state) {
    const scene &s = the_scene();
    const fenwa::bitmap ref(s.reference->data_const(), s.reference->bkgr_const());
    const fenwa::bitmap dis(s.distorted->data_const(), s.distorted->bkgr_const());
    // Made outside the timing: its correlator's plans serve every cell, and planning is not a cost
    // per point.
    fenwa::cell_aligner al(side, side, 16, 8);
    masked_vector_map f;
    // The three flags are high pass, phase and optical flow; outlier rejection keeps its default,
    // on, as for a level with no coarser estimate before it.
    const auto ours = [&] { al.measure_field(ref, dis, f, true, true, true); };
    for (auto _ : state)
        ours();
    // The grid includes both borders: 2048 / 8 + 1 = 257 points a side, 66049 in all, counting
    // those too near the border to be measured.
    const double points = double(side / 8 + 1) * (side / 8 + 1);
    state.counters["per_point"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
#ifdef VARNOK_HAVE_OPENCV
    // The same cells through phaseCorrelate (its own window and sub-pixel fit).
    cv::Mat a(side, side, CV_32F, const_cast<float *>(s.reference->data_const().data));
    // A header over the image's own pixels, with no copy and no ownership. It takes the rows to
    // follow each other without gaps, and the scene must outlive it.
    cv::Mat b(side, side, CV_32F, const_cast<float *>(s.distorted->data_const().data));
    const auto peer = [&] {
        // Centres run from 8 to 2032, 254 a side, so that each 16 x 16 rectangle lies inside the
        // image; OpenCV rejects one that reaches outside.
        for (int y = 8; y < side - 8; y += 8)
            for (int x = 8; x < side - 8; x += 8) {
                const cv::Rect r(x - 8, y - 8, 16, 16);
                benchmark::DoNotOptimize(cv::phaseCorrelate(a(r), b(r)));
            }
    };
    state.counters["ratio"] = bench::best_ratio(ours, peer, 1);
#endif
}
BENCHMARK(BM_measure_field)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_procedure(benchmark::State &state) {
    const scene &s = the_scene();
    fenwa::fenwa_params p;
    fenwa::init_fenwa_params(p);
    // Borrowed pointers: the parameter record owns no image, and the static scene outlives it.
    p.reference = s.reference.get();
    p.distorted = s.distorted.get();
    p.markerCompensation = false;
    p.iterations = int(state.range(1));
    for (auto _ : state) {
        // A new record for each pass; its destructor releases what it owns inside the loop, so
        // that release is timed as well.
        fenwa::fenwa_result r;
        if (state.range(0) == 1)
            fenwa::fenwa_pyramid_align(p, r);
        else
            fenwa::fenwa_multiscale_align(p, r);
    }
    state.SetLabel(state.range(0) == 1 ? "Pyramid" : "Multiscale");
}
// The product gives six runs: the first argument picks the procedure (1 pyramid, 0 multiscale),
// the second the iterations.
BENCHMARK(BM_procedure)
    ->ArgsProduct({{1, 0}, {1, 3, 5}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
