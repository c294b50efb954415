#pragma once
// Renumbers an image's markers after a pattern list whose numbers are right:
// the markers are paired with LINK, a map between the pairs measures how well
// they agree, and the image list is rebuilt from the pairs with the pattern's
// numbers.

#include "api/markers.h"

// Pairs the image markers with the pattern (window: pairing radius in pixels,
// no fixed markers) and, on success, replaces the image list by the partners
// of the paired pattern markers, in pattern order, each with its pattern
// marker's id (an id of 0 becomes the largest id given so far plus 1), z and
// f 0, active; the column flags other than x and y, the function name and the
// length unit are cleared. forward_map keeps the fitted map from image to
// pattern positions. talk: show the failures, the order of the map and, as a
// Yes/No question, the residuals of the fit; No keeps the image list. Every
// early stop keeps the image list as it was.
void numerate_markers(const qor::markersArray &pattern, qor::markersArray &image, int window,
                      bool talk);

// The same with the first `fixed` markers of both lists known to correspond.
void numerate_markers_bc(const qor::markersArray &pattern, qor::markersArray &image, int window,
                         int fixed, bool talk);
