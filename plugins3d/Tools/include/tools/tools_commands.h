#pragma once

// The three operations of the Tools plug-in and what they remember for the
// life of the module.
#include "api/field_data.h"

#include <string>

namespace tools {

// What every "Pressure Ports..." run starts from.
struct pport_memory {
    std::string markers_file = "Untitled.mrk";
    double deflection = 0;
    int order = 0;
    bool normalVisible = true;
};
pport_memory &remembered_pport();

// Back to the values of a fresh process (tests).
void reset_tools_state();

void self_illumination_command(qor::field_data<double> &data);
void pressure_ports_command(qor::field_data<double> &data);
void distributed_loads_command(qor::field_data<double> &data);

} // namespace tools
