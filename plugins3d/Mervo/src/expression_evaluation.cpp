/*
 * Runs the shared reduction of expression_reduction.h under two policies: one that only looks for
 * syntax errors and one that computes real values. The steps are the same for both, but only
 * evaluation can report domain codes. The reduction uses up the token list it is given, so a list
 * serves for one call.
 */
#include "mervo/expression_evaluation.h"

#include "expression_reduction.h"

namespace {

struct checking {
    double apply(formula_op op, double x, double y, int &) {
        if (op == formula_op::add)
            return x + y;
        if (op == formula_op::subtract)
            return x - y;
        // No function, product or quotient is computed, so none can fail on its values: sqrt(-4)
        // and 1/0 pass the check. The result is not the value of the formula; 2*3+4 gives 5.
        return 1.0;
    }
};

struct evaluating {
    double apply(formula_op op, double x, double y, int &error) {
        error = domain_failure(op, x, y);
        return error != 0 ? mervo_detail::failure_value : compute(op, x, y);
    }
};

// The lambda refers to values, so it must not outlive that vector.
auto value_of(const std::vector<double> &values) {
    return [&values](size_t n) { return n < values.size() ? values[n] : 0.0; };
}

} // namespace

double check_range(expression_tokens &tokens, int first, int last, int &error) {
    checking p;
    return mervo_detail::reduce_range(tokens, first, last, error, p);
}

double evaluate_range(expression_tokens &tokens, int first, int last, int &error) {
    evaluating p;
    return mervo_detail::reduce_range(tokens, first, last, error, p);
}

double check_tokens(expression_tokens &tokens, const std::vector<std::string> &names,
                    const std::vector<double> &values, int &error) {
    checking p;
    return mervo_detail::reduce_tokens(tokens, names, error, p, value_of(values));
}

double evaluate_tokens(expression_tokens &tokens, const std::vector<std::string> &names,
                       const std::vector<double> &values, int &error) {
    evaluating p;
    return mervo_detail::reduce_tokens(tokens, names, error, p, value_of(values));
}

bool check_expression(const std::string &text, const std::vector<std::string> &names,
                      const std::vector<double> &values, int &error) {
    expression_tokens tokens;
    tokenize_expression(text, names, values, tokens, error);
    if (error != 0)
        return false;
    // Empty text yields no tokens, and the brackets put round nothing then give code 2, so an
    // empty formula fails.
    check_tokens(tokens, names, values, error);
    return error == 0;
}
