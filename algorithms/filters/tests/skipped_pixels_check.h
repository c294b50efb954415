#pragma once
// Checks that a filter neither changes the pixels it skips (background or
// outside the ROI) nor, unless it reads them, lets their values steer the
// processed results: it runs twice, the second time with other values at
// the skipped pixels (tests only).

#include "image_samples.h"

#include <gtest/gtest.h>

#include <string>

// run(data) filters data with the masks b and r.
template <class Run>
void expect_skipped_pixels_kept(const std::string &name, const float_store &d0, const bool_store &b,
                                const bool_store &r, Run run, bool reads_skipped) {
    const int nx = d0.size[0], ny = d0.size[1];
    float_store d = samples::copy_of(d0), e = samples::copy_of(d0);
    run(d);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!algo::processed(b(x, y), r(x, y)))
                e(x, y) = 20.0f + float((x * 7 + y * 3) % 50);
    const float_store e0 = samples::copy_of(e);
    run(e);
    bool independent = true;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!algo::processed(b(x, y), r(x, y))) {
                EXPECT_EQ(d(x, y), d0(x, y)) << name << " " << x << "," << y;
                EXPECT_EQ(e(x, y), e0(x, y)) << name << " " << x << "," << y;
            } else {
                independent = independent && d(x, y) == e(x, y);
            }
        }
    if (!reads_skipped) {
        EXPECT_TRUE(independent) << name;
    }
}
