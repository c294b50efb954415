#pragma once

// The clipboard calls of Copy, Cut and Paste, replaceable so that tests can
// make any one of them fail.
#include "ui/clipboard.h"

#include <cstdint>
#include <vector>

struct clipboard_calls {
    bool (*open)(ui::window*) = ui::open_clipboard;
    bool (*close)() = ui::close_clipboard;
    bool (*empty)() = ui::empty_clipboard;
    bool (*set)(unsigned, const std::vector<std::uint8_t>&) = ui::set_clipboard_data;
    bool (*get)(unsigned, std::vector<std::uint8_t>&) = ui::get_clipboard_data;
    bool (*available)(unsigned) = ui::is_clipboard_format_available;
};
clipboard_calls& clipboard_seam();
