#include "kel2d/plugin_grid.h"

namespace kel2d {

namespace {

// Constructed when the module loads, destroyed when it unloads.
qor::field_data<double> grid;

} // namespace

qor::field_data<double> &plugin_grid() {
    return grid;
}

} // namespace kel2d
