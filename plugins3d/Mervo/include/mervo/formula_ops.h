#pragma once

// The computing steps of a formula with their domain rules: the function
// calls, then the four arithmetic signs. One place for the tests and codes,
// used by the evaluation and by the compiled programs alike.
#include <cmath>
#include <cstdint>

enum class formula_op : std::uint8_t {
    // One argument, syntax codes 5 to 20 in this order.
    sin,
    cos,
    tan,
    exp,
    log,
    asin,
    acos,
    atan,
    fabs,
    sinh,
    cosh,
    tanh,
    sqrt,
    log10,
    ceil,
    floor,
    // Two arguments, syntax codes 21 to 25.
    pow,
    max,
    min,
    atan2,
    fmod,
    multiply,
    divide,
    add,
    subtract,
};

constexpr bool takes_two(formula_op op) {
    return op >= formula_op::pow && op <= formula_op::fmod;
}

constexpr int syntax_code(formula_op op) {
    return int(op) + 5;
}

// Whether domain_failure can refuse the operation's arguments.
constexpr bool has_domain_test(formula_op op) {
    switch (op) {
    case formula_op::atan:
    case formula_op::fabs:
    case formula_op::tanh:
    case formula_op::ceil:
    case formula_op::floor:
    case formula_op::max:
    case formula_op::min:
    case formula_op::atan2:
    case formula_op::multiply:
    case formula_op::add:
    case formula_op::subtract:
        return false;
    default:
        return true;
    }
}

// 0, or the domain code that refuses the arguments. Every test is a plain
// comparison, so an argument that is not a number passes.
inline int domain_failure(formula_op op, double x, double y) {
    switch (op) {
    case formula_op::sin:
        return x < -1.0e18 || x > 1.0e18 ? -3 : 0;
    case formula_op::cos:
        return x < -1.0e18 || x > 1.0e18 ? -4 : 0;
    case formula_op::tan:
        return x < -1.0e18 || x > 1.0e18 ? -5 : 0;
    case formula_op::exp:
        return x < -225 || x > 225 ? -6 : 0;
    case formula_op::log:
        return x <= 0 ? -7 : 0;
    case formula_op::asin:
        return x < -1 || x > 1 ? -8 : 0;
    case formula_op::acos:
        return x < -1 || x > 1 ? -9 : 0;
    case formula_op::sinh:
        return x < -225 || x > 225 ? -10 : 0;
    case formula_op::cosh:
        return x < -225 || x > 225 ? -11 : 0;
    case formula_op::sqrt:
        return x < 0 ? -12 : 0;
    case formula_op::log10:
        return x < 0 ? -13 : 0;
    case formula_op::pow: {
        if (x == 0 && y < 0)
            return -14;
        const double whole = y - std::floor(y);
        if (x < 0 && (whole > 0 || whole < 0))
            return -15;
        // A zero base: 0 times minus infinity is no number and passes.
        const double l = y * std::log(std::fabs(x));
        return l < -225 || l > 225 ? -16 : 0;
    }
    case formula_op::fmod:
        return y == 0 ? -17 : 0;
    case formula_op::divide:
        return y == 0 ? -18 : 0;
    default:
        return 0;
    }
}

// The result of arguments that passed domain_failure.
inline double compute(formula_op op, double x, double y) {
    switch (op) {
    case formula_op::sin:
        return std::sin(x);
    case formula_op::cos:
        return std::cos(x);
    case formula_op::tan:
        return std::tan(x);
    case formula_op::exp:
        return std::exp(x);
    case formula_op::log:
        return std::log(x);
    case formula_op::asin:
        return std::asin(x);
    case formula_op::acos:
        return std::acos(x);
    case formula_op::atan:
        return std::atan(x);
    case formula_op::fabs:
        return std::fabs(x);
    case formula_op::sinh:
        return std::sinh(x);
    case formula_op::cosh:
        return std::cosh(x);
    case formula_op::tanh:
        return std::tanh(x);
    case formula_op::sqrt:
        return std::sqrt(x);
    case formula_op::log10:
        return std::log10(x);
    case formula_op::ceil:
        return std::ceil(x);
    case formula_op::floor:
        return std::floor(x);
    case formula_op::pow:
        return std::pow(x, y);
    case formula_op::max:
        return x >= y ? x : y;
    case formula_op::min:
        return x <= y ? x : y;
    case formula_op::atan2:
        return std::atan2(x, y);
    case formula_op::fmod:
        return std::fmod(x, y);
    case formula_op::multiply:
        return x * y;
    case formula_op::divide:
        return x / y;
    case formula_op::add:
        return x + y;
    case formula_op::subtract:
        return x - y;
    }
    return 0.0;
}
