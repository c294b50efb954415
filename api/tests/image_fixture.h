/*
 * Builds a qor::image from plain lists and copies its values, background and ROI back out as
 * vectors, so that a test can compare whole images. The lists and the copies follow the same
 * storage order, so what make_image was given can be compared directly with what values_of,
 * background_of and roi_of return.
 */
#pragma once

// Small images made in code for the image tests. Pixel lists run row by row,
// x fastest; an empty mask list means no background, or every pixel in the ROI.
#include "api/image.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace image_fixture {

struct masks {
    std::vector<bool> background;
    std::vector<bool> roi;
    bool with_roi = true;

    masks() = default;
    masks(std::vector<bool> background_, std::vector<bool> roi_ = {}, bool with_roi_ = true)
        : background(std::move(background_)), roi(std::move(roi_)), with_roi(with_roi_) {}
};

inline masks without_roi() { return masks({}, {}, false); }

inline std::unique_ptr<qor::image> make_image(int nx, int ny, const std::vector<float>& values,
                                              const masks& m = {}) {
    auto im = std::make_unique<qor::image>();
    im->create({nx, ny}, true, true, m.with_roi, 5);
    im->clear_values();
    const size_t n = im->data().count;
    // A failed EXPECT does not stop the function, so the loops below check n as well.
    EXPECT_TRUE(values.size() <= n && m.background.size() <= n && m.roi.size() <= n)
        << "more pixels listed than the image holds";
    // A short list sets the first pixels only; the rest stay as create and clear_values left them.
    for (size_t k = 0; k < values.size() && k < n; ++k)
        im->data().data[k] = values[k];
    for (size_t k = 0; k < m.background.size() && k < n; ++k)
        im->bkgr().data[k] = m.background[k];
    // With with_roi false a given ROI list is ignored.
    for (size_t k = 0; m.with_roi && k < m.roi.size() && k < n; ++k)
        im->roi().data[k] = m.roi[k];
    return im;
}

inline std::vector<float> values_of(const qor::image& im) {
    const auto& d = im.data_const();
    return std::vector<float>(d.data, d.data + d.count);
}

inline std::vector<bool> background_of(const qor::image& im) {
    const auto& b = im.bkgr_const();
    return std::vector<bool>(b.data, b.data + b.count);
}

inline std::vector<bool> roi_of(const qor::image& im) {
    const auto& r = im.roi_mask();
    return std::vector<bool>(r.data, r.data + r.count);
}

} // namespace image_fixture
