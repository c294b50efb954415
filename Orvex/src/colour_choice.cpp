/*
 * Converts between colours with components from 0 to 1 and the byte colours of the system's colour
 * dialog, and lets the user change a colour there. The caller's colour is written only after OK.
 */
#include "orvex/colour_choice.h"

#include "ui/common_dialogs.h"

#include <climits>
#include <cmath>

std::uint8_t colour_byte(double component) {
    const double scaled = std::trunc(component * 255.0);
    // Converting a NaN or a value outside int to int is undefined.
    if (!std::isfinite(scaled) || scaled < double(INT_MIN) || scaled > double(INT_MAX))
        return 0;
    // Keeps the low byte, so a component above 1 wraps round: 1.5 scales to 382 and gives 126.
    return std::uint8_t(static_cast<unsigned>(static_cast<int>(scaled)) & 0xFFu);
}

ui::colorref colorref_of(const RGBA &colour) {
    return ui::rgb(colour_byte(colour.red), colour_byte(colour.green), colour_byte(colour.blue));
}

bool choose_colour(RGBA &colour, ui::window *owner) {
    ui::color_dialog dialog(colorref_of(colour), owner);
    if (dialog.do_modal() != ui::IDOK)
        return false;
    const ui::colorref c = dialog.get_color();
    colour.red = ui::get_r(c) / 255.0;
    colour.green = ui::get_g(c) / 255.0;
    colour.blue = ui::get_b(c) / 255.0;
    return true;
}
