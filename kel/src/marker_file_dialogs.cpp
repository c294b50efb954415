/*
 * Asks the user for a marker file; labels and extensions are parallel lists, so the label and the
 * extension at the same position belong together and must be added or moved in pairs.
 */
#include "kel/marker_file_dialogs.h"

#include "api/file_dialogs.h"

bool choose_image_markers_file(bool open, std::string& path, ui::window* owner) {
    return choose_file_of_types(open,
                                {"Standard Image Markers", "Standard Image Markers v.2.52",
                                 "Standard Image Markers v.2.00"},
                                {"mrk", "mpt", "inm"}, path, "", owner);
}

bool choose_geometry_markers_file(bool open, std::string& path, ui::window* owner) {
    return choose_file_of_types(open, {"Geometry Markers", "Geometry Markers v.2.52"},
                                {"mrk", "apm"}, path, "", owner);
}
