#pragma once

// Open and Save As dialogs for marker files: the image markers of the camera
// and result images, and the markers on the grid.
#include "kel/export.h"

#include <string>

namespace ui {
class window;
}

// Types offered: "mrk", "mpt" (v.2.52), "inm" (v.2.00). True when a file was
// chosen; its path is then in `path`, which also gives the start name.
KEL_API bool choose_image_markers_file(bool open, std::string& path, ui::window* owner = nullptr);
// Types offered: "mrk", "apm" (v.2.52).
KEL_API bool choose_geometry_markers_file(bool open, std::string& path,
                                          ui::window* owner = nullptr);
