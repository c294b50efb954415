#pragma once

// The grid the image program lacks: made when the plug-in is loaded, destroyed
// when it is unloaded. The project library reads the project's grid into it and
// the resections map images onto it. It is not the process's field data.
#include "api/field_data.h"

namespace kel2d {

qor::field_data<double> &plugin_grid();

} // namespace kel2d
