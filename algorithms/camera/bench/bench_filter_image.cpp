/*
 * Measures the image filters by method and window size on random images that have no background
 * and a full ROI. One benchmark sets them beside the OpenCV blurs where that library is built in,
 * and runs them alone otherwise. The other sets the median beside a plain selection written here
 * as a filter class, which apply_filter drives pixel by pixel.
 */
#include "algorithms/camera/filter_image.h"

#include "algorithms/camera/filter_template.h"
#include "api/image.h"
#include "bench_image.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Every pixel good and inside the ROI; arguments: side, method, window.
void BM_filter_image(benchmark::State &state) {
    const int n = int(state.range(0)), method = int(state.range(1)), w = int(state.range(2));
    const float_store input = bench::random_image(n);
    qor::image img(n, n);
    img.fill_background(false);
    img.fill_roi(true);
    qor::filter_options o;
    o.method_id = method;
    o.dx = o.dy = w;
    // The input restored before each call: outside the timed part where a peer
    // runs beside (the peer writes another image).
    auto restore = [&] { std::copy_n(input.data, input.count, img.data().data); };
    auto ours = [&] {
        filter_image(img, o);
        benchmark::DoNotOptimize(img.data().data);
    };
#ifdef VARNOK_HAVE_OPENCV
    // src wraps the memory of input without copying it, so input must outlive the calls and stay
    // unchanged; the blurs write to dst.
    cv::Mat src(n, n, CV_32F, input.data), dst(n, n, CV_32F);
    // Median of floats only up to 5 x 5 in the peer.
    const int side = method == 4 ? std::min(w, 5) : w;
    bench::run_with_peer(
        state, ours,
        [&] {
            // Methods 2 and 3 both fall to the Gaussian. Its sigma of 0 makes OpenCV derive one
            // from the side: 1.7 for a side of 9. The side must be odd, as it is in the registered
            // sets.
            if (method == 4)
                cv::medianBlur(src, dst, side);
            else if (method == 1)
                cv::blur(src, dst, cv::Size(side, side));
            else
                cv::GaussianBlur(src, dst, cv::Size(side, side), 0);
            benchmark::DoNotOptimize(dst.data);
        },
        restore);
#else
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        ours();
    }
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

// Sixteen runs: two sides, four methods and two windows.
BENCHMARK(BM_filter_image)
    ->ArgsProduct({{512, 2048}, {1, 2, 3, 4}, {3, 9}})
    ->Unit(benchmark::kMillisecond);
// Method 4 is left out here, since the peer's median would stay at 5 x 5 while the window grows to
// 31.
BENCHMARK(BM_filter_image)
    ->ArgsProduct({{2048}, {1, 2, 3}, {5, 31}})
    ->Unit(benchmark::kMillisecond);

// The median beside the plain selection it replaces (every good pixel of the
// window gathered, the middle one selected); arguments: side, window.
class plain_median : public filter_template {
  public:
    using filter_template::filter_template;
    // The window bounds are inclusive at both ends, and background pixels are skipped, so n can be
    // smaller than the window's area.
    void filtered_value(int column, int row, float &value, bool &background) override {
        const window w = window_of(column, row);
        std::size_t n = 0;
        for (int y = w.y0; y <= w.y1; ++y)
            for (int x = w.x0; x <= w.x1; ++x)
                if (!(*background_)(x, y))
                    work_[n++] = (*values_)(x, y);
        // Only the first n entries belong to this pixel; the rest are left from earlier windows,
        // so the range must end at n. An even count takes the upper middle: with n = 4, index 2,
        // the third smallest. With n = 0 the range is empty and nothing moves.
        std::nth_element(work_.begin(), work_.begin() + std::ptrdiff_t(n / 2),
                         work_.begin() + std::ptrdiff_t(n));
        // The count goes along with the value, because a window without good pixels has only a
        // placeholder 0 to hand over.
        verdict(column, row, double(n), n ? work_[n / 2] : 0.0f, value, background);
    }

  private:
    // Allocated once per filter and reused for each pixel. The base class is constructed first, so
    // width and height are set by now; a window holding more pixels than their product would write
    // past the end.
    std::vector<float> work_ = std::vector<float>(std::size_t(width) * std::size_t(height));
};

void BM_filter_median_beside_plain(benchmark::State &state) {
    const int n = int(state.range(0)), w = int(state.range(1));
    const float_store input = bench::random_image(n);
    qor::image img(n, n), plain(n, n);
    for (qor::image *i : {&img, &plain}) {
        i->fill_background(false);
        i->fill_roi(true);
    }
    qor::filter_options o;
    o.method_id = 4;
    o.dx = o.dy = w;
    bench::run_with_peer(
        state,
        [&] {
            filter_image(img, o);
            benchmark::DoNotOptimize(img.data().data);
        },
        [&] {
            // This copy sits in the lambda itself, so any timing of the plain selection includes
            // it, as well as the making of S and of the filter.
            std::copy_n(input.data, input.count, plain.data().data);
            qor::image S(plain);
            plain_median f(S, w, w, 0, 0);
            apply_filter(plain, 0, f);
            benchmark::DoNotOptimize(plain.data().data);
        },
        [&] { std::copy_n(input.data, input.count, img.data().data); });
    state.SetItemsProcessed(state.iterations() * n * n);
}

// The loop count is fixed at 3. A 31 x 31 window gathers up to 961 values per pixel, about 252
// million reads for one pass at side 512.
BENCHMARK(BM_filter_median_beside_plain)
    ->Args({2048, 9})
    ->Args({512, 31})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
