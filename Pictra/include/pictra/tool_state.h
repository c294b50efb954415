#pragma once

// The interaction state that every mouse tool of the image view shares.
#include "ui/types.h"

#include <vector>

// The tools, by the numbers the tool commands and handlers use.
enum tool_id : int {
    tool_none = 0,
    tool_pan = 1,      // Shift drag
    tool_zoom = 2,     // Ctrl drag
    tool_zoom_box = 3, // "Zoom &In"
    tool_chart = 4,
    tool_roi_box = 5,
    tool_roi_polygon = 6,
    tool_mark = 7,
};

struct tool_state {
    int state = tool_none;
    // Where a temporary drag returns, or a tool that ends without reset.
    int previous = tool_none;
    // The left button went down inside the destination and is not yet up.
    bool button_down = false;
    bool markers_hidden = false;
    bool chart_open = false;
    // Popup of the context menu: 1 while the chart tool runs, else 0.
    int menu_index = 0;
    int polygon_state = 0;
    std::vector<ui::point> polygon; // vertices in image pixels
    // Window points: where the left button last went down; the current point as
    // it was before the last mouse move (what the rubber bands last drew to); the
    // last mouse point, clamped into the destination rectangle.
    ui::point down, previous_point, current;
};
