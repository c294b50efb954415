#pragma once
// Warps an image so that its markers fall onto the standard markers.

#include "algorithms/camera/match.h"
#include "api/image.h"

#include <string>
#include <vector>

// The "Markers Connection:" report of a matching, asked as a question.
std::string markers_connection_text(const std::string &name, std::size_t standard_count,
                                    const matching::match_result &result);

// Pairs the image's markers with the standard markers, resamples the image
// through the fitted standard -> image map (B-spline of degree 2, masks from
// the truncated position) and moves its markers onto the standard frame.
// True when the image was resampled; a failed matching or fit, or No to the
// report, leave the image unchanged.
//
// With `match`, once the image was resampled: the matching's figures and,
// per standard marker, whether it found a partner (its marker in the image
// was then moved onto the standard frame, the others keep placeholders).
struct standard_match {
    matching::match_result result;
    std::vector<char> paired;
};
bool align_image_to_standard(qor::image &img, const qor::markersArray &standard,
                             const qor::connect_options &options, bool interactive,
                             standard_match *match = nullptr);
