#pragma once

// One line of an edit control, cut at 260 characters. Part of the window-side core.
#include "ui/control.h"

#include <string>

std::string edit_line_text(const ui::control& edit, int line);
