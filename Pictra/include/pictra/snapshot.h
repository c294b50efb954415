#pragma once

// The test runs' picture of the main window: a PNG of what the window shows and,
// beside it with the extension ".txt", a dump of its real widgets.
#include <string>

namespace ui {
class frame_window;
} // namespace ui

// Needs the fltk backend; false (and logged) when the window is not shown or a
// file cannot be written.
bool take_snapshot(ui::frame_window& frame, const std::string& png_path);

// "shot.png" -> "shot.txt"; another name gets ".txt" added.
std::string dump_path_of(const std::string& png_path);
