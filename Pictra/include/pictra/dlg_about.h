#pragma once

// The About box: the program's icon drawn big, product, version, memory, disk
// and processor.
#include "ui/dialog.h"

namespace ui {
class dc;
} // namespace ui

// The owner-drawn button showing an icon magnified to its size, framed, with a
// shadow of 4 pixels at the right and the bottom.
class big_icon {
public:
    explicit big_icon(int icon_id = 0) : icon_id(icon_id) {}
    // Draws into the button's client pixels (0, 0, width, height).
    void draw_item(ui::dc& dc, const ui::rect& client) const;

    int icon_id; // 0: the application icon
};

class dlgAbout : public ui::dialog {
public:
    static constexpr int IDC_ICON = 1006;

    explicit dlgAbout(int icon_id, ui::window* parent = nullptr);
    bool on_init_dialog() override;

    big_icon icon;
};
