#pragma once
// Runs a resizing routine into destinations of given sizes and checks the one
// text each shows; a refused size must leave the destination as it was
// (tests only).

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "marked_image.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace samples {

struct size_case {
    int nx, ny;
    std::string text; // empty: accepted
};

// call(destination) runs the routine; accepted(destination) checks an accepted size.
template <class Call, class Accepted>
void expect_size_checks(const std::vector<size_case> &cases, std::mt19937 &rng, Call call,
                        Accepted accepted) {
    for (const size_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny);
        message_recorder rec;
        algo::quiet_guard quiet; // does not silence these texts
        marked_image d(c.nx, c.ny, rng);
        d.markers.add_xy(2, 3, true, 1);
        const float_store data = copy_of(d.data);
        const bool_store bkgr = copy_of(d.bkgr), roi = copy_of(d.roi);
        call(d);
        if (c.text.empty()) {
            EXPECT_TRUE(rec.texts.empty());
            accepted(d);
            continue;
        }
        EXPECT_EQ(rec.texts, std::vector<std::string>{c.text});
        EXPECT_TRUE(same_bits(d.data, data));
        EXPECT_TRUE(same_bits(d.bkgr, bkgr));
        EXPECT_TRUE(same_bits(d.roi, roi));
        EXPECT_EQ(d.markers.size(), 1);
    }
}

} // namespace samples
