#pragma once

// What the mouse is doing in the view: its mode and the program's one
// interaction state, read by the drawing and kept by the mouse handlers.
#include "api/xyz_vec.h"
#include "ui/types.h"

#include <vector>

enum class MouseMode : int {
    Rotate = 0,
    RotateX = 1,
    RotateY = 2,
    RotateZ = 3,
    ShiftXY = 4,
    ShiftZ = 5,
    Scroll = 6,
    Zoom = 7,
    ZoomRect = 8,
    Idle = 9,
    SelectPointer = 10,
    SelectLine = 11,
    SelectRectangle = 12,
    SelectFreeForm = 13,
    EditPoint = 14,
    FilterTemplate = 15,
    Chart = 16,
};

// Undo's flag is the program-wide `undo_available` of the document.
struct ViewInteraction {
    bool chart_shown = false;
    bool spectrum_bar_on = false;
    bool auto_rotate = false;
    bool point_mode_entered = false;
    bool button_down = false;
    ui::point press_point, last_point, previous_point; // client pixels, y down
    int last_move_clock = 0;                           // milliseconds
    unsigned last_move_flags = 0;                      // MK_ flags of the last move
    bool shift_right_held = false;
    bool node_found = false;
    double auto_rotate_angle = 0; // degrees
    qor::xyzVec<double> auto_rotate_axis;
    std::vector<ui::point> outline_points;
    bool spectrum_bar_drawn = false;
    bool spectrum_bar_dragging = false;
};

ViewInteraction& view_interaction();
