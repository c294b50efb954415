#pragma once

// The node the point dialog edits; the dialog that picks it fills this.
struct edit_point_record {
    int block = -1;
    int node = -1;
};
edit_point_record& edit_point_pick();

