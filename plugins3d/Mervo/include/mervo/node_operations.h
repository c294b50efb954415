#pragma once

// The calculator's node-wise work: one operation at every eligible node (shown
// family, selected while anything is selected) of the function A, with B and
// C each a function, a node coordinate or a constant; and the making and
// removing of functions. Only double fields are functions here.
#include "api/field_master.h"

#include <string>

namespace mervo {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// The mark of a result without value; operands at or below -9e9 have none.
constexpr double no_value = -1e10;
constexpr double no_value_limit = -9e9;

// Only "X_coordinate", "Y_coordinate" and "Z_coordinate": 0, 1, 2 for x, y,
// z; -1 for any other name.
int coordinate_of(const std::string &name);

// A node operation: the node's A (read and written), B and C.
using node_operation = void (*)(double &a, double b, double c);

void op_assign(double &a, double b, double c);
void op_add_to(double &a, double b, double c);
void op_subtract_from(double &a, double b, double c);
void op_multiply_by(double &a, double b, double c);
void op_divide_by(double &a, double b, double c);
void op_sum(double &a, double b, double c);
void op_difference(double &a, double b, double c);
void op_product(double &a, double b, double c);
void op_quotient(double &a, double b, double c);
void op_power(double &a, double b, double c);
void op_sqrt(double &a, double b, double c);
void op_atan(double &a, double b, double c);
// The formula of the last Execute (compiled_program) with A, B and C and the
// node's coordinates already in evaluation_values 3 to 5.
void op_formula(double &a, double b, double c);
// The same by a fresh copy of compiled_formula reduced with evaluate_tokens.
void op_formula_by_reduction(double &a, double b, double c);

// Silent when A, B or C names neither a double field nor a coordinate, or the
// master has no block. op_formula runs by batches of nodes.
void apply_to_nodes(node_operation op, master_t &master, const std::string &a_name,
                    const std::string &b_name, const std::string &c_name, bool b_is_constant,
                    bool c_is_constant, double b_constant, double c_constant);

// A new double field with data on every block, or the double field of that
// name kept in its place; all values -1e10. A field of another kind of that
// name is left alone.
void create_field(const std::string &name, master_t &master);
// Erases the field of that name; false when nothing was erased.
bool delete_field(const std::string &name, master_t &master);

} // namespace mervo
