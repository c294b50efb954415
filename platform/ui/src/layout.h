#pragma once

// Automatic layout of a dialog template: rows of label and control, group boxes
// holding their rows, and a bottom row of buttons. The same rectangles serve
// every backend, so the layout is known (and checked) without a display.
#include "ui/dialog_template.h"
#include "ui/types.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {
class window;
} // namespace ui

namespace ui::detail {

// The extent of a label's text in the dialog's font: the widest line and the
// height of all lines, '&' marks left out.
using text_measure = std::function<size(const std::string &)>;

struct layout_result {
    std::vector<rect> frames; // one per template control, same order
    size client;
};

layout_result layout_template(const dialog_template &t, const text_measure &measure);

// Keeps a copy of each template a dialog is made from (ui::made_templates).
void note_template(const dialog_template &t);

// Where a window of this client size opens: at its kept position, else centred on
// its shown owner or on the screen, never beyond the screen's top left.
rect opening_rect(const window &w, size client, size screen);

} // namespace ui::detail
