#pragma once

// Small image helpers of the view, in image pixels.
#include "api/image.h"

#include "ui/types.h"

// {0, 0, nx, ny}.
ui::rect image_rect(const qor::image& im);
// {x - n, y - n, x + n + 1, y + n + 1}.
ui::rect square_around(ui::point p, int n);
// The values and background flags of the pixels of r that lie on the image,
// row by row from the top row of the rectangle, left to right; the buffers hold
// the intersection's area. False, nothing copied, when it is empty.
bool image_values_in_rect(const qor::image& im, float* values, bool* flags, const ui::rect& r);
