#pragma once

// The About boxes' owner-drawn button: an icon magnified to the button's size,
// framed, with a shadow of 4 pixels at the right and the bottom.
#include "ui/types.h"

namespace ui {
class dc;
} // namespace ui

class big_icon {
public:
    explicit big_icon(int icon_id = 0) : icon_id(icon_id) {}
    // Draws into the button's client pixels (0, 0, width, height).
    void draw_item(ui::dc& dc, const ui::rect& client) const;

    int icon_id; // 0: the application icon
};
