#pragma once

// The files of the synthetic paint test around its images: the grid, the
// camera and paint files and the project that names them all.
#include "scene_geometry.h"
#include "scene_paint.h"

#include <string>

namespace samples::detail {

// Which of a project's files the test has.
struct project_files {
    std::string folder;
    bool two_paints = false;
    std::string off_s, on_s, off_r, on_r; // images
    std::string dark_s, dark_r, flat_s, flat_r;
    std::string marks_off_s, marks_on_s, marks_off_r, marks_on_r; // empty: markers not given
    std::string camera_s, camera_r;
};

// The grid over the plate, written with the writer the parameters name.
void write_scene_grid(const std::string &path, const scene_params &p);

// Camera, paint, flow and the project with its step parameters; the project
// record of the process is left as it was. Returns the project's path.
std::string write_scene_project(const scene_params &p, const project_files &f,
                                const qor::cameraFeatures &sens_camera,
                                const qor::cameraFeatures &refe_camera, const calibration &cal);

} // namespace samples::detail
