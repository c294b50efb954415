#pragma once
// Records the score of a marker search or revision on a synthetic spot image
// as test properties (<name>_found_rate, _extra, _mean_error, _max_error) and
// prints it (tests only).

#include "spot_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline void record_spot_score(const std::string &name, const samples::spot_image &s,
                              const samples::spot_score &sc) {
    ::testing::Test::RecordProperty(name + "_found_rate", std::to_string(sc.found_rate(s)));
    ::testing::Test::RecordProperty(name + "_extra", sc.extra);
    ::testing::Test::RecordProperty(name + "_mean_error", std::to_string(sc.mean_error));
    ::testing::Test::RecordProperty(name + "_max_error", std::to_string(sc.max_error));
    std::printf("%s: found %.3f extra %d mean %.4f max %.4f\n", name.c_str(), sc.found_rate(s),
                sc.extra, sc.mean_error, sc.max_error);
}

namespace samples {

// Scores a marker set against a spot image and records the figures.
inline spot_score recorded_score(const std::string &name, const spot_image &s,
                                 const qor::markersArray &m) {
    const spot_score sc = score_markers(s, m);
    record_spot_score(name, s, sc);
    return sc;
}

} // namespace samples
