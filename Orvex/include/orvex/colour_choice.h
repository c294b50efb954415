#pragma once

// A drawing colour (components 0..1) edited in the colour dialog, which works
// in bytes.
#include "api/palette.h"
#include "ui/types.h"

#include <cstdint>

namespace ui {
class window;
}

// trunc(component x 255) kept to its low 8 bits; a component whose product is
// no finite number in int range gives 0.
std::uint8_t colour_byte(double component);
// Red, green and blue as the colour dialog takes them.
ui::colorref colorref_of(const RGBA &colour);
// The colour dialog started at the colour: on OK red, green and blue become
// the chosen bytes / 255 and true is returned; alpha is never touched.
bool choose_colour(RGBA &colour, ui::window *owner = nullptr);
