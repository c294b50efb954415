#pragma once

// The small pictures of Field Variable and Vectors: one body outline, drawn
// plain, coloured by a field, or with vectors on it.
#include "ui/dc.h"
#include "ui/dialog.h"

#include <initializer_list>
#include <utility>

namespace orvex {

// Named by the bitmap each picture stands for.
enum class body_picture {
    along_surface = 205, // vectors tangent to the surface
    plain = 207,         // a plain green body
    field = 209,         // the body in rainbow colours of a field
    along_normals = 210, // vectors out of the surface along its normals
};

// The picture inside r, on the dialog's face colour with a sunken frame.
void draw_body_picture(ui::dc &dc, const ui::rect &r, body_picture kind);

// Each visible picture control of the dialog drawn in its frame.
void paint_body_pictures(const ui::dialog &d, ui::dc &dc,
                         std::initializer_list<std::pair<int, body_picture>> pictures);

} // namespace orvex
