#pragma once

// The view's decorations and display font as the user chooses them: the
// "Decorations" dialog, the font settings kept for the process, and the layout
// numbers the decorations are drawn with.
#include "pictra/view_settings.h"

#include "ui/dialog.h"

#include <cstdint>
#include <string>

// The display font's settings as they are stored. Only face, height, weight and
// italic reach the drawing; the others are kept and stored as they came.
struct font_settings {
    int height = -10;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint8_t char_set = 0;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0x20; // swiss
    std::string face = "Arial";           // at most 31 characters
};

// The process's settings; display_font() is made from them.
font_settings& display_font_settings();
// display_font() made anew from the settings.
void make_display_font();

// "Decorations": five check boxes over a copy of the switches.
class dlgDecors : public ui::dialog, public decors_options {
public:
    static constexpr int IDD = 201;
    static constexpr int IDC_AXES = 1010;
    static constexpr int IDC_LATTICE = 1011;
    static constexpr int IDC_BAR = 1012;
    static constexpr int IDC_FUNCTION = 1013;
    static constexpr int IDC_INFO = 1014;

    explicit dlgDecors(const decors_options& switches, ui::window* parent = nullptr);
    void do_data_exchange(ui::data_exchange& dx) override;
};

bool operator==(const decors_options& a, const decors_options& b);

// The division count of the axes and the lattice: 10, less 2 while the axis band
// is wider than layout width * 2 / n; 0 means none are drawn.
int division_count(int axis_width, int layout_width);
// Rows of the colour bar for the paint indices lo..hi: hi - lo + 1 less its
// remainder mod 4.
int bar_rows(int lo, int hi);
