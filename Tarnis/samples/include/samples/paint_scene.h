#pragma once

// A synthetic paint test written as a project folder: a cambered, twisted
// plate seen by a known camera, its images through the two paints at wind off
// and wind on, the marker files, camera, paint calibration, flow conditions,
// grid and project file, all through the suite's own writers. The truth comes
// back with it, in the geometry the conversion ends in: wind off, free of the
// lens distortion.
//
// By default the test is easy: the wind-on image moves as a whole, every
// image's markers are given, the sensor is ideal. The realistic options below
// make the test points a new user meets.
#include "algorithms/core/mask_arithmetic.h"
#include "api/plg3d_format_info.h"

#include <string>
#include <vector>

namespace samples {

struct scene_params {
    std::string name = "run12"; // project file stem
    int width = 640, height = 427;
    // Geometry markers on the plate: columns x rows (30 to 60 make a usual set).
    int marker_columns = 8, marker_rows = 5;
    // Grid nodes along the plate's span and chord.
    int grid_u = 41, grid_v = 15;
    // "double" (sensitive and reference paint) or "single" (sensitive only,
    // equal reference factors).
    std::string paint = "double";
    // 1: linear (Stern–Volmer), 2: quadratic calibration.
    int calibration = 2;
    // The model's motion between wind off and wind on, in pixels.
    double shift_x = 2.0, shift_y = 1.5;
    // Radial lens distortion at the image corners, in pixels (0: none); the
    // camera file then carries a2 and a4 and the project asks for the
    // distortion step.
    double corner_distortion = 0;
    // Flow: reference (wind-off) pressure, static and dynamic pressure in Pa.
    double p_ref = 100000, p_static = 90000, q = 20000;
    // The grid's file and writer; no writer: the samples' own text format.
    std::string grid_file = "grid.dat";
    plg3d_write_function grid_writer = nullptr;
    // Gaussian noise on the painted pixels of each source image, in counts
    // (0: none), the same for the same seed.
    double noise = 0;
    // Also the seed of the realistic test's marker layout, texture and camera noise.
    unsigned noise_seed = 1;

    // Realistic test points.
    // The wind-on pose: the model turned by `turn` degrees about an axis
    // mostly along its span and moved so that its centre moves by the shift,
    // seen through the camera's perspective, so the motion differs across the
    // image (false: the whole image moves by the shift).
    bool rigid_motion = false;
    double turn = 0;
    // Dark dots of this diameter in pixels at jittered places (0: the easy
    // sample's soft spots on a regular layout).
    double marker_size = 0;
    // No marker files for the images: Auto Mark finds the markers and numbers
    // them after the standard markers.
    bool find_markers = false;
    // The project's marker settings fit markers of this diameter (0: marker_size).
    double settings_size = 0;
    // A sensor with bias, dark current and hot pixels, vignetting and pixel
    // response, with the dark frames and flat fields that correct it;
    // double paint: a second sensor behind a beam splitter, offset by a
    // fraction of a pixel and turned. No background masks in the images.
    bool sensor = false;
    // A paint texture finer than the markers' spacing and a lamp spot on the model.
    bool texture = false;
    // Shot and read noise of frames averaged into each image, from the seed.
    bool camera_noise = false;
    // The images' file extension ("imp" or "spe").
    std::string image_extension = "imp";
};

// The realistic test point: every option above on, no noise.
scene_params realistic_params();

struct scene_truth {
    std::string project; // path of the project file
    int width = 0, height = 0;
    // Per pixel of the wind-off, distortion-free image.
    float_store pressure, p_pstat, cp;
    // On the plate; inner: on the plate and at least 3 pixels in from its
    // outline; judged: where a card is judged (inner, and for the realistic
    // test also away from the outline and the markers).
    bool_store painted, inner, judged;
    // The per-pixel noise (standard deviation) of each card that the sample's
    // noise model gives; empty without camera noise.
    float_store pressure_noise, p_pstat_noise, cp_noise;
    // Per grid node, in node order: its pixel position in that image and its truth.
    std::vector<double> node_x, node_y, node_pressure, node_p_pstat, node_cp;
    // How far the markers move between the wind-off and wind-on images, in pixels.
    double motion_least = 0, motion_most = 0;
};

// Writes the project into the folder (made when absent) and returns the truth.
// Needs the image format plug-in that writes ".imp" (loaded when absent) and
// installs the grid format below for ".dat". Throws the writers' errors.
scene_truth make_paint_scene(const std::string &folder, const scene_params &p);

// The plain text grid format of the samples: structured blocks with their
// nodes and double fields. Reads and writes.
plg3dFormatInfo grid_dat_format();
// Puts grid_dat_format among the process's field formats (once).
void install_grid_dat_format();

} // namespace samples
