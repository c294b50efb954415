#pragma once

// A chart's text: the system window-text colour on a transparent background,
// aligned at the point as asked. Both programs' chart windows write with it.
#include "ui/dc.h"

#include <string>

void chart_text(ui::dc &dc, ui::point at, unsigned alignment, const std::string &text);
