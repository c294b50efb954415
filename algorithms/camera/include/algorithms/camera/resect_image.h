#pragma once
// Resection of an image onto the model grid: the camera is resected from the
// image's markers and the grid's 3-D markers, and every chosen node takes the
// image's value where it projects.

#include "algorithms/camera/resect.h"
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/image.h"

#include <string>

// What a resection achieved, for a run without a user: the marker pairs the
// camera was resected from, and how far the resected camera puts the model's
// markers from where the image shows them, in pixels (with the standard
// markers: the image's markers moved onto the standard frame, those that
// found a partner there). Without a field, why; `by_count` when it is too few
// markers, which the resection names in the message `failure` then holds.
struct resection_residuals {
    int pairs = 0, compared = 0;
    double rms = 0, largest = 0;
    std::string failure;
    bool by_count = false;
};

// True when the new field was written. Throws qor::AlgoError when the image,
// the mesh markers, the standard image markers or the grid's blocks are
// absent; passes on the solver's "Wrong resect type".
bool ResectImage(qor::field_data<double> &data, const qor::resect_options &settings,
                 bool interactive, resection_residuals *residuals = nullptr);

// The image's bilinear value where the camera puts (X, Y, Z); -1e10 outside
// 0 <= x < nx - 1, 0 <= y < ny - 1 or where the image holds no value.
double sample_image_at_point(double X, double Y, double Z, const qor::cameraFeatures &camera,
                             const resect_camera &rows, const qor::image &img);

// The field called `name`: appended when absent, reused when `reuse`, else
// the name takes "_" and the suffix until it is free. Negative when none.
int add_unique_field(qor::FieldMaster<qor::xyzVec<double>> &grid, const std::string &name,
                     const std::string &suffix, bool reuse);

// The two grids have the same blocks with the same node counts.
bool same_counts(const qor::FieldMaster<qor::xyzVec<double>> &a,
                 const qor::FieldMaster<qor::xyzVec<double>> &b);
