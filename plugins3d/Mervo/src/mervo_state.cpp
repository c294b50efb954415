/*
 * Holds the state that the calculator's parts share: prepare_evaluation turns a formula into
 * tokens and a program, which the node operations then run.
 */
#include "mervo/mervo_state.h"

namespace mervo {

std::string current_formula = "A";
expression_tokens compiled_formula;
formula_program compiled_program;
int evaluation_error = 0;
std::vector<std::string> evaluation_names;
std::vector<double> evaluation_values;
bool display_changed = false;

void prepare_evaluation(const std::string &formula, const std::vector<std::string> &names,
                        const std::vector<double> &values) {
    tokenize_expression(formula, names, values, compiled_formula, evaluation_error);
    evaluation_names = names;
    evaluation_values = values;
    // Needs the new tokens, so it follows the tokenizer; it runs even after a tokenizer error,
    // whose code stays in evaluation_error.
    compiled_program = formula_program(compiled_formula, evaluation_names);
}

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
