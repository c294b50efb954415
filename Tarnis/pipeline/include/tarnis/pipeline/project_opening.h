#pragma once

// Opening a project and converting a list of projects.
#include "api/images_list.h"

#include <string>

// "Open Project...": the file chosen in the project library's open dialog,
// then opened as bconvert_open_project_file does interactively.
void bconvert_open_project(qor::imagesList &list);

// Opens the project file at path into the list: its images, its step
// parameters over the remembered ones, the paint mode and the grid. A project
// with further test points converts and saves every point. Not interactive,
// no dialog is shown: a single-paint project takes the paint type dialog's
// stored choice unseen and the first test point converts with the scenario's
// remembered settings. True when the project is open for the pipeline (one
// test point) or every test point was converted and saved.
bool bconvert_open_project_file(qor::imagesList &list, const std::string &path, bool interactive);

// "Automatic Convert List...": converts and saves the project files chosen.
void bconvert_convert_list(qor::imagesList &list);
