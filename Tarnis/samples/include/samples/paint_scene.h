#pragma once

// A synthetic paint test written as a project folder: a cambered, twisted
// plate seen by a known camera, its images through the two paints at wind off
// and wind on, the marker files, camera, paint calibration, flow conditions,
// grid and project file, all through the suite's own writers. The truth comes
// back with it, in the geometry the conversion ends in: wind off, free of the
// lens distortion.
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
    unsigned noise_seed = 1;
};

struct scene_truth {
    std::string project; // path of the project file
    int width = 0, height = 0;
    // Per pixel of the wind-off, distortion-free image.
    float_store pressure, p_pstat, cp;
    // On the plate; inner: on the plate and at least 3 pixels in from its outline.
    bool_store painted, inner;
    // Per grid node, in node order: its pixel position in that image and its truth.
    std::vector<double> node_x, node_y, node_pressure, node_p_pstat, node_cp;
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
