#pragma once

// Automatic layout of a dialog template: rows of label and control, group boxes
// holding their rows, and a bottom row of buttons. The same rectangles serve
// every backend, so the layout is known (and checked) without a display.
#include "ui/dialog_template.h"
#include "ui/types.h"

#include <functional>
#include <string>
#include <vector>

namespace ui::detail {

using text_measure = std::function<int(const std::string &)>;

struct layout_result {
    std::vector<rect> frames; // one per template control, same order
    size client;
};

layout_result layout_template(const dialog_template &t, const text_measure &measure);

} // namespace ui::detail
