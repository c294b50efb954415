/*
 * Splits formula text into tokens: numbers, function names, variable names and one-character
 * separators. tokenize_expression scans for separators and hands each piece between them to
 * classify_token, which passes pieces starting with a digit to parse_number and looks the others
 * up by name. A number becomes a token with the text "number" and its value, the form the
 * reduction looks for. The parsers reset error to 0 on entry, so a caller must test it before
 * calling the next one. The first error ends the work and leaves the tokens found so far in the
 * list.
 */
#include "mervo/expression_tokens.h"

#include <cmath>

namespace {

bool is_separator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' || c == ',';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_exponent_mark(char c) {
    return c == 'e' || c == 'E';
}

// 10 to the power k by repeated squaring.
double ten_to(size_t k) {
    double result = 1.0, base = 10.0;
    // For k = 5, binary 101, the result takes the factors 10 and 10^4, giving 10^5.
    while (k != 0) {
        if (k & 1)
            result *= base;
        base *= base;
        k >>= 1;
    }
    return result;
}

// An exponent: an optional sign, then digits.
void parse_exponent(const std::string &piece, double &exponent, int &error) {
    size_t start = 0;
    double sign = 1.0;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        sign = piece[0] == '-' ? -1.0 : 1.0;
        start = 1;
    }
    parse_digits(piece.substr(start), exponent, error);
    exponent *= sign;
}

} // namespace

// classify_token accepts just these spellings as functions. A new name also needs an entry in
// function_op, which turns away text not starting with a to t; otherwise the name stays in the
// token list and the reduction fails.
const std::vector<std::string> &expression_function_names() {
    static const std::vector<std::string> names = {
        "sin", "cos",  "tan",  "pow",  "exp",  "log",  "asin", "acos",  "atan",  "fabs", "max",
        "min", "sinh", "cosh", "tanh", "sqrt", "ceil", "fmod", "atan2", "floor", "log10"};
    return names;
}

void parse_digits(const std::string &piece, double &value, int &error) {
    error = 0;
    value = 0.0;
    if (piece.empty()) {
        error = 31;
        return;
    }
    for (size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        if (!is_digit(c)) {
            error = 32;
            return;
        }
        // Digits are weighted by position: 407 is 4*100 + 7. Skipping zeros also avoids 0 times
        // infinity, which is NaN, when more than 308 digits follow.
        if (c != '0')
            value += double(c - '0') * ten_to(piece.size() - 1 - i);
    }
}

// The parts are read as separate whole numbers and joined at the end. For 2.05e-3 they are 2, 5
// and -3 with two fraction digits, so the value is 10^-3 * (2 + 5/100).
void parse_number(const std::string &piece, double &value, int &error) {
    error = 0;
    value = 0.0;
    if (piece.empty()) {
        error = 33;
        return;
    }
    double whole = 0.0, fraction = 0.0, exponent = 0.0;
    size_t fraction_digits = 0;
    const size_t mark = piece.find_first_of(".eE");
    std::string exponent_text;
    bool has_exponent = false;
    if (mark != std::string::npos && is_exponent_mark(piece[mark])) {
        if (mark > 0)
            parse_digits(piece.substr(0, mark), whole, error);
        if (error != 0)
            return;
        has_exponent = mark + 1 < piece.size();
        exponent_text = piece.substr(mark + 1);
    } else {
        const size_t end = mark == std::string::npos ? piece.size() : mark;
        if (end > 0)
            parse_digits(piece.substr(0, end), whole, error);
        if (error != 0)
            return;
        if (mark != std::string::npos && mark + 1 < piece.size()) {
            const size_t e = piece.find_first_of("eE", mark + 1);
            const size_t stop = e == std::string::npos ? piece.size() : e;
            // The count keeps the leading zeros of the fraction, which the parsed number loses: 05
            // and 5 both read as 5.
            fraction_digits = stop - mark - 1;
            if (fraction_digits > 0)
                parse_digits(piece.substr(mark + 1, fraction_digits), fraction, error);
            if (error != 0)
                return;
            if (e != std::string::npos) {
                if (e + 1 == piece.size()) {
                    error = 32;
                    return;
                }
                has_exponent = true;
                exponent_text = piece.substr(e + 1);
            }
        }
    }
    if (has_exponent) {
        parse_exponent(exponent_text, exponent, error);
        if (error != 0)
            return;
    }
    value = std::pow(10.0, exponent) * (whole + fraction / std::pow(10.0, double(fraction_digits)));
}

void classify_token(const std::string &piece, const std::vector<std::string> &names,
                    const std::vector<double> &values, expression_token &token, int &error) {
    error = 0;
    const char first = piece.empty() ? '\0' : piece[0];
    if (is_separator(first) || is_digit(first)) {
        double v = 0.0;
        parse_number(piece, v, error);
        token = {"number", v};
        return;
    }
    // Functions come before variables, so a variable named like a function is never found.
    for (const std::string &name : expression_function_names())
        if (piece == name) {
            token = {name, 0.0};
            return;
        }
    for (size_t k = 0; k < names.size(); ++k)
        if (piece == names[k]) {
            token = {names[k], k < values.size() ? values[k] : 0.0};
            return;
        }
    error = 35;
}

void tokenize_expression(const std::string &text, const std::vector<std::string> &names,
                         const std::vector<double> &values, expression_tokens &tokens, int &error) {
    error = 0;
    tokens.clear();
    if (text.empty())
        return;
    const char first = text[0];
    if (first == '*' || first == '/' || first == ',') {
        error = 1;
        return;
    }
    size_t start = 0;
    if (first == '-' || first == '+') {
        if (text.size() == 1) {
            error = 30;
            return;
        }
        // A leading sign becomes a factor: -A turns into -1 * A, because the reduction needs a
        // number to the left of each operator.
        tokens.push_back({"number", first == '-' ? -1.0 : 1.0});
        tokens.push_back({"*", 0.0});
        start = 1;
    }
    size_t element = start;
    auto flush = [&](size_t end) {
        if (end == element)
            return true;
        expression_token token;
        classify_token(text.substr(element, end - element), names, values, token, error);
        if (error != 0)
            return false;
        tokens.push_back(token);
        return true;
    };
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // Blanks are not separators and stay in the piece, so "2 +3" hands "2 " to the number
        // parser and gives code 32.
        if (!is_separator(c))
            continue;
        // The sign of an exponent, as in 2.5E-3, stays inside its element.
        if ((c == '+' || c == '-') && i + 1 < text.size() && i > 0 &&
            is_exponent_mark(text[i - 1]) && is_digit(text[i + 1]))
            continue;
        if (!flush(i))
            return;
        // After ( or , a sign has no left operand, so it gets the same factor of -1 or 1 as at the
        // start. Elsewhere, as in 2*-3, it stays an operator and the reduction reports code 28.
        if ((c == '-' || c == '+') && i > 0 && (text[i - 1] == '(' || text[i - 1] == ',')) {
            tokens.push_back({"number", c == '-' ? -1.0 : 1.0});
            tokens.push_back({"*", 0.0});
        } else {
            tokens.push_back({std::string(1, c), 0.0});
        }
        element = i + 1;
    }
    flush(text.size());
}
