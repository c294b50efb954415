// The drivers as the operations run them: "Fenwa" on a 2048 x 2048 pair
// (Pyramid, iterations 1 and 3), "Fenwa Massive" over 10 images of
// 1024 x 1024 written as IMP files (time per image), and the revision of 500
// pit markers. No peer: these are reported.
#include "fenwa/drivers.h"
#include "fenwa/marker_reviser.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;

// A speckle of about 2 pixels from a few hundred plane waves, moved by a
// smooth field of up to 2 pixels; values 300 to 500.
std::unique_ptr<qor::image> paint(int side, double amplitude, unsigned seed) {
    // The fixed seed gives each call the same waves, so two paints show one pattern and differ
    // only in displacement and noise. Were the waves drawn from the seed argument, there would be
    // nothing to align.
    std::mt19937 rng(7);
    std::normal_distribution<double> k(0.0, 0.5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    struct wave {
        double kx, ky, phase;
    };
    std::vector<wave> waves(64);
    for (wave &w : waves)
        w = {k(rng), k(rng), 2 * M_PI * u(rng)};
    // A second generator, so that the caller's seed changes the noise and leaves the waves alone.
    std::mt19937 noise_rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    auto im = std::make_unique<qor::image>(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // dx varies with y and dy with x. The constants stay at amplitude 0 too, so they
            // cancel between two paints: at y = 225 the sine is 1, and amplitude 2 gives 2.4
            // against 0.4, a relative shift of 2 pixels.
            const double dx = amplitude * std::sin(2 * M_PI * y / 900.0) + 0.4;
            const double dy = amplitude * std::cos(2 * M_PI * x / 700.0) - 0.3;
            double s = 0;
            for (const wave &w : waves)
                s += std::cos(w.kx * (x - dx) + w.ky * (y - dy) + w.phase);
            im->data()(x, y) = float(400.0 + 100.0 * s / 8.0 + noise(noise_rng));
        }
    im->data().name = "run";
    return im;
}

void BM_fenwa_align(benchmark::State &state) {
    // Static, so both arguments share one pair: a paint costs 64 cosines for each of 4 million
    // pixels.
    static const std::unique_ptr<qor::image> a = paint(2048, 0.0, 1), b = paint(2048, 2.0, 2);
    qor::imagesList list(false);
    list.add(new qor::image(*a), false);
    list.add(new qor::image(*b), false);
    fenwa::fenwa_params p;
    fenwa::init_fenwa_params(p);
    p.reference = list.at(0);
    p.distorted = list.at(1);
    p.calculateRatio = false;
    p.markerCompensation = false;
    p.iterations = int(state.range(0));
    for (auto _ : state) {
        fenwa::fenwa_result r;
        fenwa::fenwa_align(p, r, list);
        // The driver adds its aligned image to the list; taking it off again, outside the timing,
        // leaves the two inputs for the next pass.
        state.PauseTiming();
        list.remove(list.count() - 1, false);
        state.ResumeTiming();
    }
    state.SetLabel("Pyramid");
}
BENCHMARK(BM_fenwa_align)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_fenwa_massive(benchmark::State &state) {
    qor::register_plugins("*.2dio", nullptr);
    // The process id keeps the folders of two concurrent runs apart.
    const fs::path folder = fs::temp_directory_path() / ("fenwa-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const int images = 10;
    {
        // The stream lives in its own block so that the list is flushed and closed before the
        // driver reads it.
        std::ofstream list_file(folder / "runs.lst");
        for (int i = 0; i < images; ++i) {
            const std::string path = (folder / ("run" + std::to_string(i) + ".imp")).string();
            // Image 0 has amplitude 0 and comes first in the list, which makes it the reference;
            // the amplitudes then rise by 0.3 to 2.7 pixels for image 9.
            write_image(*paint(1024, i == 0 ? 0.0 : 0.3 * i, 10 + unsigned(i)), path, "", true);
            list_file << path << "\n";
        }
    }
    qor::imagesList list(false);
    fenwa::fenwa_params p;
    fenwa::init_fenwa_params(p);
    p.fileList = (folder / "runs.lst").string();
    p.outputFile = (folder / "mean.imp").string();
    p.markerCompensation = false;
    for (auto _ : state) {
        fenwa::fenwa_result r;
        fenwa::fenwa_massive_align(p, r, list);
    }
    // The two flags together turn the count into seconds per image: 10 images in 5 s give 0.5.
    state.counters["per_image"] = benchmark::Counter(
        images, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fs::remove_all(folder);
}
BENCHMARK(BM_fenwa_massive)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_revise_pit_markers(benchmark::State &state) {
    // 25 x 20 dark discs of radius 4.5 on a bright paint, markers 2 px off.
    const int w = 1600, h = 1300;
    // The last disc centre is at (1520.3, 1220.6), so the discs stay well inside the image and the
    // pixel loops need no bounds test.
    qor::image im(w, h);
    im.fill_data(800.0f);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 25; ++i) {
            // The fractions put the centres between pixels. A reach of 6 pixels around the
            // truncated centre still covers the radius: for 80.3 it spans 74 to 86, and the disc
            // needs 75.8 to 84.8.
            const double cx = 80 + 60 * i + 0.3, cy = 80 + 60 * j + 0.6;
            for (int y = int(cy) - 6; y <= int(cy) + 6; ++y)
                for (int x = int(cx) - 6; x <= int(cx) + 6; ++x)
                    if (std::hypot(x - cx, y - cy) < 4.5)
                        im.data()(x, y) = 300.0f;
            im.markers.add_xy(cx + 2, cy - 1, true, j * 25 + i);
        }
    const qor::markersArray start = im.markers;
    fenwa::marker_reviser r(32);
    r.make_pit_template(8);
    for (auto _ : state) {
        // The revision moves the markers in place, so each pass must start again from the saved
        // ones; otherwise later passes would time markers already revised. This copy is part of
        // the measured time.
        im.markers = start;
        r.revise_image(im);
    }
    state.counters["per_marker"] = benchmark::Counter(
        500, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_revise_pit_markers)->Unit(benchmark::kMillisecond);

} // namespace
