#pragma once

// The project's images and markers between its files and an images list.
#include "api/images_list.h"
#include "kel/export.h"

#include <string>

// Appends every image the project names, under its fixed name ("wind_off_sens",
// "Pressure" ...) with its ROI and marker files, and the list's own markers
// from Corr_mark_file; the last image becomes current. No image: a notice.
KEL_API void read_kel_images(qor::imagesList& list, bool unused = false);
// Nothing without an image or an image file. An empty marker file becomes the
// image file's name with ".mrk" (the caller's string is changed).
KEL_API void write_kel_markers(qor::image* im, std::string& image_file, std::string& marker_file,
                               bool unused = false);
// The markers of the six camera images of the list under the project's names.
KEL_API void write_all_kel_markers(qor::imagesList& list, bool unused = false);
// An empty image file becomes dir + the project's name + "_" + the image's
// name + ".imp", which ask lets the user change (cancel empties both names and
// writes nothing); an empty marker file is named after the image file.
KEL_API void write_kel_image(qor::image* im, std::string& image_file, std::string& marker_file,
                             bool ask);
// The camera images' markers, then the six result images under the project's
// names (empty names are filled in).
KEL_API void write_kel_images(qor::imagesList& list, bool ask);
