#pragma once

// Bodies under test: a list holding one image of random values and masks, the
// dialogs driven through the headless script, and the expected result made by
// calling the routine directly on a copy.
#include "dialog_fixtures.h"
#include "tarnis_fixtures.h"

#include "api/image.h"
#include "api/images_list.h"
#include "varnok_test/random_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tarnis_test {

class operation_test : public dialog_test {
  protected:
    qor::imagesList list;

    // The current image: random finite values and masks, two markers.
    qor::image &add_random(int nx, int ny, std::uint32_t seed) {
        auto im = varnok_test::random_image({nx, ny, seed, 0.2, 0.7, false});
        im->data().name = "random" + std::to_string(seed);
        im->markers.add_xy(3, 4, true, 1);
        im->markers.add_xy(7, 2, false, 2);
        qor::image *added = list.add(im.release(), true);
        list.select(list.position_of(added));
        return *added;
    }
};

// A smooth image of Gaussian blobs of several sizes, moved by (dx, dy) and
// turned by angle degrees about (nx / 2, ny / 2); background off, ROI on.
inline std::unique_ptr<qor::image> smooth_image(int nx, int ny, double dx = 0, double dy = 0,
                                                double angle = 0, const std::string &name = "s") {
    struct blob {
        double u, v, size, height;
    };
    static const blob blobs[] = {{-0.25, -0.2, 0.07, 1.0}, {0.15, 0.1, 0.11, 0.7},
                                 {0.05, -0.3, 0.05, -0.8}, {0.28, 0.3, 0.09, 0.9},
                                 {-0.2, 0.27, 0.06, 0.6},  {0.3, -0.15, 0.04, -0.5},
                                 {-0.05, 0.02, 0.16, 0.4}, {-0.32, 0.05, 0.03, 0.8},
                                 {0.1, 0.35, 0.035, -0.7}, {-0.1, -0.38, 0.045, 0.5}};
    auto im = std::make_unique<qor::image>(nx, ny);
    im->data().name = name;
    const double n = std::min(nx, ny);
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double px = x - nx / 2 - dx, py = y - ny / 2 - dy;
            const double u = (c * px + s * py) / n, v = (-s * px + c * py) / n;
            double value = 0;
            for (const blob &b : blobs) {
                const double r2 = (u - b.u) * (u - b.u) + (v - b.v) * (v - b.v);
                value += b.height * std::exp(-r2 / (b.size * b.size));
            }
            im->data()(x, y) = float(100 * value);
        }
    return im;
}

// Bit for bit (NaN included), so a routine called twice alike compares equal.
inline bool same_bits(const auto &a, const auto &b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1] &&
           std::memcmp(a.data, b.data, a.count * sizeof(*a.data)) == 0;
}

inline void expect_same_masks(const qor::image &a, const qor::image &b) {
    EXPECT_TRUE(same_bits(a.bkgr_const(), b.bkgr_const()));
    EXPECT_TRUE(same_bits(a.roi_mask(), b.roi_mask()));
}

// No background, ROI everywhere.
inline bool masks_reset(const qor::image &im) {
    const auto &b = im.bkgr_const();
    const auto &r = im.roi_mask();
    for (std::uint64_t k = 0; k < b.count; ++k)
        if (b.data[k] || !r.data[k])
            return false;
    return true;
}

} // namespace tarnis_test
