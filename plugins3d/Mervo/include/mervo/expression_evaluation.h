#pragma once

// Reduction of a token list to one value. The check verifies the syntax only
// (every call, product and quotient yields 1.0); the evaluation computes and
// tests every function's domain. Both consume the list they are given and
// return -999999999.0 whenever the error code is not 0.
#include "mervo/expression_tokens.h"

// Tokenizes the text into a list of its own and checks it: true when the
// error code is 0.
bool check_expression(const std::string &text, const std::vector<std::string> &names,
                      const std::vector<double> &values, int &error);
double check_tokens(expression_tokens &tokens, const std::vector<std::string> &names,
                    const std::vector<double> &values, int &error);
double evaluate_tokens(expression_tokens &tokens, const std::vector<std::string> &names,
                       const std::vector<double> &values, int &error);
double check_range(expression_tokens &tokens, int first, int last, int &error);
double evaluate_range(expression_tokens &tokens, int first, int last, int &error);
