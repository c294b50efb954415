// The expression engine: error texts, tokens, the check and the evaluation,
// and the compiled programs against the plain copy-and-reduce.
#include "mervo/expression_error.h"
#include "mervo/expression_evaluation.h"
#include "mervo/formula_dialogs.h"
#include "mervo/formula_program.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// With A = 2, B = 3 and C = 4 the expected values below can be checked by hand: A+B*C is 14.
const std::vector<std::string> abc = {"A", "B", "C"};
const std::vector<double> abc_values = {2, 3, 4};

// Splits at line feeds and keeps empty lines, so an empty text gives one empty line. On the last
// piece the length is huge and substr stops at the end.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

TEST(ExpressionError_Text, every_code) {
    const std::string head = "Syntactic error in arithmetic expression:";
    const struct {
        int code;
        std::vector<std::string> lines;
    } rows[] = {
        {1,
         {head, "First symbol of the whole expression is wrong", "    or",
          "First symbol of the expression inside brackets is wrong", "\tor",
          "First symbol of the function argument is wrong"}},
        {2, {head, "Quantities of opening and closing brackets don't coincide"}},
        {5, {head, "Argument of sin() is wrong"}},
        {18, {head, "Argument of log10() is wrong"}},
        {20, {head, "Argument of floor() is wrong"}},
        {25, {head, "Function fmod() doesn't contain 2 arguments"}},
        {26,
         {head, "Number is absent to the left from arithmetic sign (*,/,+ or -)", "    or",
          "Quantities of opening and closing brackets don't coincide"}},
        {27,
         {head, "Number is absent to the right from arithmetic sign (*,/,+ or -)", "    or",
          "Quantities of opening and closing brackets don't coincide"}},
        {30,
         {head, "Number is absent to the right from the sign + or -", "    or",
          "Sign of arithmetic operation is absent", "    or", "Argument of function is wrong"}},
        {35, {head, "Some element of expression isn't recognizable"}},
        {37, {head, "Expression is not coincide with any known constant"}},
        {38, {"Unknown syntactic error in arithmetic expression"}},
        {-1, {"Error in array X(): out-of-range index"}},
        {-7, {"Error in log(): argument is negative"}},
        {-16, {"Error in pow(): overflow or underflow"}},
        {-18, {"Error in arithmetic expression: Dividing by zero"}},
        {-19, {"Unknown domain error in arithmetic expression"}},
    };
    for (const auto &r : rows) {
        // Text already present shows that a message replaces it and is not appended.
        std::string text = "before";
        expression_error_text(r.code, text);
        EXPECT_EQ(lines_of(text), r.lines) << r.code;
    }
    // Codes without a text of their own must still say something; only 0 means no message.
    for (int code = -40; code <= 40; ++code) {
        std::string text;
        expression_error_text(code, text);
        EXPECT_EQ(text.empty(), code == 0) << code;
    }
    // Code 0 leaves the caller's text alone and does not clear it.
    std::string kept = "kept";
    expression_error_text(0, kept);
    EXPECT_EQ(kept, "kept");
}

// Joins tokens with spaces. Numbers show their value with the six decimals of to_string, which is
// why the tables hold 1.000000.
std::string shown(const expression_tokens &t) {
    std::string s;
    for (const auto &k : t) {
        if (!s.empty())
            s += " ";
        s += k.text == "number" ? std::to_string(k.value) : k.text;
    }
    return s;
}

// A sign at the start, after an opening bracket or after a comma becomes a factor of 1 or -1.
// Elsewhere it stays an operator, so "2*-3" passes here and is refused only by the evaluation,
// with code 28.
TEST(ExpressionTokens_Tokenize, formulas_and_numbers) {
    const struct {
        const char *text;
        int error;
        const char *tokens;
    } rows[] = {
        {"", 0, ""},
        {"-", 30, ""},
        {"+", 30, ""},
        {"*A", 1, ""},
        {"/A", 1, ""},
        {",A", 1, ""},
        {"-A*B", 0, "-1.000000 * A * B"},
        {"+A", 0, "1.000000 * A"},
        {"sin(-A)", 0, "sin ( -1.000000 * A )"},
        {"max(A,+B)", 0, "max ( A , 1.000000 * B )"},
        {"2*-3", 0, "2.000000 * - 3.000000"},
        {"1.5e", 32, ""},
        {"2x", 32, ""},
        {"1.2.3", 32, ""},
        {".5", 35, ""},
        {"E-1", 35, ""},
        {"E+2", 35, ""},
        {"A + B", 35, ""},
        {"Sin(A)", 35, ""},
        {"(E)-1", 0, "( E ) - 1.000000"},
        {"A*B+2", 0, "A * B + 2.000000"},
    };
    // E is a known name here, yet "E-1" and "E+2" give 35 while "(E)-1" is accepted: the brackets
    // keep the E apart from the sign.
    const std::vector<std::string> names = {"A", "B", "C", "E"};
    const std::vector<double> values = {2, 3, 4, std::exp(1.0)};
    for (const auto &r : rows) {
        // The stale token and the -1 show that the tokenizer replaces both and does not add to
        // what it is given.
        expression_tokens t = {{"stale", 1}};
        int error = -1;
        tokenize_expression(r.text, names, values, t, error);
        EXPECT_EQ(error, r.error) << r.text;
        // The tokens are compared only on success; after an error their content is left open.
        if (r.error == 0) {
            EXPECT_EQ(shown(t), r.tokens) << r.text;
        }
    }
    expression_tokens t;
    int error = -1;
    tokenize_expression("A*B", abc, abc_values, t, error);
    // A name's token already carries its value, and an operator carries 0.
    EXPECT_EQ(t, (expression_tokens{{"A", 2.0}, {"*", 0.0}, {"B", 3.0}}));

    // An exponent without digits is read as none after a whole number, so "5e" is 5, while "1.5e"
    // is refused with 32 in the rows above.
    const struct {
        const char *text;
        double value;
    } numbers[] = {{"1.5e-3", 0.0015}, {"2E+2", 200}, {"4e2", 400}, {"5e", 5},
                   {"5.", 5},          {"5.e2", 500}, {"12", 12},   {"0.5", 0.5}};
    for (const auto &n : numbers) {
        tokenize_expression(n.text, {}, {}, t, error);
        ASSERT_EQ(error, 0) << n.text;
        ASSERT_EQ(t.size(), 1u) << n.text;
        EXPECT_EQ(t[0].text, "number");
        EXPECT_DOUBLE_EQ(t[0].value, n.value) << n.text;
    }
    double v = 0;
    // Called directly, because an empty formula gives no error in the tokenizer. The two codes
    // tell which parser met the empty text.
    parse_digits("", v, error);
    EXPECT_EQ(error, 31);
    parse_number("", v, error);
    EXPECT_EQ(error, 33);
}

// The value is 0 when the tokenizer failed and the no-value mark when the evaluation did.
struct outcome {
    int error;
    double value;
};

// Runs a formula the plain way, tokenizer first and then reduction. A tokenizer error ends it, so
// the code always belongs to the first stage that failed.
outcome evaluated(const std::string &text, const std::vector<std::string> &names = abc,
                  const std::vector<double> &values = abc_values) {
    expression_tokens t;
    int error = 0;
    tokenize_expression(text, names, values, t, error);
    if (error != 0)
        return {error, 0};
    const double v = evaluate_tokens(t, names, values, error);
    if (error != 0) {
        // Every failed evaluation has to return the no-value mark, whatever its code.
        EXPECT_EQ(v, -999999999.0) << text;
    }
    return {error, v};
}

TEST(ExpressionEvaluation_Evaluate, values_and_codes) {
    const double nan = std::nan("");
    // Positive codes come from the syntax and negative ones from computing. Pairs such as exp(225)
    // and exp(226), or pow(10,97) and pow(10,98), hold the two sides of a limit. In
    // "sqrt(-1)+log(0)" both parts fail, and the first one, -12, is reported.
    const struct {
        const char *text;
        int error;
        double value; // checked when error is 0
    } rows[] = {
        {"", 2, 0},
        {"A+B*C", 0, 14},
        {"(A+B)*C", 0, 20},
        {"A-B+C", 0, 3},
        {"A/B*C", 0, 2.0 / 3.0 * 4.0},
        {"-A+B", 0, 1},
        {"-(A+B)", 0, -5},
        {"+A", 0, 2},
        {"2*-3", 28, 0},
        {"2+-3", 30, 0},
        {"A++B", 30, 0},
        {"A(B)", 30, 0},
        {"sin()", 1, 0},
        {"max(,B)", 1, 0},
        {"max(A,)", 1, 0},
        {"(A", 2, 0},
        {"A)", 27, 0},
        {"max(A)", 22, 0},
        {"sin(A,B)", 5, 0},
        {"pow(A,B,C)", 30, 0},
        {"(A,B)", 26, 0},
        {"A/", 27, 0},
        {"max(A,B)", 0, 3},
        {"min(A,B)", 0, 2},
        {"fmod(7,B)", 0, 1},
        {"atan2(1,0)", 0, 2 * std::atan(1.0)},
        {"pow(-2,3)", 0, -8},
        {"pow(0,0)", 0, 1},
        {"sqrt(0)", 0, 0},
        {"sqrt(-1)", -12, 0},
        {"log(0)", -7, 0},
        {"log10(0)", 0, -HUGE_VAL},
        {"exp(225)", 0, std::exp(225.0)},
        {"exp(226)", -6, 0},
        {"asin(1.0000001)", -8, 0},
        {"sin(1.0e18)", 0, std::sin(1.0e18)},
        {"sin(1.1e18)", -3, 0},
        {"A/0", -18, 0},
        {"A/(B-B)", -18, 0},
        {"fmod(A,0)", -17, 0},
        {"pow(0,-1)", -14, 0},
        {"pow(-8,1/3)", -15, 0},
        {"pow(0,2)", -16, 0},
        {"pow(10,97)", 0, std::pow(10.0, 97)},
        {"pow(10,98)", -16, 0},
        {"sqrt(-1)+log(0)", -12, 0},
    };
    for (const auto &r : rows) {
        const outcome o = evaluated(r.text);
        EXPECT_EQ(o.error, r.error) << r.text;
        if (r.error == 0 && o.error == 0) {
            // Compared exactly, so A/B*C must be computed from left to right: 2/3 first, then
            // times 4.
            EXPECT_EQ(o.value, r.value) << r.text;
        }
    }
    // A written-out number, so that this limit does not rest on std::exp alone.
    EXPECT_NEAR(evaluated("exp(225)").value, 5.203e97, 0.001e97);

    // The check passes what only the computing refuses.
    for (const char *text : {"A/(B-B)", "pow(0,2)", "sqrt(-1)", "log(0)"}) {
        // Starts at -1 so that the 0 below must have been written by the check.
        int error = -1;
        EXPECT_TRUE(check_expression(text, abc, abc_values, error)) << text;
        EXPECT_EQ(error, 0);
    }
    int error = 0;
    EXPECT_FALSE(check_expression("", abc, abc_values, error));
    EXPECT_EQ(error, 2);
    // A name run into a function name is one unknown element, not a missing sign.
    EXPECT_FALSE(check_expression("Asqrt(B)", abc, abc_values, error));
    EXPECT_EQ(error, 35);

    // A value that is no number passes every domain test and goes through.
    for (const char *text : {"sqrt(A)", "log(A)", "pow(-2,A)", "fmod(1,A)", "B/A", "exp(A)"}) {
        // Comparisons with NaN are false, so no domain test catches it and the result is NaN with
        // error 0.
        const outcome o = evaluated(text, abc, {nan, 3, 4});
        EXPECT_EQ(o.error, 0) << text;
        EXPECT_TRUE(std::isnan(o.value)) << text;
    }
}

// Each inner range holds no "(", so the reduction stays two levels deep.
TEST(ExpressionEvaluation_Evaluate, deep_nesting) {
    // The brackets hold A+1 = 3, and times B that makes 9.
    const int depth = 2000;
    const std::string text = std::string(depth, '(') + "A+1" + std::string(depth, ')') + "*B";
    const outcome o = evaluated(text);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.value, 9);
    // The same depth question for function calls: 500 nested fabs around -2 leave 2.
    const std::string calls = [&] {
        std::string s;
        for (int k = 0; k < 500; ++k)
            s += "fabs(";
        return s + "-A" + std::string(500, ')');
    }();
    EXPECT_EQ(evaluated(calls).value, 2);
    // 2000 brackets that are never closed must end in the bracket error and not in a crash.
    EXPECT_EQ(evaluated(std::string(depth, '(') + "A").error, 2);
}

// The formulas of the table on random values, within and outside every
// function's domain, and on the no-value mark and values that are no number.
TEST(FormulaProgram_Evaluate, equals_the_copy_and_reduce) {
    // The editor supplies the names in the order the node loop relies on, with A, B, C, Xi, Yi and
    // Zi first.
    dlgFreeFormFunction editor;
    editor.set_variables();
    const auto &names = editor.formula_variables.names;
    // Several of these are wrong on purpose, such as "max(A)+sqrt(-1)" and "A+B+". They pass the
    // tokenizer, so the program must report the same code as the reduction, also where a computing
    // failure and a syntax error meet.
    const char *const formulas[] = {
        "A",
        "sqrt(A*A+B*B)",
        "A*exp(-B/C)+Zi",
        "-(A+B)*C/Xi-Yi",
        "A/B*C-A/C+B",
        "pow(A,B)+pow(B,C)",
        "pow(-A,1/3)",
        "log(A)+log10(B)-sqrt(C)",
        "sin(A*1e17)+cos(B*1e18)+tan(C)",
        "asin(A)+acos(B)+atan(C)",
        "sinh(A*100)+cosh(B*100)+tanh(C)",
        "exp(A*100)-exp(-B*100)",
        "fmod(A,B)+max(A,C)-min(B,C)+atan2(A,B)",
        "ceil(A)*floor(B)/fabs(C)",
        "A/(B-C)+1/Xi",
        "pow(0,A)+pow(A,0)",
        "(((A+B)*(C-Xi))/((Yi+Zi)))*Pi+E*DR-RD",
        "sqrt(-A)*log(B)",
        "-A+B-(C)",
        "2*-3+A",
        "max(A)+sqrt(-1)",
        "(sqrt(A)",
        "sqrt(A))",
        "sin(A,B)+log(B)",
        "A+B+",
        "pow(A,B,C)",
        "",
        "1.5e-3*A+2E+2*B",
    };
    // A fixed seed, so a failing node can be found again in the next run.
    std::mt19937_64 rng(20261219);
    std::uniform_real_distribution<double> wide(-300, 300), unit(-1.5, 1.5);
    std::uniform_int_distribution<int> pick(0, 9);
    // Of ten draws, one each gives the mark, zero, NaN and a whole number, two lie within 1.5 of
    // zero, and four go up to 300. The whole numbers let pow succeed on negative bases, and the
    // small ones suit asin and acos.
    auto value = [&] {
        switch (pick(rng)) {
        case 0:
            return -1e10;
        case 1:
            return 0.0;
        case 2:
            return std::nan("");
        case 3:
            return double(int(wide(rng)));
        case 4:
        case 5:
            return unit(rng);
        default:
            return wide(rng);
        }
    };
    int failures_seen = 0, values_seen = 0;
    for (const char *formula : formulas) {
        expression_tokens tokens;
        int error = 0;
        tokenize_expression(formula, names, editor.formula_variables.values, tokens, error);
        ASSERT_EQ(error, 0) << formula;
        const formula_program program(tokens, names);
        // With batches of 256 the last one holds 101 nodes.
        const int count = 613; // not a whole number of batches
        std::vector<std::vector<double>> node(6, std::vector<double>(count));
        for (auto &column : node)
            for (double &v : column)
                v = value();
        // The names after the sixth have no column and take the editor's values.
        std::vector<const double *> inputs(names.size(), nullptr);
        for (size_t k = 0; k < 6; ++k)
            inputs[k] = node[k].data();
        std::vector<double> out(count);
        std::vector<int> codes(count);
        for (int start = 0; start < count; start += program.batch_size()) {
            const int n = std::min(program.batch_size(), count - start);
            // The program counts from 0 in each batch, so the columns are moved on to its first
            // node.
            std::vector<const double *> part = inputs;
            for (size_t k = 0; k < 6; ++k)
                part[k] += start;
            program.evaluate_batch(n, part.data(), editor.formula_variables.values,
                                   out.data() + start, codes.data() + start);
        }
        // Each node is computed three ways: in its batch, by the plain reduction and by a single
        // evaluate.
        for (int n = 0; n < count; ++n) {
            std::vector<double> values = editor.formula_variables.values;
            for (size_t k = 0; k < 6; ++k)
                values[k] = node[k][size_t(n)];
            // The reduction gets its own copy, since the same tokens serve all nodes.
            expression_tokens copy = tokens;
            int plain_error = 0;
            const double plain = evaluate_tokens(copy, names, values, plain_error);
            int one_error = 0;
            const double one = program.evaluate(values, one_error);
            ASSERT_EQ(codes[size_t(n)], plain_error) << formula << " at " << n;
            ASSERT_EQ(one_error, plain_error) << formula << " at " << n;
            // Bits are compared because NaN is not equal to itself, and because 0.0 and -0.0 would
            // pass as equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(out[size_t(n)]),
                      std::bit_cast<std::uint64_t>(plain))
                << formula << " at " << n;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(one), std::bit_cast<std::uint64_t>(plain));
            (plain_error != 0 ? failures_seen : values_seen)++;
        }
    }
    std::printf("compiled against reduced: %d values, %d failures, all equal\n", values_seen,
                failures_seen);
    // Of the 28 * 613 = 17164 comparisons, both kinds must be well represented; otherwise the
    // random values would have tested only one side.
    EXPECT_GT(failures_seen, 1000);
    EXPECT_GT(values_seen, 1000);
}

} // namespace
