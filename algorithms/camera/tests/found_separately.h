#pragma once
// Marker sets of a conversion for the triangle matcher's tests and benchmark.

#include "algorithms/camera/match.h"

#include <cmath>
#include <random>
#include <vector>

// Markers found separately on two images of one spaced set, as a conversion
// finds them: each image keeps about two thirds of the set, a few more are
// stray, the image's are moved and turned with a pixel or two of noise and a
// few outliers. The reference triangle is chosen as match_by_triangles does
// with f = 0, from the first half of the reference markers.
inline void found_separately(int markers, unsigned seed, matching::point_list &ref,
                             matching::point_list &image, matching::point2 &p1,
                             matching::point2 &p2, matching::point2 &p3) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1), jitter(-6, 6), noise(-1.5, 1.5);
    const int side = int(std::ceil(std::sqrt(markers)));
    const double c = std::cos(0.005), s = std::sin(0.005), mid = 18.0 * side;
    for (int k = 0; k < markers + markers / 10; ++k) {
        const bool stray = k >= markers;
        const double x = stray ? unit(rng) * 36 * side : k % side * 36 + 18 + jitter(rng),
                     y = stray ? unit(rng) * 36 * side : k / side * 36 + 18 + jitter(rng);
        if (unit(rng) < (stray ? 0.5 : 0.7))
            ref.x.push_back(x), ref.y.push_back(y);
        if (unit(rng) < (stray ? 0.5 : 0.7)) {
            const double far = unit(rng) < 0.05 ? 8 : 1;
            image.x.push_back(mid + c * (x - mid) - s * (y - mid) + 2 + far * noise(rng));
            image.y.push_back(mid + s * (x - mid) + c * (y - mid) - 1.5 + far * noise(rng));
        }
    }
    std::vector<double> xs = ref.x, ys = ref.y;
    const int k = ref.size() / 2;
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    for (int j = 1; j < k; ++j) {
        ix0 = xs[j] < xs[ix0] ? j : ix0, iy0 = ys[j] < ys[iy0] ? j : iy0;
        ix1 = xs[j] > xs[ix1] ? j : ix1, iy1 = ys[j] > ys[iy1] ? j : iy1;
    }
    const bool tall = ys[iy1] - ys[iy0] > xs[ix1] - xs[ix0];
    p1 = tall ? matching::point2{xs[ix0], ys[ix0]} : matching::point2{xs[iy0], ys[iy0]};
    p2 = tall ? matching::point2{xs[ix1], ys[ix1]} : matching::point2{xs[iy1], ys[iy1]};
    matching::farthest_from_line(p1, p2, xs, ys, k, p3);
}
