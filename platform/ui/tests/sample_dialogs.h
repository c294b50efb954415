#pragma once

// Small dialogs shaped like the suite's own, shared by the framework's tests.
#include "ui/data_exchange.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

namespace sample {

// A copy of "New Bitmap Features": height (1058) is exchanged before width (1057).
class new_bitmap : public ui::dialog {
  public:
    int height = 512;
    int width = 512;

    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{206,
                                           "New Bitmap Features",
                                           "MS Sans Serif",
                                           8,
                                           {ui::edit(1058, "Height"), ui::edit(1057, "Width"),
                                            ui::ok_button(), ui::cancel_button()}};
        return t;
    }
    new_bitmap() : dialog(tmpl()) {}
    void do_data_exchange(ui::data_exchange &dx) override {
        dx.text(1058, height);
        dx.min_max(height, 8, 8192);
        dx.text(1057, width);
        dx.min_max(width, 8, 8192);
    }
};

// Three kinds of field in a row: int, double 0..100, text of at most 20.
class three_fields : public ui::dialog {
  public:
    int count = 1;
    double share = 50;
    std::string name = "first";

    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{300,
                                           "Three Fields",
                                           "MS Sans Serif",
                                           8,
                                           {ui::edit(1001, "Count"), ui::edit(1002, "Share"),
                                            ui::edit(1003, "Name"), ui::ok_button(),
                                            ui::cancel_button()}};
        return t;
    }
    three_fields() : dialog(tmpl()) {}
    void do_data_exchange(ui::data_exchange &dx) override {
        dx.text(1001, count);
        dx.text(1002, share);
        dx.min_max(share, 0.0, 100.0);
        dx.text(1003, name);
        dx.max_chars(name, 20);
    }
};

} // namespace sample
