#pragma once
// The processing entries of the library: each shows its parameter dialog,
// remembers the parameters, runs under the wait cursor and leaves its results in
// the objects it was given. Errors of the core library pass to the caller.
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/image.h"
#include "api/images_list.h"
#include "qor/export.h"

// Marks the image's dots ("Automark").
QORLIB_API void ext_automark_image(qor::image &img);
// Filters the image in place ("Filter/Threshold", section "Filter").
QORLIB_API void ext_filter_image(qor::image &img);
// Makes the pressure field of the four wind-off and wind-on images ("Make Field
// P"); verbose receives the dialog's choice. True when the result was made (and,
// with resection on, carried onto the grid).
QORLIB_API bool ext_make_p(qor::imagesList &images, qor::field_data<double> &data, bool &verbose);
// Resects the image the field data points at, with a copy of the camera.
QORLIB_API void ext_resect_image(qor::field_data<double> &data, const qor::cameraFeatures &camera);
// Carries each chosen source image onto the grid; the image pointer is kept.
QORLIB_API void ext_resect_test_data(const qor::imagesList &images, qor::field_data<double> &data);
// Self-illumination correction of the current field function.
QORLIB_API void ext_self_illumination(qor::field_data<double> &data);
// Self-illumination correction of each chosen source field.
QORLIB_API void ext_self_illumination_test_data(qor::field_data<double> &data);
