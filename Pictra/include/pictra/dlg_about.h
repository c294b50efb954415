#pragma once

// The About box: the program's icon drawn big, product, version, memory, disk
// and processor.
#include "orvex/about_box.h"

class dlgAbout : public about_box {
public:
    static constexpr int IDC_ICON = 1006;

    explicit dlgAbout(int icon_id, ui::window* parent = nullptr);
};
