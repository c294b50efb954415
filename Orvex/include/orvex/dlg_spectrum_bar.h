#pragma once

// The palette and limits of a function family, drawn as a colour bar with an
// axis and labels; a click on it edits them through the Fashion dialog. One
// object for the program; its window keeps its place between openings.
#include "orvex/dlg_spectrum_options.h"

#include "api/palette.h"
#include "ui/cursor.h"
#include "ui/dc.h"
#include "ui/dialog.h"

#include <string>

class dlgSpectrumBar : public ui::dialog {
  public:
    static constexpr int IDD = 236;
    static constexpr int max_ticks = 500;
    static constexpr int max_labels = 50;
    // Client pixels (y down).
    static constexpr ui::rect clickable{0, 0, 80, 266};
    static constexpr ui::rect strip{19, 20, 35, 231};
    static constexpr ui::rect options_box{5, 246, 55, 263};

    dlgSpectrumBar();
    bool on_init_dialog() override;
    void on_paint(ui::dc &dc) override;
    void on_mouse_move(unsigned flags, ui::point pt) override;
    void on_lbutton_down(unsigned flags, ui::point pt) override;
    void on_context_menu(ui::window *w, ui::point pt) override;
    // Where the user leaves the window it opens next time.
    void user_moved(const ui::rect &r) override;

    void place_window();
    void make_ticks();
    void draw_palette(ui::dc &dc) const;
    void draw_ticks(ui::dc &dc) const;
    // The cursor over the client point: 195 over the bar, 150 elsewhere.
    ui::cursor cursor_at(ui::point pt) const;
    // The Fashion dialog over the bar's limits, switches and palette.
    void edit_options();

    double display_minimum = 0, display_maximum = 1;
    double data_minimum = 0, data_maximum = 1;
    std::string function_name;
    std::string shown_name;
    ::palette palette;
    ui::point position; // (0, 0) until the first opening placed it
    int client_width = 80, bar_height = 256, extra_height = 10;
    int tick_unit = 5;
    bool unused_flag = true, axes = true, show_function_name = true, labels_shown = true;
    bool modified = false;
    int tick_count = 0, label_count = 0;
    int ticks[max_ticks] = {};
    std::string labels[max_labels];
    int label_positions[max_labels] = {};
    ui::cursor normal_cursor, bar_cursor;
    ui::log_font font{"Arial", 12, 400, false};
};

dlgSpectrumBar &spectrum_bar_dialog();
// The program's Fashion dialog that the bar dialog opens.
dlgSpectrunOptions &spectrum_bar_options();
