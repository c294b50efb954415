#pragma once

// The calculator's process-wide state: it outlives each dialog, so reopening
// shows the last formula. One calculator runs at a time, on the UI thread.
#include "mervo/expression_tokens.h"
#include "mervo/formula_program.h"

#include <string>
#include <vector>

namespace mervo {

// The formula Execute uses; "A" at load.
extern std::string current_formula;
// The tokens of current_formula made by the last Execute, and those tokens
// compiled once for the node loop.
extern expression_tokens compiled_formula;
extern formula_program compiled_program;
// The code of that tokenizing, then of each node's evaluation.
extern int evaluation_error;
// The names and values each node's evaluation gets; positions 0 to 5 are A,
// B, C, Xi, Yi and Zi.
extern std::vector<std::string> evaluation_names;
extern std::vector<double> evaluation_values;

// Whether the last calculator run moved nodes or made or removed a function,
// so that the viewer rebuilds its whole display.
extern bool display_changed;

// What Execute does before its node loop: the formula tokenized into
// compiled_formula (its code in evaluation_error) and compiled, the names and
// values copied into the evaluation variables.
void prepare_evaluation(const std::string &formula, const std::vector<std::string> &names,
                        const std::vector<double> &values);

// Everything as the library starts with it (for tests).
void reset_state();

} // namespace mervo
