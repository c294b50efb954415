#pragma once

// A synthetic deformation project written as a folder: the cambered, twisted
// plate of the two-camera tests with its markers, two pinhole cameras looking
// at it from either side, their wind-off and wind-on images and marker files,
// the camera files and the project file, all through the suite's own writers.
// The wind-on markers are the markers moved by a known smooth deformation,
// whose truth is written in the deformation data file's form.
#include "algorithms/camera/camera_model.h"
#include "api/camera_features.h"

#include <array>
#include <string>
#include <vector>

namespace samples {

struct deformation_scene_params {
    std::string name = "run7"; // project file stem
    int markers = 40;          // on the plate, 8 a row when it divides
    // Dark discs on a smooth background in the images, and marker files off
    // the true positions by up to 1 px; otherwise flat images with exact files.
    bool painted = false;
    unsigned seed = 1; // the markers' places on the plate, the painted files' offsets and noise
};

struct deformation_scene {
    std::string project_file; // <folder>/<name>.imd
    std::vector<std::string> cameras;
    // Per marker: the reference position and its true displacement.
    std::vector<std::array<double, 3>> positions, displacements;
};

// Writes the project into the folder (made when absent), with
// truth_deformation.dat. The image format plug-ins must be registered.
// qor::GenericError when a file cannot be written.
deformation_scene make_deformation_scene(const std::string &folder,
                                         const deformation_scene_params &params);

// A pinhole 2000 units from the origin, turned about X, then Y, then Z
// (radians), focus 16 mm on a 6 um sensor of 1536 x 1024: the rational model
// with a7 = b7 = 1.
camera_model pinhole_camera(double about_x, double about_y, double about_z);
// n markers on the cambered, twisted plate of 800 x 300 units, jittered by
// the seed.
std::vector<std::array<double, 3>> plate_markers(int n, unsigned seed);
// That sensor, and the camera file of a camera of the scene.
extern const reference_sensor scene_sensor;
qor::cameraFeatures scene_camera(const std::string &name);
// The pixel positions (rows from the top) of the points under the model.
std::vector<std::array<double, 2>> model_pixels(const camera_model &model,
                                                const std::vector<std::array<double, 3>> &points);
// The camera's pixel positions (rows from the top) of the points.
std::vector<std::array<double, 2>> scene_pixels(int camera,
                                                const std::vector<std::array<double, 3>> &points);

} // namespace samples
