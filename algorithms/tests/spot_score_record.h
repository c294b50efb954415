#pragma once
// Scores a marker set against a spot image and records the figures as test
// properties named after the case (tests only).

#include "spot_images.h"

#include <gtest/gtest.h>

#include <string>

namespace samples {

inline spot_score recorded_score(const std::string &name, const spot_image &s,
                                 const qor::markersArray &m) {
    const spot_score sc = score_markers(s, m);
    ::testing::Test::RecordProperty(name + "_found_rate", std::to_string(sc.found_rate(s)));
    ::testing::Test::RecordProperty(name + "_extra", sc.extra);
    ::testing::Test::RecordProperty(name + "_mean_error", std::to_string(sc.mean_error));
    ::testing::Test::RecordProperty(name + "_max_error", std::to_string(sc.max_error));
    return sc;
}

} // namespace samples
