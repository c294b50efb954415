#pragma once
// Removal of the radial lens distortion of a camera image.

#include "qor/export.h"

namespace qor {
class image;
struct cameraFeatures;
}

// Resamples source into target (its size is the output grid) through the
// camera's radial model, carrying the background and ROI masks along and
// moving the markers by the model. The source is not changed.
QORLIB_API void correct_lens_distortion(const qor::image& source, qor::image& target,
                                        const qor::cameraFeatures& camera);
