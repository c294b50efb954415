/*
 * Turns the numeric error code left by a check or evaluation of a formula into text for the user.
 * The sign picks the family: positive codes are syntax errors, negative ones domain errors such as
 * the square root of a negative number, and 0 means no error. expression_error_text tests the
 * range of the code first and only then calls one of the two helpers, which index fixed tables and
 * do no range checks of their own. The order of those tables is therefore part of the meaning of
 * the codes.
 */
#include "mervo/expression_error.h"

namespace {

// Codes 2, 26 and 27 share this text, the last two giving it as a second possible cause.
const char *const brackets = "Quantities of opening and closing brackets don't coincide";

// Syntax messages of codes 1 to 37.
std::string syntax_message(int code) {
    switch (code) {
    case 1:
        return "First symbol of the whole expression is wrong\n"
               "    or\n"
               "First symbol of the expression inside brackets is wrong\n"
               "\tor\n"
               "First symbol of the function argument is wrong";
    case 2:
        return brackets;
    case 3:
        return "Argument of X() is wrong";
    case 4:
        return "Argument of Y() is wrong";
    case 21:
        return "Function pow() doesn't contain 2 arguments";
    case 22:
        return "Function max() doesn't contain 2 arguments";
    case 23:
        return "Function min() doesn't contain 2 arguments";
    case 24:
        return "Function atan2() doesn't contain 2 arguments";
    case 25:
        return "Function fmod() doesn't contain 2 arguments";
    case 26:
        // The std::string is needed because + cannot join two plain character pointers.
        return std::string("Number is absent to the left from arithmetic sign (*,/,+ or -)\n"
                           "    or\n") +
               brackets;
    case 27:
        return std::string("Number is absent to the right from arithmetic sign (*,/,+ or -)\n"
                           "    or\n") +
               brackets;
    case 28:
        return "Number is absent to the left (or to the right) from the sign *";
    case 29:
        return "Number is absent to the left (or to the right) from the sign /";
    case 30:
        return "Number is absent to the right from the sign + or -\n"
               "    or\n"
               "Sign of arithmetic operation is absent\n"
               "    or\n"
               "Argument of function is wrong";
    case 31:
        return "Integer number is missing";
    case 32:
        return "Number contains wrong symbols";
    case 33:
        return "Floating-point number is missing";
    case 34:
        return "Wrong index of power in floating-point number";
    case 35:
        return "Some element of expression isn't recognizable";
    case 36:
        return "Expression, which should be a single constant, contains several elements";
    case 37:
        return "Expression is not coincide with any known constant";
    // The caller admits only 1 to 37 and the cases above take the rest, so code - 5 runs from 0 to
    // 15 here: code 18 reads names[13], which is log10.
    default: {
        // 5 to 20: the one-argument functions in code order.
        static const char *const names[] = {"sin",  "cos",   "tan",  "exp",  "log",  "asin",
                                            "acos", "atan",  "fabs", "sinh", "cosh", "tanh",
                                            "sqrt", "log10", "ceil", "floor"};
        return std::string("Argument of ") + names[code - 5] + "() is wrong";
    }
    }
}

// Codes -1 to -18 map to entries 0 to 17, so -14 reads entry 13, zero to a negative power. A new
// text must go at the end, or later codes change their message.
std::string domain_message(int code) {
    static const char *const texts[] = {
        "Error in array X(): out-of-range index",
        "Error in array Y(): out-of-range index",
        "Error in sin(): modulus of argument is higher than 1.0e+18",
        "Error in cos(): modulus of argument is higher than 1.0e+18",
        "Error in tan(): modulus of argument is higher than 1.0e+18",
        "Error in exp(): modulus of argument is higher than 225",
        "Error in log(): argument is negative",
        "Error in asin(): modulus of argument is higher than 1",
        "Error in acos(): modulus of argument is higher than 1",
        "Error in sinh(): modulus of argument is higher than 225",
        "Error in cosh(): modulus of argument is higher than 225",
        "Error in sqrt(): argument is negative",
        "Error in log10(): argument is negative",
        "Error in pow(): zero to the negative power",
        "Error in pow(): negative number to the non-integer power",
        "Error in pow(): overflow or underflow",
        "Error in fmod(): dividing by zero",
        "Error in arithmetic expression: Dividing by zero"};
    return texts[-code - 1];
}

} // namespace

void expression_error_text(int code, std::string &text) {
    // Without an error, text keeps whatever the caller had in it.
    if (code == 0)
        return;
    // The limits 37 and -18 match the last code each helper can look up; move them together with
    // the tables.
    if (code > 37)
        text = "Unknown syntactic error in arithmetic expression";
    else if (code > 0)
        text = "Syntactic error in arithmetic expression:\n" + syntax_message(code);
    else if (code >= -18)
        text = domain_message(code);
    else
        text = "Unknown domain error in arithmetic expression";
}
