// The sampling step of the grid mapping over a 1000 x 1000 node grid from a
// 2048² image, against a plain loop of the projection and bilinear sampling
// over the same nodes; the dark subtraction and flat division of a 2048²
// image against a memcpy of it ("ratio").
#include "tarnis/pipeline/grid_mapping.h"
#include "tarnis/pipeline/stage_copies.h"

#include "peer.h"

#include "daxo/field_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using V = qor::xyzVec<double>;

// Values come from a generator seeded by the caller, so a given seed, size and range repeats the
// same image within a build and timings compare like with like.
qor::image random_image(int n, float lo, float hi, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> v(lo, hi);
    qor::image im(n, n);
    im.clear_values();
    auto &d = im.data();
    for (std::uint64_t i = 0; i < d.count; ++i)
        d.data[i] = v(random);
    return im;
}

void BM_SampleGridNodes(benchmark::State &state) {
    const int image_side = 2048, side = 1000;
    const qor::image im = random_image(image_side, 0, 1000, 5);
    qor::cameraFeatures camera;
    camera.nfx = camera.nfy = camera.ncx = camera.ncy = 1;
    camera.dx = camera.dy = 1;
    camera.cx = camera.cy = 0;
    // mapping_camera() hands out one record for the whole process, and sample_grid_nodes projects
    // through it without taking it as an argument. The rows must therefore be set before either
    // side runs; the plain loop reads the same record through this reference.
    resect_camera &rows = mapping_camera();
    rows.x_row = {20, 1900, 30, 5, 1, 0.01, 0.02, 0.05};
    rows.y_row = {10, 25, 1850, 8, 1, 0.01, 0.02, 0.05};
    rows.distortion = {1e-9, 1e-16};
    qor::field_data<double> &data = qor::get_field_data();
    // The field data outlives this function, so try_emplace keeps an entry left by an earlier
    // call, and the name and shown flag are set either way. Nodes get values only in visible
    // blocks.
    auto [base, made] = data.families.try_emplace(qor::base_family_name());
    base->second.name = qor::base_family_name();
    base->second.shown = true;
    qor::FieldMaster<V> grid;
    grid.set_nodes_number(0, side * side);
    // Nodes are stored with i running fastest: i = 3, j = 2 is node 2003 at (0.003, 0.002, 0.1).
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            grid.nodes[0].data[j * side + i] = V(i / double(side), j / double(side), 0.1);
    grid.set_topology(0, new qor::StructMesh(side, side));

    std::vector<double> plain(std::size_t(side) * side);
    auto peer = [&] {
        const auto &v = im.data_const();
        const V *p = grid.nodes[0].data;
        for (std::size_t k = 0; k < plain.size(); ++k) {
            double x = 0, y = 0;
            project_resected_point(camera, rows, p[k].x, p[k].y, p[k].z, x, y);
            // Same value as no_node_value, kept when the projection misses the image.
            double value = -1e10;
            // The upper bound is side - 1 because the pixel to the right and the one below are
            // read too: x = 2046.9 reads columns 2046 and 2047. NaN fails the comparisons and is
            // left out.
            if (x >= 0 && x < image_side - 1 && y >= 0 && y < image_side - 1) {
                const int ix = int(x), iy = int(y);
                const double fx = x - ix, fy = y - iy;
                // Blend along x on two rows, then along y. With pixels 100 and 200 and fx = 0.25,
                // c0 is 125. The cast makes the subtraction run in double.
                const double c0 = v(ix, iy) + (v(ix + 1, iy) - double(v(ix, iy))) * fx;
                const double c1 = v(ix, iy + 1) + (v(ix + 1, iy + 1) - double(v(ix, iy + 1))) * fx;
                value = c0 + (c1 - c0) * fy;
            }
            plain[k] = value;
        }
        benchmark::DoNotOptimize(plain.data());
    };
    // The grid is passed twice because it also supplies its own node positions.
    auto ours = [&] { benchmark::DoNotOptimize(sample_grid_nodes(grid, grid, camera, im)); };
    bench::run_with_peer(state, ours, peer);
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_SampleGridNodes)->Unit(benchmark::kMillisecond);

void run_correction(benchmark::State &state, bool (*correction)(qor::image &, const qor::image &),
                    float lo, float hi) {
    const int n = 2048;
    const qor::image original = random_image(n, 100, 4000, 7);
    const qor::image other = random_image(n, lo, hi, 9);
    qor::image im(original);
    std::vector<float> copy(std::size_t(n) * n);
    auto ours = [&] { benchmark::DoNotOptimize(correction(im, other)); };
    auto peer = [&] {
        // The yardstick is a plain copy of 2048 * 2048 floats, 16 MiB.
        std::memcpy(copy.data(), original.data_const().data, copy.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
    };
    // The correction changes im in place, so im is refilled from the untouched original; otherwise
    // a later run would correct values already corrected.
    auto prepare = [&] {
        std::memcpy(im.data().data, original.data_const().data, copy.size() * sizeof(float));
    };
    bench::run_with_peer(state, ours, peer, prepare);
}

void BM_SubtractDarkImage(benchmark::State &state) {
    // Dark values stay below 50 and the image starts at 100, so differences stay positive.
    run_correction(state, subtract_dark_image, 0, 50);
}
void BM_ApplyFlatImage(benchmark::State &state) {
    // The flat's range starts at 80, which keeps zero out of the divisors.
    run_correction(state, apply_flat_image, 80, 200);
}
BENCHMARK(BM_SubtractDarkImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFlatImage)->Unit(benchmark::kMillisecond);

} // namespace
