#pragma once

// Where the marking tool puts a marker: on the intensity centroid of the darkest
// or brightest spot of a small square of image pixels.
#include "api/image.h"

#include "ui/types.h"

// The square holds columns left..right-1 and rows top..bottom-1 of the image. A
// background pixel counts as the image's smallest active value. The spot is the
// square's extremum that lies inside it rather than on its border; its centroid
// is taken over the window of (2 * (max(size, 2) / 2) + 1) pixels each way around
// it, weighing each pixel by its distance in value from the window's other
// extreme. False, and the square's centre pixel in x and y, when the square is
// under 3 pixels either way or holds no such spot. A window of equal values
// gives the extremum's own pixel.
bool find_extremum(const qor::image& im, const ui::rect& square, int size, double& x, double& y);
