#pragma once
// A random image with random background and ROI masks and an empty marker set,
// for the routines that carry masks and markers along.

#include "api/markers.h"

#include "image_samples.h"

#include <random>

namespace samples {

struct marked_image {
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers;

    marked_image(int nx, int ny, std::mt19937 &rng)
        : data(random_image(nx, ny, rng)), bkgr(random_mask(nx, ny, rng)),
          roi(random_mask(nx, ny, rng)) {}
};

} // namespace samples
