#pragma once
// Automatic detection of the bright or dark marker dots of an image.

#include "qor/export.h"
#include "qor/options.h"

#include <vector>

namespace qor {
class image;
}

// The bin of the largest maximum entropy of the histogram (total count N); of
// equal entropies the first.
QORLIB_API int max_entropy_threshold(const std::vector<double>& histogram, int N);

// Keeps the first options.fix_first markers of the image and appends the dots
// found, numbered 1, 2, ... in scan order, at their intensity centroids. The
// values are not changed. Returns the number of markers on the image, or 0
// when nothing was done.
QORLIB_API int detect_markers(qor::image& img, const qor::automark_options& options);
