#pragma once
// Runs the image library's lane kernels at a given width while it lives, so a
// test can compare every width with the plain loops (tests only).

#include "../core/src/lane_kernels.h"

struct lane_width_limit {
    explicit lane_width_limit(int width) { algo::detail::limit_lane_width(width); }
    ~lane_width_limit() { algo::detail::limit_lane_width(16); }
    lane_width_limit(const lane_width_limit &) = delete;
    lane_width_limit &operator=(const lane_width_limit &) = delete;
};
