#pragma once

// "Fashion": the display's paint limits, the palette file and the background
// colour. The document acts on the result.
#include "ui/dialog.h"

class image_palette;

class dlgFashion : public ui::dialog {
public:
    // The paint limits are offered with 4 significant digits.
    dlgFashion(image_palette* palette, double data_min, double data_max, double paint_min,
               double paint_max, ui::window* parent = nullptr);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange& dx) override;
    // The unrounded data limits into the edits.
    void on_restore_limits();

    double paint_max;
    double paint_min;
    image_palette* colors; // changed in place by the colour buttons
    double data_min;
    double data_max;
};
