#pragma once

// A token list compiled once for many evaluations: the reduction of
// evaluate_tokens is run once over slot numbers, recording each call, product,
// quotient, sum and difference in the order the reduction makes them, with a
// syntax failure it meets kept for the end. Running the steps then gives
// evaluate_tokens' value and code for any values of the names, without
// copying or rewriting a token list.
#include "mervo/expression_tokens.h"
#include "mervo/formula_ops.h"

#include <string>
#include <vector>

class formula_program {
  public:
    // An empty list: every evaluation fails as evaluate_tokens fails on it.
    formula_program();
    formula_program(const expression_tokens &tokens, const std::vector<std::string> &names);

    // The value of the formula with values[k] for name k (as evaluate_tokens on
    // a copy of the list); -999999999.0 with the code on failure.
    double evaluate(const std::vector<double> &values, int &error) const;

    // Up to batch_size() evaluations at once: name k takes inputs[k][n] at
    // evaluation n, or values[k] at every one when inputs[k] is null. Inputs
    // are read in place; `out` may be one of them.
    // A failed evaluation gives `failure`.
    void evaluate_batch(int count, const double *const *inputs, const std::vector<double> &values,
                        double *out, int *errors, double failure = -999999999.0) const;
    int batch_size() const { return batch_; }
    int names() const { return names_; }
    // Whether the formula reads name k at all.
    bool uses(int k) const { return k >= 0 && k < names_ && used_[size_t(k)]; }
    int steps() const { return int(steps_.size()); }

  private:
    struct step {
        formula_op op;
        int x, y, to;
    };
    void lay_out();

    std::vector<step> steps_;
    std::vector<double> constants_;
    int names_ = 0;
    int slots_ = 0;
    int result_ = -1;
    int error_ = 0;
    int batch_ = 1;
    // Slot s of evaluation n at [s * batch_ + n]; the constants' rows filled.
    mutable std::vector<double> work_;
    mutable std::vector<const double *> rows_;
    std::vector<bool> used_;
};
