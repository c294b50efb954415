#pragma once

// What the operation dialog sources share: the field kinds and template
// helpers by their short names, and the style bits of their controls.
#include "tarnis/dialogs/operation_dialog.h"
#include "ui/dialog_template.h"

namespace tarnis::dialog_source {

using tarnis::add_radios;
using tarnis::check;
using tarnis::display;
using tarnis::edit;
using tarnis::id_run;
using tarnis::map_empty;
using tarnis::operation_template;
using tarnis::radio;
using tarnis::radio_codes;
using tarnis::stored;
namespace style = ui::style;

constexpr unsigned digits = style::number;
constexpr unsigned shown_only = style::disabled;

// A static text given the width of its line: the natural width leaves no slack
// for the drawn font, so the text would wrap into a clipped second line.
inline ui::control_template one_line(int id, const char *text, int group, int width,
                                     unsigned styles = 0) {
    ui::control_template c = ui::static_text(id, text, group, styles);
    c.width = width;
    return c;
}

} // namespace tarnis::dialog_source
