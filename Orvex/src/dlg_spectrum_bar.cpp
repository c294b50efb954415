/*
 * Draws a vertical colour scale in a small topmost window, with ticks and labels beside it and a
 * clickable area that opens a modal options dialog. Limits, palette and flags live in the bar
 * object and painting only reads them; edit_options copies them into the shared options dialog and
 * takes them back after OK. Tick positions are cached, so make_ticks has to run after a change of
 * limits and before the next paint with axes on.
 */
#include "orvex/dlg_spectrum_bar.h"
#include "orvex/chart_text.h"
#include "orvex/resources.h"
#include "orvex/spectrum_draw.h"

#include "api/number_text.h"
#include "daxo/messages.h"
#include "ui/dib.h"
#include "ui/framework.h"

#include <cmath>

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t{dlgSpectrumBar::IDD, "", "MS Sans Serif", 8, {}};
    return t;
}

void line(ui::dc &dc, int x0, int y0, int x1, int y1) {
    dc.move_to(x0, y0);
    dc.line_to(x1, y1);
}

} // namespace

dlgSpectrumBar::dlgSpectrumBar() : dialog(resource()) {
    set_window_styles(ui::window_style::own_paint | ui::window_style::topmost);
    palette.reset();
    normal_cursor = ui::load_cursor(orvex::IDC_NORMAL);
    bar_cursor = ui::load_cursor(orvex::IDC_BUTTONS);
}

// One bar serves the whole program. It is built on the first call, so its limits, palette and
// position last from one showing to the next.
dlgSpectrumBar &spectrum_bar_dialog() {
    static dlgSpectrumBar dialog;
    return dialog;
}

dlgSpectrunOptions &spectrum_bar_options() {
    static dlgSpectrunOptions dialog;
    return dialog;
}

bool dlgSpectrumBar::on_init_dialog() {
    dialog::on_init_dialog();
    place_window();
    if (axes)
        make_ticks();
    invalidate(true);
    return true;
}

void dlgSpectrumBar::place_window() {
    // The framework's windows have no frame: the window is its client area.
    const ui::size client{client_width, bar_height + extra_height};
    set_client_size(client);
    // The pair (0, 0) stands for no position yet; any other value, such as one stored by
    // user_moved, is kept. The first placement puts the right edge on the middle of the screen and
    // the bottom edge 20 above the middle.
    if (position.x == 0 && position.y == 0) {
        const ui::size screen = ui::screen_size();
        position = {screen.cx / 2 - client.cx, screen.cy / 2 - client.cy - 20};
    }
    set_position(position);
}

void dlgSpectrumBar::make_ticks() {
    // The callbacks append through these counters, so they go back to zero first. Drawing stops at
    // the counts, which hides leftovers of a longer earlier set. The strip's bottom is paired with
    // the minimum, so values grow upwards.
    tick_count = label_count = 0;
    walk_legend_ticks(
        display_minimum, display_maximum, 10, strip.bottom, strip.top,
        [this](int, int y) { ticks[tick_count++] = y; },
        [this](int y, const std::string &text) {
            labels[label_count] = text;
            label_positions[label_count++] = y;
        });
}

void dlgSpectrumBar::draw_palette(ui::dc &dc) const {
    // Four 8-bit pixels fill exactly the 4-byte alignment a DIB row needs. Row k holds the index k
    // throughout, so the colour table alone decides what is seen.
    ui::dib bar(4, 128, 8);
    const size_t n = palette.entries.size();
    bar.info.header.clr_used = 128;
    bar.info.colors.resize(128);
    for (int k = 0; k < 128; ++k) {
        // The palette spread over the 128 rows: nothing past its end is read.
        const RGBA c = n ? palette.entries[size_t(k) * n / 128] : RGBA{};
        // Components are taken as 0 to 1 and rounded to a byte, so 0.5 becomes 128. With 256
        // palette entries row 127 shows entry 254, with 10 entries it shows entry 9.
        bar.info.colors[size_t(k)] = ui::rgb_quad{std::uint8_t(std::lround(c.blue * 255)),
                                                  std::uint8_t(std::lround(c.green * 255)),
                                                  std::uint8_t(std::lround(c.red * 255)), 0};
        std::uint8_t *row = bar.row(k);
        for (int x = 0; x < 4; ++x)
            row[x] = std::uint8_t(k);
    }
    dc.stretch_dib_bits(strip.left, strip.top, 16, 211, 0, 0, 4, 128, bar.bits.data(), bar.info,
                        ui::DIB_RGB_COLORS, ui::SRCCOPY);
}

void dlgSpectrumBar::draw_ticks(ui::dc &dc) const {
    const ui::pen old = dc.select_object(ui::pen::stock(ui::BLACK_PEN));
    line(dc, 35, 230, 35, 19);
    for (int i = 0; i < tick_count; ++i)
        line(dc, 38, ticks[i], 35, ticks[i]);
    for (int i = 0; i < label_count; ++i) {
        const int y = label_positions[i];
        line(dc, 38, y, 19, y);
        // A label at y 24 or higher up the window is left out, though its tick line is still
        // drawn, because the function name is written there with its bottom at 15.
        if (labels_shown && y > 24)
            chart_text(dc, {43, y + 3}, ui::TA_LEFT | ui::TA_BOTTOM, labels[i]);
    }
    dc.select_object(old);
}

void dlgSpectrumBar::on_paint(ui::dc &dc) {
    const ui::font old_font = dc.select_object(ui::font{font});
    dc.fill_solid_rect({0, 0, 80, 241}, ui::rgb(255, 255, 255));
    const ui::brush old_brush = dc.select_object(ui::brush::solid(ui::rgb(250, 230, 230)));
    dc.rectangle(options_box);
    dc.select_object(old_brush);
    chart_text(dc, {13, 261}, ui::TA_LEFT | ui::TA_BOTTOM, "Options");
    draw_palette(dc);
    if (axes)
        draw_ticks(dc);
    if (show_function_name)
        chart_text(dc, {33, 15}, ui::TA_CENTER | ui::TA_BOTTOM, shown_name);
    dc.select_object(old_font);
}

ui::cursor dlgSpectrumBar::cursor_at(ui::point pt) const {
    return clickable.contains(pt) ? bar_cursor : normal_cursor;
}

void dlgSpectrumBar::on_mouse_move(unsigned, ui::point pt) {
    ui::set_cursor(cursor_at(pt));
}

void dlgSpectrumBar::on_lbutton_down(unsigned, ui::point pt) {
    if (clickable.contains(pt))
        edit_options();
}

void dlgSpectrumBar::on_context_menu(ui::window *, ui::point) {}

void dlgSpectrumBar::user_moved(const ui::rect &r) {
    // The new corner is kept below so that place_window returns the window there at the next
    // initialisation.
    dialog::user_moved(r);
    position = {r.left, r.top};
}

void dlgSpectrumBar::edit_options() {
    dlgSpectrunOptions &d = spectrum_bar_options();
    d.F_min = to_precision<double>(display_minimum, 8);
    d.F_max = to_precision<double>(display_maximum, 8);
    d.data_minimum = to_precision<double>(data_minimum, 8);
    d.data_maximum = to_precision<double>(data_maximum, 8);
    d.Axes = axes;
    d.FunctionName = show_function_name;
    d.palette = palette;
    if (d.do_modal() != ui::IDOK)
        return;
    // Equal limits are refused as well as reversed ones. Nothing has been copied back yet, so the
    // bar keeps its old limits, flags and palette.
    if (d.F_min >= d.F_max) {
        qor::message(illegal_limits_text(d.F_min, d.F_max), false);
        return;
    }
    palette = d.palette;
    modified = true;
    display_minimum = d.F_min;
    display_maximum = d.F_max;
    axes = d.Axes != 0;
    show_function_name = d.FunctionName != 0;
    shown_name = function_name;
    // Needs the new display limits, so it follows their assignment. The palette's range is
    // likewise set after the palette was copied, because the copy would overwrite it.
    make_ticks();
    palette.set_range(display_minimum, display_maximum);
    invalidate(true);
}
