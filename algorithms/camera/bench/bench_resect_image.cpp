// The sampling of the resection: every node projected through the camera and
// the image's bilinear value taken there.
#include "algorithms/camera/resect_image.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_resect_image_sampling(benchmark::State &state) {
    const int nodes = int(state.range(0));
    qor::cameraFeatures cam;
    cam.ncx = cam.nfx = 2048;
    cam.ncy = cam.nfy = 1536;
    cam.dx = cam.dy = 0.0065;
    cam.cx = 1024;
    cam.cy = 768;
    resect_camera rows;
    // Both rows carry the same entries 4 to 7 and differ only in where the 25 stands, at entry 1
    // for X and entry 2 for Y.
    rows.x_row = {0, 25, 0, 0, 2000, 0, 0, 1};
    rows.y_row = {0, 0, 25, 0, 2000, 0, 0, 1};
    qor::image img(2048, 1536);
    img.fill_background(false);
    // The values form a plane, so bilinear interpolation between pixels gives x + y again.
    for (int y = 0; y < img.ny; ++y)
        for (int x = 0; x < img.nx; ++x)
            img.data()(x, y) = float(x + y);
    std::vector<double> X(nodes), Y(nodes), Z(nodes), out(nodes);
    for (int k = 0; k < nodes; ++k) {
        X[k] = -300 + 600.0 * (k % 1000) / 999;
        // Integer division puts 1000 nodes on each grid row: 100000 nodes make 100 rows, with Y
        // from -200 to 196. Fewer than 1000 nodes would make the divisor zero.
        Y[k] = -200 + 400.0 * double(k / 1000) / (nodes / 1000);
        Z[k] = 20 * std::sin(X[k] / 100);
    }
    for (auto _ : state) {
        for (int k = 0; k < nodes; ++k)
            out[k] = sample_image_at_point(X[k], Y[k], Z[k], cam, rows, img);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(BM_resect_image_sampling)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
