#pragma once
// The filter driver: threshold cuts and window filters over one image.

#include "algorithms/camera/filter_options.h"

namespace qor {
class image;
}
class filter_template;

// Runs the filter over the target's ROI pixels: the non-background ones, and
// the background ones too when the darning fraction is above 0.0005. A filter
// whose source differs in size from the target raises qor::DimError.
void apply_filter(qor::image &target, double darning_fraction, filter_template &filter);

// Filters the image in place, options.count passes, each reading only a copy
// made at its start. Nothing happens when dx or dy is below 2. The image needs
// values and a background mask; without an ROI mask every pixel is inside.
void filter_image(qor::image &target, const qor::filter_options &options);
