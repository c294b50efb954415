/*
 * Writes one text in the system's window text colour, leaving the background visible behind it.
 */
#include "orvex/chart_text.h"

void chart_text(ui::dc &dc, ui::point at, unsigned alignment, const std::string &text) {
    dc.set_text_align(alignment);
    dc.set_text_color(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
    dc.set_bk_mode(ui::TRANSPARENT);
    dc.text_out(at.x, at.y, text);
}
