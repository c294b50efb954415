#pragma once

// Small images made in code, and a deep comparison of two images.
#include "api/image.h"
#include "api/images_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tarnis_test {

// An image named by its data store, with values, a few background pixels, an
// ROI without its first row and `markers` markers, all depending on the seed.
inline std::unique_ptr<qor::image> make_image(int nx, int ny, int seed, const std::string& name,
                                              int markers = 2) {
    auto im = std::make_unique<qor::image>(nx, ny);
    im->data().name = name;
    im->info.name = name + ".imp";
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            im->data()(x, y) = float(seed * 1000 + x + 7 * y);
            im->bkgr()(x, y) = (x + y + seed) % 5 == 0;
            im->roi()(x, y) = y > 0;
        }
    for (int k = 0; k < markers; ++k)
        im->markers.add_xy(seed + k, k, true, k + 1);
    return im;
}

// A list of images named "a", "b", "c" ... of the given sizes.
inline void fill_list(qor::imagesList& list, std::initializer_list<std::pair<int, int>> sizes) {
    int seed = 1;
    for (auto [nx, ny] : sizes) {
        list.add(make_image(nx, ny, seed, std::string(1, char('a' + seed - 1))).release(), true);
        ++seed;
    }
}

// Same size, values, background and ROI.
inline bool same_pixels(const qor::image& a, const qor::image& b) {
    if (a.nx != b.nx || a.ny != b.ny)
        return false;
    for (int y = 0; y < a.ny; ++y)
        for (int x = 0; x < a.nx; ++x)
            if (a.data_const()(x, y) != b.data_const()(x, y) ||
                a.bkgr_const()(x, y) != b.bkgr_const()(x, y) ||
                a.roi_mask()(x, y) != b.roi_mask()(x, y))
                return false;
    return true;
}

inline void expect_same_store(const auto& a, const auto& b) {
    ASSERT_EQ(a.size[0], b.size[0]);
    ASSERT_EQ(a.size[1], b.size[1]);
    EXPECT_EQ(a.name, b.name);
    EXPECT_TRUE(std::equal(a.data, a.data + a.count, b.data));
}

// Values, masks, markers and names alike; nothing shared.
inline void expect_same_image(const qor::image& a, const qor::image& b) {
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.data_store, b.data_store);
    EXPECT_NE(a.bkgr_store, b.bkgr_store);
    EXPECT_NE(a.roi_store, b.roi_store);
    EXPECT_NE(a.data_const().data, b.data_const().data);
    expect_same_store(a.data_const(), b.data_const());
    expect_same_store(a.bkgr_const(), b.bkgr_const());
    expect_same_store(a.roi_mask(), b.roi_mask());
    EXPECT_EQ(a.info.name, b.info.name);
    ASSERT_EQ(a.markers.size(), b.markers.size());
    for (int k = 0; k < a.markers.size(); ++k) {
        EXPECT_EQ(a.markers.at(k).x, b.markers.at(k).x);
        EXPECT_EQ(a.markers.at(k).y, b.markers.at(k).y);
        EXPECT_EQ(a.markers.at(k).id, b.markers.at(k).id);
    }
}

} // namespace tarnis_test
