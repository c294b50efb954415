#pragma once

// Formula text to tokens: the text is split at the seven separators, every
// element classified (number, function name, variable) and numbers read. Every
// fault is an error code (expression_error.h), never an exception.
#include <string>
#include <vector>

struct expression_token {
    // An operator character, "number", a function name or a variable name;
    // during evaluation also "(pow", ",pow" and ")pow".
    std::string text;
    // The number, the variable's value when tokenized, else 0.0.
    double value = 0.0;

    bool operator==(const expression_token &) const = default;
};

using expression_tokens = std::vector<expression_token>;

// The 21 function names, in the order names are compared.
const std::vector<std::string> &expression_function_names();

// Clears `tokens` and fills them from `text`; on failure the tokens made before
// it stay and `error` holds the code.
void tokenize_expression(const std::string &text, const std::vector<std::string> &names,
                         const std::vector<double> &values, expression_tokens &tokens, int &error);
// One element (never empty) to one token.
void classify_token(const std::string &piece, const std::vector<std::string> &names,
                    const std::vector<double> &values, expression_token &token, int &error);
// A decimal number with optional point, fraction and exponent.
void parse_number(const std::string &piece, double &value, int &error);
// A string of decimal digits as a whole number.
void parse_digits(const std::string &piece, double &value, int &error);
