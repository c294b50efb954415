#pragma once

// "Mark Options": the marker size, the cap area searched around a click and
// what a click does. The choices live for the process and are stored at every
// closing of the dialog, OK or Cancel alike.
#include "ui/dialog.h"

// What a click of the marking tool does.
enum mark_regime : int {
    regime_add = 0,
    regime_move = 1,
    regime_activate = 2,
    regime_delete = 3,
};

struct mark_options {
    int size = 0;   // 0..5: markers of 3, 5, 7, 9, 11, 15 pixels
    int cap = 4;    // 0..5: cap areas 1x1, 4x4, 8x8, 12x12, 16x16, 24x24
    int regime = 0; // mark_regime
};

// The one set of the process.
mark_options& marking_options();
// The marker size in pixels and the cap's half-size in window pixels of an
// index; an index out of 0..5 (a damaged setting) counts as the nearest one.
int marker_size_pixels(int size_index);
int cap_half_size(int cap_index);

class dlgMarkers : public ui::dialog {
public:
    static constexpr int IDD = 203;
    static constexpr int IDC_SIZE_FIRST = 1031;   // 1031 .. 1036
    static constexpr int IDC_CAP_FIRST = 1015;    // 1015 .. 1020
    static constexpr int IDC_REGIME_FIRST = 1041; // 1041 .. 1044

    explicit dlgMarkers(mark_options& options, ui::window* parent = nullptr);

    // The stored choices, the current ones as defaults, shown by the buttons.
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange& dx) override;
    // Both store the choices before closing.
    void on_ok() override;
    void on_cancel() override;

    mark_options& options;

private:
    void store();
};
