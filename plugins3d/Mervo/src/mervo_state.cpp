#include "mervo/mervo_state.h"

namespace mervo {

std::string current_formula = "A";
expression_tokens compiled_formula;
formula_program compiled_program;
int evaluation_error = 0;
std::vector<std::string> evaluation_names;
std::vector<double> evaluation_values;
bool display_changed = false;

void reset_state() {
    current_formula = "A";
    compiled_formula.clear();
    compiled_program = formula_program();
    evaluation_error = 0;
    evaluation_names.clear();
    evaluation_values.clear();
    display_changed = false;
}

} // namespace mervo
