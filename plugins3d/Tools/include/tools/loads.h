#pragma once

// Aerodynamic force and moment coefficients integrated from a surface pressure
// function: the reference values, the ten results of one pass and the pass
// itself.
#include "api/field_master.h"

#include <string>

namespace tools {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// The reference values of the loads, in the dialog's order.
class airdyn_par {
  public:
    double p_inf = 1;
    double mach = 1;
    double alpha = 0;
    double beta = 0;
    double spec_length = 1;
    double spec_square = 1;
    double focus_x = 0;
    double focus_y = 0;
    double focus_z = 0;
    double chord = 1;
    double hinge_x1 = 0;
    double hinge_y1 = 0;
    double hinge_z1 = 0;
    double hinge_x2 = 0;
    double hinge_y2 = 0;
    double hinge_z2 = 1;
    double hinge_square = 1;
    double hinge_length = 1;
};

// The hinge moment when the axis has no length.
constexpr double undefined_moment = -3.4028234663852886e38;

// One pass: forces in field and flow axes, moments about the focus and, in the
// closed-loop pass, the hinge moment.
struct load_results {
    double Ca = 0, Cn = 0, Cm = 0;
    double Cx = 0, Cy = 0, Cz = 0;
    double Ma = 0, Mn = 0, Mm = 0;
    double Ms = undefined_moment;
};

// How the values of the integrated function turn into a pressure coefficient.
enum class pressure_kind { none = 0, coefficient = 1, ratio = 2, pressure = 3 };

// The first of "Cp", "Cp_cp", "P/Poo", "P/Pcp", "P", "p" that the master holds
// as a function of doubles, with its kind; -1 and none without one.
struct pressure_function {
    int index = -1;
    pressure_kind kind = pressure_kind::none;
};
pressure_function find_pressure_function(const master_t &master);

// "Function name must be ..." shown when no pressure function exists.
extern const char *const pressure_name_message;

// One pass over the shown blocks where the function holds data; false, results
// untouched, without a pressure function. Each block is integrated by its own
// topology kind; a block without topology raises StateError.
// The elements' shares are made on the row workers and summed in element
// order, so the results are integrate_loads_plain's bit for bit.
bool integrate_loads(master_t &master, const airdyn_par &par, bool closed_loop, load_results &out);

// The same pass element by element on this thread.
bool integrate_loads_plain(master_t &master, const airdyn_par &par, bool closed_loop,
                           load_results &out);

} // namespace tools
