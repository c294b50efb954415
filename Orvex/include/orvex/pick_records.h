#pragma once

// The node the point dialog edits and the neighbours the filter preview shows
// (the first pair is the centre); the dialogs that pick them fill these.
#include <utility>
#include <vector>

struct edit_point_record {
    int block = -1;
    int node = -1;
};
edit_point_record& edit_point_pick();

std::vector<std::pair<int, int>>& filter_neighbours();
