#pragma once
// Resection of an image onto the model grid: the camera is resected from the
// image's markers and the grid's 3-D markers, and every chosen node takes the
// image's value where it projects.

#include "algorithms/camera/resect.h"
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/image.h"

#include <string>

// True when the new field was written. Throws qor::AlgoError when the image,
// the mesh markers, the standard image markers or the grid's blocks are
// absent; passes on the solver's "Wrong resect type".
bool ResectImage(qor::field_data<double> &data, const qor::resect_options &settings,
                 bool interactive);

// The image's bilinear value where the camera puts (X, Y, Z); -1e10 outside
// 0 <= x < nx - 1, 0 <= y < ny - 1 or where the image holds no value.
double sample_image_at_point(double X, double Y, double Z, const qor::cameraFeatures &camera,
                             const resect_camera &rows, const qor::image &img);

// The field called `name`: appended when absent, reused when `reuse`, else
// the name takes "_" and the suffix until it is free. Negative when none.
int add_unique_field(qor::FieldMaster<qor::xyzVec<double>> &grid, const std::string &name,
                     const std::string &suffix, bool reuse);
