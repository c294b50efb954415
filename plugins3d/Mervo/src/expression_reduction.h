#pragma once

// The one reduction of a token range, shared by the check, the evaluation and
// the compiler of formula programs. The policy supplies what a function call,
// a product, a quotient, a sum and a difference yield; the steps, their order
// and the syntax codes are the same for all three.
#include "mervo/expression_tokens.h"
#include "mervo/formula_ops.h"

#include <cstring>

namespace mervo_detail {

constexpr double failure_value = -999999999.0;

// The operation a function name stands for; -1 when the text is none.
inline int function_op(const std::string &text) {
    static const std::pair<const char *, formula_op> table[] = {
        {"sin", formula_op::sin},     {"cos", formula_op::cos},     {"tan", formula_op::tan},
        {"exp", formula_op::exp},     {"log", formula_op::log},     {"asin", formula_op::asin},
        {"acos", formula_op::acos},   {"atan", formula_op::atan},   {"fabs", formula_op::fabs},
        {"sinh", formula_op::sinh},   {"cosh", formula_op::cosh},   {"tanh", formula_op::tanh},
        {"sqrt", formula_op::sqrt},   {"log10", formula_op::log10}, {"ceil", formula_op::ceil},
        {"floor", formula_op::floor}, {"pow", formula_op::pow},     {"max", formula_op::max},
        {"min", formula_op::min},     {"atan2", formula_op::atan2}, {"fmod", formula_op::fmod}};
    if (text.empty() || text[0] < 'a' || text[0] > 't')
        return -1;
    for (const auto &[name, op] : table)
        if (text == name)
            return int(op);
    return -1;
}

inline bool starts_badly(const std::string &text) {
    return text.size() == 1 && std::strchr(",)+-*/", text[0]) != nullptr;
}

inline bool is_number(const expression_tokens &t, int k) {
    return t[size_t(k)].text == "number";
}

inline void erase(expression_tokens &t, int from, int count) {
    t.erase(t.begin() + from, t.begin() + from + count);
}

inline void insert_number(expression_tokens &t, int at, double v) {
    t.insert(t.begin() + at, expression_token{"number", v});
}

// Reduces tokens first..last (inclusive) to one value and removes them; on
// failure `error` holds the code and the list is left part reduced.
template <class Policy>
double reduce_range(expression_tokens &t, int first, int last, int &error, Policy &p) {
    error = 0;
    if (starts_badly(t[size_t(first)].text)) {
        error = 1;
        return failure_value;
    }
    // Brackets: the last "(" first, so the first "," or ")" after it is its own.
    for (;;) {
        int f = -1;
        for (int k = last; k >= first; --k)
            if (t[size_t(k)].text == "(") {
                f = k;
                break;
            }
        if (f < 0)
            break;
        int i = f + 1;
        while (i <= last && !(i > f + 1 && (t[size_t(i)].text == "," || t[size_t(i)].text == ")")))
            ++i;
        if (i > last) {
            error = 2;
            return failure_value;
        }
        const bool pair = t[size_t(i)].text == ",";
        const double v = reduce_range(t, f + 1, i - 1, error, p);
        if (error != 0)
            return failure_value;
        insert_number(t, f + 1, v);
        if (!pair) {
            erase(t, f + 2, 1);
            erase(t, f, 1);
            last -= i - f;
            continue;
        }
        last -= i - f - 2;
        int j = f + 3;
        while (j <= last && !(j > f + 3 && t[size_t(j)].text == ")"))
            ++j;
        if (j > last) {
            error = 2;
            return failure_value;
        }
        const double second = reduce_range(t, f + 3, j - 1, error, p);
        if (error != 0)
            return failure_value;
        insert_number(t, f + 3, second);
        last -= j - f - 4;
        t[size_t(f)].text = "(pow";
        t[size_t(f + 2)].text = ",pow";
        t[size_t(f + 4)].text = ")pow";
    }
    // Function calls, left to right.
    for (int d = first; d <= last; ++d) {
        const int op = function_op(t[size_t(d)].text);
        if (op < 0)
            continue;
        const auto fn = formula_op(op);
        if (takes_two(fn)) {
            if (d + 5 > last || t[size_t(d + 1)].text != "(pow" || !is_number(t, d + 2) ||
                t[size_t(d + 3)].text != ",pow" || !is_number(t, d + 4) ||
                t[size_t(d + 5)].text != ")pow") {
                error = syntax_code(fn);
                return failure_value;
            }
            const double v = p.apply(fn, t[size_t(d + 2)].value, t[size_t(d + 4)].value, error);
            if (error != 0)
                return failure_value;
            t[size_t(d)] = {"number", v};
            erase(t, d + 1, 5);
            last -= 5;
        } else {
            if (d + 1 > last || !is_number(t, d + 1)) {
                error = syntax_code(fn);
                return failure_value;
            }
            const double v = p.apply(fn, t[size_t(d + 1)].value, 0.0, error);
            if (error != 0)
                return failure_value;
            t[size_t(d)] = {"number", v};
            erase(t, d + 1, 1);
            last -= 1;
        }
    }
    // Products and quotients, left to right.
    if (!is_number(t, first)) {
        error = 26;
        return failure_value;
    }
    if (!is_number(t, last)) {
        error = 27;
        return failure_value;
    }
    for (int w = first + 1; w < last;) {
        const std::string &s = t[size_t(w)].text;
        const bool times = s == "*";
        if (!times && s != "/") {
            ++w;
            continue;
        }
        if (!is_number(t, w - 1) || !is_number(t, w + 1)) {
            error = times ? 28 : 29;
            return failure_value;
        }
        const double v = p.apply(times ? formula_op::multiply : formula_op::divide,
                                 t[size_t(w - 1)].value, t[size_t(w + 1)].value, error);
        if (error != 0)
            return failure_value;
        t[size_t(w - 1)].value = v;
        erase(t, w, 2);
        last -= 2;
    }
    // Sums and differences, left to right.
    double v = t[size_t(first)].value;
    while (last > first) {
        if (first + 2 > last ||
            (t[size_t(first + 1)].text != "+" && t[size_t(first + 1)].text != "-") ||
            !is_number(t, first + 2)) {
            error = 30;
            return failure_value;
        }
        v = p.apply(t[size_t(first + 1)].text == "+" ? formula_op::add : formula_op::subtract, v,
                    t[size_t(first + 2)].value, error);
        erase(t, first + 1, 2);
        last -= 2;
    }
    erase(t, first, 1);
    return v;
}

// The wrapping of check_tokens and evaluate_tokens: brackets round the list,
// every token naming a variable turned into its number, then the reduction.
template <class Policy, class Number>
double reduce_tokens(expression_tokens &t, const std::vector<std::string> &names, int &error,
                     Policy &p, Number number_of) {
    error = 0;
    t.insert(t.begin(), expression_token{"(", 0.0});
    t.push_back({")", 0.0});
    for (size_t k = 1; k < t.size(); ++k)
        for (size_t n = 0; n < names.size(); ++n)
            if (t[k].text == names[n]) {
                t[k] = {"number", number_of(n)};
                break;
            }
    const double v = reduce_range(t, 0, int(t.size()) - 1, error, p);
    return error != 0 ? failure_value : v;
}

} // namespace mervo_detail
