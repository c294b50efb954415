#pragma once

// Open Project: a deformation project file chosen by the user, read into the
// project state with every file it names checked, the cameras' records and
// markers read and their images put into the images list.
#include "api/images_list.h"

#include <string>

namespace ruzure {

// The menu action: the Open dialog, then, when images are open, the question
// whether they may go (Yes closes the project and empties the list first).
void open_deformation_project(qor::imagesList &list);

// Reads the project at the path into the state and its images into the list,
// asking the user where a file is broken. Ends early, keeping what was done,
// when the user answers No to going on. Relative paths are taken in the
// current folder; the project's own names are taken in the project's folder.
void open_deformation_project_file(qor::imagesList &list, const std::string &path);

} // namespace ruzure
