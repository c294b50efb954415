/*
 * Compiles a tokenized formula once into a list of steps and runs them over batches of nodes. The
 * constructor runs the token reduction with slot numbers in place of values, so each operation is
 * recorded as a step instead of being computed. lay_out then sizes the work rows, one row of
 * batch_ doubles per slot, and evaluate_batch runs the steps over them in recorded order. The rows
 * are scratch shared by the calls on one program, so two calls must not overlap.
 */
#include "mervo/formula_program.h"

#include "expression_reduction.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Slots: the names' values first, then the constants, then one per step.
struct compiling {
    int next_slot;
    std::vector<std::pair<formula_op, std::array<int, 3>>> steps;

    // x and y are slot numbers carried as doubles, not values. With A in slot 0 and the constant 2
    // in slot 1, A+2 records the slots 0, 1 and 2 and returns 2.
    double apply(formula_op op, double x, double y, int &error) {
        error = 0;
        const int a = int(x);
        // Ops up to floor use one argument; repeating its slot keeps y a valid row.
        const int b = op <= formula_op::floor ? a : int(y);
        steps.push_back({op, {a, b, next_slot}});
        return double(next_slot++);
    }
};

template <formula_op op>
void run_step(const double *x, const double *y, double *to, int *codes, int count) {
    if constexpr (!has_domain_test(op)) {
        for (int n = 0; n < count; ++n)
            to[n] = compute(op, x[n], y[n]);
    } else {
        for (int n = 0; n < count; ++n) {
            const double a = x[n], b = y[n];
            const int code = domain_failure(op, a, b);
            // A failed node goes on with 0.0, and its first code is kept while later steps still
            // run.
            to[n] = code != 0 ? 0.0 : compute(op, a, b);
            codes[n] = codes[n] != 0 ? codes[n] : code;
        }
    }
}

using step_fn = void (*)(const double *, const double *, double *, int *, int);

template <size_t... I>
constexpr std::array<step_fn, sizeof...(I)> step_table(std::index_sequence<I...>) {
    return {&run_step<formula_op(I)>...};
}

// Indexed by the op's number, so an op placed after subtract would have no entry.
constexpr auto steps_by_op =
    step_table(std::make_index_sequence<size_t(formula_op::subtract) + 1>{});

// Batches stay within a few megabytes of slots.
constexpr size_t work_bytes = size_t(4) << 20;

} // namespace

formula_program::formula_program() : formula_program(expression_tokens{}, {}) {}

formula_program::formula_program(const expression_tokens &tokens,
                                 const std::vector<std::string> &names)
    : names_(int(names.size())) {
    expression_tokens t = tokens;
    // Constants take the slots after the names: with 6 names the first one is slot 6.
    for (auto &token : t)
        if (token.text == "number") {
            constants_.push_back(token.value);
            token.value = double(names_ + int(constants_.size()) - 1);
        }
    compiling p{names_ + int(constants_.size()), {}};
    int error = 0;
    const double v =
        mervo_detail::reduce_tokens(t, names, error, p, [](size_t n) { return double(n); });
    for (const auto &[op, s] : p.steps)
        steps_.push_back({op, s[0], s[1], s[2]});
    error_ = error;
    result_ = error == 0 ? int(v) : -1;
    slots_ = p.next_slot;
    lay_out();
}

void formula_program::lay_out() {
    const size_t row = size_t(std::max(slots_, 1)) * sizeof(double);
    // Up to 2048 slots give the full 256 nodes; 4096 slots give 128.
    batch_ = int(std::clamp<size_t>(work_bytes / row, 1, 256));
    work_.assign(size_t(std::max(slots_, 1)) * size_t(batch_), 0.0);
    rows_.assign(size_t(std::max(slots_, 1)), nullptr);
    for (int s = names_; s < slots_; ++s)
        rows_[size_t(s)] = work_.data() + size_t(s) * size_t(batch_);
    used_.assign(size_t(names_), false);
    for (const step &s : steps_)
        for (int slot : {s.x, s.y})
            if (slot < names_)
                used_[size_t(slot)] = true;
    // The formula "A" has no steps; its result is the name's own slot.
    if (result_ >= 0 && result_ < names_)
        used_[size_t(result_)] = true;
    // Filled once, since steps write only to slots above the constants.
    for (size_t c = 0; c < constants_.size(); ++c)
        std::fill_n(work_.begin() + (names_ + long(c)) * batch_, batch_, constants_[c]);
}

void formula_program::evaluate_batch(int count, const double *const *inputs,
                                     const std::vector<double> &values, double *out, int *errors,
                                     double failure) const {
    double *w = work_.data();
    // Rows of the names read where they lie; the others from the work rows.
    std::vector<const double *> &row = rows_;
    for (int k = 0; k < names_; ++k) {
        double *own = w + size_t(k) * size_t(batch_);
        row[size_t(k)] = own;
        if (inputs && inputs[k])
            row[size_t(k)] = inputs[k];
        else if (used_[size_t(k)])
            std::fill_n(own, count, size_t(k) < values.size() ? values[size_t(k)] : 0.0);
    }
    std::fill_n(errors, count, 0);
    for (const step &s : steps_)
        steps_by_op[size_t(s.op)](row[size_t(s.x)], row[size_t(s.y)],
                                  w + size_t(s.to) * size_t(batch_), errors, count);
    // Null only when error_ is set, and then no node reads it.
    const double *result = result_ >= 0 ? row[size_t(result_)] : nullptr;
    // Written after all steps have run, so out may be one of the inputs.
    for (int n = 0; n < count; ++n) {
        if (errors[n] == 0)
            errors[n] = error_;
        out[n] = errors[n] != 0 ? failure : result[n];
    }
}

double formula_program::evaluate(const std::vector<double> &values, int &error) const {
    double v = 0.0;
    evaluate_batch(1, nullptr, values, &v, &error);
    return v;
}
