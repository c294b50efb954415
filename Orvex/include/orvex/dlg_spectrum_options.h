#pragma once

// The spectrum dialogs: "Fashion" (the paint limits of a colour legend, its
// axes and name switches and its palette) and "Set Palette" (a ".lut" file
// read into a palette).
#include "api/palette.h"
#include "ui/dialog.h"

#include <string>

class dlgSpectrunOptions : public ui::dialog {
  public:
    static constexpr int IDD = 192;
    static constexpr int IDC_RESTORE_LIMITS = 1165;
    static constexpr int IDC_F_MIN = 1166;
    static constexpr int IDC_F_MAX = 1167;
    static constexpr int IDC_AXES = 1168;
    static constexpr int IDC_FUNCTION_NAME = 1169;
    static constexpr int IDC_PALETTE = 1173;
    static constexpr int IDC_PICTURE_PLAIN = 1234;
    static constexpr int IDC_PICTURE_AXES = 1235;
    static constexpr int IDC_PICTURE_NAME = 1236;

    dlgSpectrunOptions();
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;

    // The pictures follow the switches; no function, no limits to edit.
    void update_controls();
    void restore_limits();
    void choose_palette();

    double F_min = 0, F_max = 0;
    int Axes = 0;
    int FunctionName = 0;
    int accepted = 0;
    double data_minimum = 0, data_maximum = 0;
    ::palette palette;
    int palette_chosen = 0;
};

class dlgSpectrumList : public ui::dialog {
  public:
    static constexpr int IDD = 219;

    dlgSpectrumList();
    // Asks for the file at once and ends: OK when one was chosen.
    bool on_init_dialog() override;

    ::palette palette;
    std::string path;
    bool chosen = false;
};

// "Function limits are illegal!\nF_min=...\nF_max=..." with 16 digits.
std::string illegal_limits_text(double f_min, double f_max);
