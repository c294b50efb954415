#pragma once

// The pressure-port correction: ports projected onto the surface, a polynomial
// of the field value fitted to the differences between ports and field, and the
// field function written corrected under a new name.
#include "api/field_master.h"
#include "api/markers.h"

#include <string>
#include <vector>

namespace tools {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// The markers of one run as the projection left them, with the run's results.
class pport_results : public qor::markersArray {
  public:
    std::vector<float> ppsp;       // the field's value at each port
    std::vector<float> ppsp_corr;  // the corrected value there
    std::vector<float> delta;      // port minus field
    std::vector<float> delta_corr; // corrected field minus port
    int order = 0;                 // the fit's order actually used
    float a0 = 0, a1 = 0, a2 = 0;
    float d0 = 0;
    float max_abs = 0;
    int max_id = 0;
    float max_x = 0, max_y = 0, max_z = 0;
    float max_ppsp_corr = 0;
};

// Least squares of d = a0 + a1 x + a2 x^2 over the points (d = p - x); false
// when the normal equations are singular.
bool fit_quadratic(const std::vector<double> &p, const std::vector<double> &x, double &a0,
                   double &a1, double &a2);

// The fit of the run over the ports still active, falling back to lower
// orders; fills the coefficients, the lists and the largest deviation.
bool fit_port_deviation(pport_results &results, bool verbose);

// The whole run; false, the field unchanged, when it stopped (its message
// shown when verbose).
bool pressure_port_correction(master_t &master, const std::string &function_name,
                              const qor::markersArray &markers, int order, double deflection,
                              bool normalVisible, const std::string &new_name,
                              pport_results &results, bool verbose);

// The report's lines, as the report dialog lists and saves them.
std::vector<std::string> report_lines(const pport_results &results);

} // namespace tools
