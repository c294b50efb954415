#pragma once

// "New Bitmap Features": the size of a new image.
#include "ui/dialog.h"

class dlgNewBm : public ui::dialog {
public:
    explicit dlgNewBm(ui::window* parent = nullptr);
    void do_data_exchange(ui::data_exchange& dx) override;

    int height = 512;
    int width = 512;
};
