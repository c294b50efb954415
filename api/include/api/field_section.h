#pragma once

// The surface section: FieldMaster::section (field_master.h) cuts the visible
// blocks with a quadrilateral and yields one two-point field polyline per
// element or structured cell that it crosses twice, in block and element
// order.
//
// section (name, cut, tolerance, output, with normals): the output is emptied
// first. Each crossing of an element edge (0 < t < 1 along the edge, the
// quadrilateral met at the tolerance) carries the values of every user function
// interpolated along the edge (-1e10 where the function has no data on the
// block or an end's value is below -8e9) and, as its curve parameter, the named
// function's value at the latest crossing of the block (0 before the first).
// With normals, each point gets the interpolated "$_N" of the edge's ends.
// False when the master has no blocks, no fields or no field of that name; with
// normals also without "$_N", and with the output emptied when a visible block
// lacks "$_N" data; otherwise true when a polyline was made.
#include "api/field_master.h"
#include "api/line3.h"
#include "api/polyline.h"

namespace qor {

// On: every edge of every element takes the full crossing test (the plain
// form); off: edges whose ends lie well on one side of the cut are passed by
// first, with the same polylines.
bool& section_plain_form();

} // namespace qor
