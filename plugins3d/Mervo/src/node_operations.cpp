/*
 * Applies one calculator operation to the nodes of a master and writes the result to the field or
 * coordinate named as A. apply_to_nodes resolves the three operands, skips blocks that are hidden,
 * unselected or short of data, and then calls the operation node by node or, for a prepared
 * formula, hands the block to formula_on_block. Formulas need prepare_evaluation first, because
 * they read the program, tokens and values from the shared state. The code of the last node
 * computed stays in evaluation_error.
 */
#include "mervo/node_operations.h"

#include "api/field_selection.h"
#include "mervo/expression_evaluation.h"
#include "mervo/mervo_state.h"
#include "ui/progress.h"

#include <cmath>
#include <vector>

namespace mervo {

namespace {

using V = qor::xyzVec<double>;
using double_field = qor::Field<double, V>;

// Everything at or below the limit counts as no data. NaN compares false and so counts as a value.
bool without_value(double v) {
    return v <= no_value_limit;
}

// Turns infinities and NaN into the mark, so that later operations skip them.
double finite_or_mark(double v) {
    return std::isfinite(v) ? v : no_value;
}

double &coordinate(V &p, int c) {
    return c == 0 ? p.x : c == 1 ? p.y : p.z;
}

// The double field of that name; null for none or a field of another kind.
double_field *double_field_named(master_t &master, const std::string &name) {
    const int k = master.field_index(name);
    // The element kind is checked first because the cast below checks nothing itself.
    if (k < 0 || master.fields[size_t(k)]->element() != qor::field_element::scalar)
        return nullptr;
    return static_cast<double_field *>(master.fields[size_t(k)]);
}

// False also when the flags exist but nothing is selected; the operation then covers all nodes of
// the visible blocks.
bool has_selection(master_t &master) {
    const auto *flags = master.find_field("$_selection");
    return flags && flags->element() == qor::field_element::flag &&
           qor::selection_state(master) != 0;
}

// Where one of A, B and C is read from at a node.
struct operand {
    double_field *field = nullptr;
    // 0, 1 and 2 choose x, y and z of the node itself; -1 means no coordinate.
    int coordinate = -1;
    bool constant = false;
    double value = 0.0;

    bool found() const { return constant || field || coordinate >= 0; }
    // A field's values on a block shorter than its nodes count as no data.
    bool readable_on(int b, int count) const {
        return constant || coordinate >= 0 ||
               (field && field->has_data(b) && field->blocks[b].size >= count);
    }
    // Not for a constant, which has no place to write to: field would be null here. A is therefore
    // never made a constant.
    double &at(master_t &m, int b, int k) {
        return coordinate >= 0 ? mervo::coordinate(m.nodes[b].data[k], coordinate)
                               : field->blocks[b].data[k];
    }
    double read(master_t &m, int b, int k) { return constant ? value : at(m, b, k); }
};

operand operand_named(master_t &master, const std::string &name, bool constant, double value) {
    operand o;
    o.constant = constant;
    o.value = value;
    if (!constant) {
        // Coordinate names go first, so a field called X_coordinate is not reached by that name.
        o.coordinate = coordinate_of(name);
        if (o.coordinate < 0)
            o.field = double_field_named(master, name);
    }
    return o;
}

// Node `i` of a batch: the i-th chosen node after `start`, or every node.
struct batch_nodes {
    // Null stands for every node of the block.
    const std::vector<int> *chosen;
    size_t start;
    // With start 256, i = 3 gives chosen[259], or node 259 when every node is taken.
    size_t operator[](size_t i) const { return chosen ? size_t((*chosen)[start + i]) : start + i; }
};

// The coordinate comes separately from the operand because Xi, Yi and Zi have no operand of their
// own.
void gather(master_t &m, int b, const operand &o, int coordinate, const batch_nodes &nodes,
            size_t n, double *to) {
    if (o.constant) {
        std::fill_n(to, n, o.value);
    } else if (coordinate >= 0) {
        V *p = m.nodes[b].data;
        for (size_t i = 0; i < n; ++i)
            to[i] = mervo::coordinate(p[nodes[i]], coordinate);
    } else {
        const double *v = o.field->blocks[b].data;
        for (size_t i = 0; i < n; ++i)
            to[i] = v[nodes[i]];
    }
}

// The formula over the eligible nodes of one block, a batch at a time. A run
// of nodes in a field is read in place; the rest is gathered first.
void formula_on_block(master_t &m, int b, const std::vector<int> *chosen, int count, operand &a,
                      operand &bo, operand &co) {
    const formula_program &program = compiled_program;
    const size_t batch = size_t(program.batch_size());
    const operand none;
    // In the order of the formula's first six names: A, B, C, Xi, Yi, Zi.
    const operand *sources[6] = {&a, &bo, &co, &none, &none, &none};
    std::vector<double> gathered[6], out(batch);
    std::vector<int> codes(batch);
    // Names after the sixth stay null, so evaluate_batch takes them from evaluation_values.
    std::vector<const double *> inputs(size_t(program.names()), nullptr);
    const size_t total = chosen ? chosen->size() : size_t(count);
    for (size_t start = 0; start < total; start += batch) {
        const size_t n = std::min(batch, total - start);
        const batch_nodes nodes{chosen, start};
        for (size_t k = 0; k < 6 && k < inputs.size(); ++k) {
            const operand &o = *sources[k];
            // Place 4 is Yi and gives coordinate 1, the node's y.
            const int coordinate = k >= 3 ? int(k) - 3 : o.coordinate;
            // An unused name costs no gathering, and its null input is not read by any step.
            if (!program.uses(int(k))) {
                inputs[k] = nullptr;
            } else if (!chosen && !o.constant && coordinate < 0) {
                inputs[k] = o.field->blocks[b].data + start;
            } else {
                gathered[k].resize(batch);
                gather(m, b, o, coordinate, nodes, n, gathered[k].data());
                inputs[k] = gathered[k].data();
            }
        }
        // A run of a field is written in place, after the batch has read it.
        const bool in_place = !chosen && a.coordinate < 0;
        // Chosen nodes are scattered and coordinates lie inside the node points, so both go
        // through out and are stored one by one.
        double *to = in_place ? a.field->blocks[b].data + start : out.data();
        program.evaluate_batch(int(n), inputs.data(), evaluation_values, to, codes.data(),
                               no_value);
        if (!in_place)
            for (size_t i = 0; i < n; ++i)
                a.at(m, b, int(nodes[i])) = out[i];
        // Only the last node's code survives the loop, as when nodes are computed singly. With no
        // eligible nodes the old value stays.
        evaluation_error = codes[n - 1];
    }
}

constexpr long long progress_above = 1000000;

// The node's A, B, C, Xi, Yi and Zi have their places even before an Execute.
void node_places() {
    if (evaluation_values.size() < 6)
        evaluation_values.resize(6, 0.0);
}

} // namespace

int coordinate_of(const std::string &name) {
    if (name == "X_coordinate")
        return 0;
    if (name == "Y_coordinate")
        return 1;
    if (name == "Z_coordinate")
        return 2;
    return -1;
}

// Copies the no-value mark too, unlike the operations below.
void op_assign(double &a, double b, double) {
    a = b;
}

// When either side has no value, a keeps what it had.
void op_add_to(double &a, double b, double) {
    if (!without_value(a) && !without_value(b))
        a = a + b;
}

void op_subtract_from(double &a, double b, double) {
    if (!without_value(a) && !without_value(b))
        a = a - b;
}

// An overflow such as 1e200 * 1e200 is stored as the mark, not as infinity.
void op_multiply_by(double &a, double b, double) {
    if (!without_value(a) && !without_value(b))
        a = finite_or_mark(a * b);
}

// A zero divisor gives no finite quotient: the mark, without dividing.
void op_divide_by(double &a, double b, double) {
    if (!without_value(a) && !without_value(b))
        a = b == 0 ? no_value : finite_or_mark(a / b);
}

// When b or c has no value, a keeps its old content; it is not set to the mark.
void op_sum(double &a, double b, double c) {
    if (!without_value(b) && !without_value(c))
        a = b + c;
}

void op_difference(double &a, double b, double c) {
    if (!without_value(b) && !without_value(c))
        a = b - c;
}

void op_product(double &a, double b, double c) {
    if (!without_value(b) && !without_value(c))
        a = finite_or_mark(b * c);
}

void op_quotient(double &a, double b, double c) {
    if (!without_value(b) && !without_value(c))
        a = c == 0 ? no_value : finite_or_mark(b / c);
}

// pow(-8, 1.0 / 3) is NaN and pow(0, -1) is infinite, so both end as the mark.
void op_power(double &a, double b, double c) {
    if (!without_value(b) && !without_value(c))
        a = finite_or_mark(std::pow(b, c));
}

void op_sqrt(double &a, double b, double) {
    if (!without_value(b))
        a = b < 0 ? no_value : std::sqrt(b);
}

void op_atan(double &a, double b, double) {
    if (!without_value(b))
        a = std::atan(b);
}

// Fills places 0 to 2 only; apply_to_nodes puts the node's position in 3 to 5 beforehand. No-value
// marks enter the formula as ordinary numbers.
void op_formula(double &a, double b, double c) {
    node_places();
    evaluation_values[0] = a;
    evaluation_values[1] = b;
    evaluation_values[2] = c;
    const double v = compiled_program.evaluate(evaluation_values, evaluation_error);
    a = evaluation_error != 0 ? no_value : v;
}

void op_formula_by_reduction(double &a, double b, double c) {
    node_places();
    evaluation_values[0] = a;
    evaluation_values[1] = b;
    evaluation_values[2] = c;
    // Reduced as a copy, so that compiled_formula is whole for the next node.
    expression_tokens copy = compiled_formula;
    const double v = evaluate_tokens(copy, evaluation_names, evaluation_values, evaluation_error);
    a = evaluation_error != 0 ? no_value : v;
}

// The operation is a function pointer, and comparing it with op_formula is what chooses the
// batched path. A name that cannot be resolved ends the call without a change.
void apply_to_nodes(node_operation op, master_t &master, const std::string &a_name,
                    const std::string &b_name, const std::string &c_name, bool b_is_constant,
                    bool c_is_constant, double b_constant, double c_constant) {
    const bool selection = has_selection(master);
    if (master.blocks_number() == 0)
        return;
    operand a = operand_named(master, a_name, false, 0.0);
    operand b_op = operand_named(master, b_name, b_is_constant, b_constant);
    operand c_op = operand_named(master, c_name, c_is_constant, c_constant);
    if (!a.found() || !b_op.found() || !c_op.found())
        return;
    // The batches need the node variables at their places.
    const bool formula = op == op_formula && evaluation_values.size() >= 6 &&
                         compiled_program.names() == int(evaluation_values.size());

    long long total = 0;
    for (int b = 0; b < master.blocks_number(); ++b)
        total += master.nodes_number(b);
    ui::progress_ctrl bar;
    if (total > progress_above) {
        bar.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, ui::rect{200, 270, 700, 290},
                   nullptr, 1);
        // One position per block, so the bar moves in steps as large as the blocks.
        bar.set_range(0, master.blocks_number());
    }
    // Places 3 to 5 are written in the loop before the operation is called, so they must exist by
    // now.
    if (op == op_formula || op == op_formula_by_reduction)
        node_places();
    std::vector<int> eligible;
    for (int b = 0; b < master.blocks_number(); ++b) {
        bar.set_pos(b + 1);
        const int count = master.nodes_number(b);
        // A block without nodes has nothing to change (and no selection state).
        if (count == 0 || !qor::block_is_visible(b, master))
            continue;
        if (selection && qor::block_selection_state(master, b) == 0)
            continue;
        if (!a.readable_on(b, count) || !b_op.readable_on(b, count) || !c_op.readable_on(b, count))
            continue;
        // Filled only for a batched formula on a selection; the loop below tests each node itself.
        eligible.clear();
        if (selection && formula)
            for (int k = 0; k < count; ++k)
                if (qor::is_node_selected(master, b, k))
                    eligible.push_back(k);
        if (formula) {
            formula_on_block(master, b, selection ? &eligible : nullptr, count, a, b_op, c_op);
            continue;
        }
        for (int k = 0; k < count; ++k) {
            if (selection && !qor::is_node_selected(master, b, k))
                continue;
            // The old value goes in, so an operation that leaves it alone writes it back
            // unchanged.
            double value = a.read(master, b, k);
            const double bv = b_op.read(master, b, k), cv = c_op.read(master, b, k);
            if (op == op_formula || op == op_formula_by_reduction) {
                const V &p = master.nodes[b].data[k];
                // Copied before the result is stored, so a formula that writes X_coordinate still
                // sees the old x.
                evaluation_values[3] = p.x;
                evaluation_values[4] = p.y;
                evaluation_values[5] = p.z;
            }
            op(value, bv, cv);
            a.at(master, b, k) = value;
        }
    }
}

void create_field(const std::string &name, master_t &master) {
    if (master.blocks_number() == 0)
        return;
    int k = master.field_index(name);
    // A field of another kind keeps its name and content; nothing is created.
    if (k >= 0 && master.fields[size_t(k)]->element() != qor::field_element::scalar)
        return;
    if (k < 0) {
        master.add_double_field()->set_name(name);
        // The new field is taken to be the last in the list.
        k = int(master.fields.size()) - 1;
    }
    auto *field = static_cast<double_field *>(master.fields[size_t(k)]);
    for (int b = 0; b < master.blocks_number(); ++b) {
        // Existing blocks keep their storage, but their values are overwritten below: creating a
        // field that exists resets it to no value.
        if (!field->has_data(b)) {
            master.ensure_block(b);
            master.allocate_field_block(k, b);
        }
        auto &values = field->blocks[b];
        std::fill(values.data, values.data + values.size, no_value);
    }
}

// True only when a field was erased; an empty name or an unknown one gives false.
bool delete_field(const std::string &name, master_t &master) {
    if (master.blocks_number() == 0 || master.fields.empty() || name.empty())
        return false;
    const int k = master.field_index(name);
    if (k < 0)
        return false;
    master.erase_field(k);
    return true;
}

} // namespace mervo
