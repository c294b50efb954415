/*
 * Runs the field calculator dialog: it builds the controls, ties them to handlers and passes the
 * chosen operation to apply_to_nodes. Controls and members are kept in step by update_data(),
 * which reads the controls, and update_data(false), which writes them back, so handlers read first
 * and write last. The formula lives in current_formula, outside the dialog, and is checked and
 * compiled before the node loop uses it. Handlers that move nodes or make or remove a function set
 * display_changed, which the caller reads after the dialog has closed.
 */
#include "mervo/dlg_field_calculator.h"

#include "api/file_dialogs.h"
#include "mervo/expression_error.h"
#include "mervo/expression_evaluation.h"
#include "mervo/mervo_state.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/data_exchange.h"

namespace {

using namespace mervo;

// These ids share one number space with those in the class and must not repeat them.
constexpr int IDC_A_GROUP = 3590, IDC_B_GROUP = 3591, IDC_C_GROUP = 3592, IDC_OPERATIONS = 3593,
              IDC_F_GROUP = 3594;

// The spelling must match what coordinate_of accepts, since apply_to_nodes does nothing for a name
// it does not know.
const char *const coordinate_names[] = {"X_coordinate", "Y_coordinate", "Z_coordinate"};

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using D = dlgFieldCalculator;
        using namespace ui::style;
        ui::dialog_template d{D::IDD, "Field Calculator", "MS Sans Serif", 8, {}};
        auto &c = d.controls;
        c.push_back(ui::group_box(IDC_A_GROUP, "A"));
        c.push_back(ui::combo_box(D::IDC_A, "", IDC_A_GROUP));
        c.push_back(ui::group_box(IDC_B_GROUP, "B"));
        c.push_back(ui::combo_box(D::IDC_B, "", IDC_B_GROUP));
        c.push_back(ui::check_box(D::IDC_B_IS_CONSTANT, "", IDC_B_GROUP, beside));
        c.push_back(ui::edit(D::IDC_B_CONSTANT, "", IDC_B_GROUP, beside));
        c.push_back(ui::group_box(IDC_C_GROUP, "C"));
        c.push_back(ui::combo_box(D::IDC_C, "", IDC_C_GROUP));
        c.push_back(ui::check_box(D::IDC_C_IS_CONSTANT, "", IDC_C_GROUP, beside));
        c.push_back(ui::edit(D::IDC_C_CONSTANT, "", IDC_C_GROUP, beside));
        c.push_back(ui::group_box(IDC_OPERATIONS, ""));
        const auto &ops = D::operation_buttons();
        // Four buttons to a row: numbers 0, 4 and 8 start a new one, the others stand beside their
        // neighbour.
        for (size_t k = 0; k < ops.size(); ++k)
            c.push_back(ui::button(ops[k].id, ops[k].caption, IDC_OPERATIONS, k % 4 ? beside : 0));
        c.push_back(ui::button(D::IDC_CREATE, "Create A"));
        c.push_back(ui::button(D::IDC_DELETE, "Delete A", 0, beside));
        c.push_back(ui::group_box(IDC_F_GROUP, " F (A, B, C, Xi, Yi, Zi)"));
        c.push_back(ui::edit(D::IDC_FORMULA, "", IDC_F_GROUP));
        // Applies to the control pushed last, so it must directly follow the formula's edit.
        c.back().width = 360;
        c.push_back(ui::button(D::IDC_EDIT, "Edit  \" F(A,B,C,Xi,Yi,Zi)\"", IDC_F_GROUP));
        c.push_back(ui::button(D::IDC_HELP_LIST, "Help", IDC_F_GROUP, beside));
        c.push_back(ui::button(D::IDC_EXECUTE, "Execute   \"A = F(A,B,C,Xi,Yi,Zi)\"", IDC_F_GROUP));
        c.push_back(ui::check_box(D::IDC_ASK, "Ask before modification of existing function"));
        auto close = ui::ok_button();
        // The button keeps its OK role, so "Close" ends in on_ok.
        close.text = "Close";
        c.push_back(close);
        return d;
    }();
    return t;
}

// Only for a non-zero code: 0 would leave the text empty.
void show_error(int code, ui::window *owner) {
    std::string text;
    expression_error_text(code, text);
    ui::message_box(text, ui::MB_OK, {}, owner);
}

} // namespace

// The template, the click handlers and the enabling all loop over this table, so a new row is
// enough for a new operation. Its id must avoid those of the class, such as 3513 to 3515.
const std::vector<dlgFieldCalculator::operation_button> &dlgFieldCalculator::operation_buttons() {
    static const std::vector<operation_button> b = {
        {3512, "A = B", op_assign},         {3516, "A += B", op_add_to},
        {3517, "A -=B", op_subtract_from},  {3519, "A *= B", op_multiply_by},
        {3520, "A /= B", op_divide_by},     {3521, "A = B +C", op_sum},
        {3522, "A = B - C", op_difference}, {3523, "A = B * C", op_product},
        {3524, "A = B / C", op_quotient},   {3525, "A = B ** C", op_power},
        {3526, "A = sqrt(B)", op_sqrt},     {3527, "A = atan(B)", op_atan}};
    return b;
}

// `master` and `data_` refer to the caller's object, which must outlive the dialog.
dlgFieldCalculator::dlgFieldCalculator(qor::field_data<double> &data, ui::window *parent)
    : dialog(resource(), parent), master(data.master), editor(this), data_(data) {
    for (const operation_button &b : operation_buttons()) {
        const node_operation op = b.op;
        on(ui::event::clicked, b.id, [this, op] { run_operation(op); });
    }
    // run_operation and execute take A from a_name, while they read B and C from their lists.
    on(ui::event::kill_focus, IDC_A, [this] { a_name = a_list.selected_text(); });
    on(ui::event::clicked, IDC_B_IS_CONSTANT,
       [this] { flip_constant(b_is_constant, IDC_B, IDC_B_CONSTANT); });
    on(ui::event::clicked, IDC_C_IS_CONSTANT,
       [this] { flip_constant(c_is_constant, IDC_C, IDC_C_CONSTANT); });
    on(ui::event::clicked, IDC_ASK, [this] { ask_before_modify = !ask_before_modify; });
    on(ui::event::kill_focus, IDC_B_CONSTANT, [this] { update_data(); });
    on(ui::event::kill_focus, IDC_C_CONSTANT, [this] { update_data(); });
    on(ui::event::kill_focus, IDC_FORMULA, [this] { formula_left(); });
    on(ui::event::clicked, IDC_EXECUTE, [this] { execute(); });
    on(ui::event::clicked, IDC_EDIT, [this] { edit_formula(); });
    on(ui::event::clicked, IDC_HELP_LIST, [this] { show_functions_list(); });
    on(ui::event::clicked, IDC_CREATE, [this] { create_a(); });
    on(ui::event::clicked, IDC_DELETE, [this] { delete_a(); });
}

void dlgFieldCalculator::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_ASK, ask_before_modify);
    dx.check(IDC_B_IS_CONSTANT, b_is_constant);
    dx.check(IDC_C_IS_CONSTANT, c_is_constant);
    dx.text(IDC_B_CONSTANT, b_constant);
    dx.text(IDC_C_CONSTANT, c_constant);
    dx.text(IDC_FORMULA, formula_text);
}

bool dlgFieldCalculator::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    a_list.attach(item(IDC_A));
    b_list.attach(item(IDC_B));
    c_list.attach(item(IDC_C));
    // The lists must be attached before they are filled, and filling also sets the formula and
    // flags that update_data(false) then shows.
    fill_name_lists();
    update_data(false);
    return focus;
}

void dlgFieldCalculator::fill_name_lists() {
    a_name.clear();
    b_name.clear();
    c_name.clear();
    // Brings back the last formula when the dialog is reopened.
    formula_text = current_formula;
    ComboBoxName *lists[] = {&a_list, &b_list, &c_list};
    for (ComboBoxName *l : lists)
        l->clear();
    if (!master.fields.empty()) {
        // A function is offered for each block where it has data, and one without data on any
        // block is not listed.
        for (int b = 0; b < master.blocks_number(); ++b)
            for (int k = 0; k < int(master.fields.size()); ++k)
                if (qor::is_user_function(master, k) && master.fields[size_t(k)]->has_data(b))
                    for (ComboBoxName *l : lists)
                        l->add(master.fields[size_t(k)]->name());
        for (const char *name : coordinate_names)
            for (ComboBoxName *l : lists)
                l->add(name);
    }
    for (ComboBoxName *l : lists) {
        l->fill();
        l->select_current();
    }
    // Every refill puts B and C back to constants, which is why their lists are disabled below;
    // the constants' values stay.
    b_is_constant = 1;
    c_is_constant = 1;
    // Without a user function there is nothing to work on, but "Create A" is left out of this list
    // so that a first one can be made.
    const bool functions = master.user_field_count() > 0;
    for (int id : {IDC_A, IDC_B_IS_CONSTANT, IDC_C_IS_CONSTANT, IDC_B_CONSTANT, IDC_C_CONSTANT,
                   IDC_DELETE, IDC_ASK, IDC_EXECUTE})
        enable_item(id, functions);
    for (const operation_button &b : operation_buttons())
        enable_item(b.id, functions);
    enable_item(IDC_B, false);
    enable_item(IDC_C, false);
}

// Exactly one of the two inputs is enabled: a flag going from 1 to 0 opens the list and closes the
// edit.
void dlgFieldCalculator::flip_constant(int &flag, int combo, int edit) {
    flag = !flag;
    enable_item(combo, flag == 0);
    enable_item(edit, flag != 0);
}

bool dlgFieldCalculator::confirmed(const std::string &prefix, const std::string &name) {
    if (!ask_before_modify)
        return true;
    // Any answer but Yes counts as a refusal.
    return ui::message_box(prefix + name + "\n Are you sure?", ui::MB_YESNO | ui::MB_ICONQUESTION,
                           {}, this) == ui::IDYES;
}

void dlgFieldCalculator::run_operation(node_operation op) {
    update_data();
    if (!confirmed(question, a_name))
        return;
    ui::wait_cursor wait;
    // The names must be read before fill_name_lists, which clears them and rebuilds the lists.
    b_name = b_list.selected_text();
    c_name = c_list.selected_text();
    apply_to_nodes(op, master, a_name, b_name, c_name, b_is_constant != 0, c_is_constant != 0,
                   b_constant, c_constant);
    // With a coordinate as A the operation moves the nodes themselves, so redrawing values is not
    // enough.
    if (coordinate_of(a_name) >= 0)
        display_changed = true;
    fill_name_lists();
    update_data(false);
}

// Tests current_formula, not the text in the edit, so callers must have stored the text first.
// Only syntax is checked: sqrt(0-1) passes, because calls yield 1.0 here, and is refused with code
// -12 when a node is computed.
bool dlgFieldCalculator::check_formula() {
    if (editor.formula_variables.empty())
        editor.set_variables();
    int error = 0;
    if (check_expression(current_formula, editor.formula_variables.names,
                         editor.formula_variables.values, error))
        return true;
    show_error(error, this);
    return false;
}

// The lists stay as they are, so that Execute can be repeated at once.
void dlgFieldCalculator::execute() {
    update_data();
    // The check comes before the question, so a faulty formula is reported without asking to
    // modify A.
    if (!check_formula()) {
        update_data(false);
        return;
    }
    if (!confirmed(question, a_name))
        return;
    ui::wait_cursor wait;
    b_name = b_list.selected_text();
    c_name = c_list.selected_text();
    // Must come before apply_to_nodes, because op_formula runs the program compiled here.
    prepare_evaluation(current_formula, editor.formula_variables.names,
                       editor.formula_variables.values);
    apply_to_nodes(op_formula, master, a_name, b_name, c_name, b_is_constant != 0,
                   c_is_constant != 0, b_constant, c_constant);
    if (coordinate_of(a_name) >= 0)
        display_changed = true;
    update_data(false);
}

void dlgFieldCalculator::formula_left() {
    update_data();
    if (editor.formula_variables.empty())
        editor.set_variables();
    editor.formula = formula_text;
    // The text is stored before it is checked, so a faulty formula stays for correction, and
    // execute checks it again before use.
    current_formula = formula_text;
    check_formula();
    update_data(false);
}

// OK and Cancel alike bring the editor's formula back (Cancel has restored
// the one it started with).
void dlgFieldCalculator::edit_formula() {
    update_data();
    editor.formula = current_formula;
    if (editor.do_modal() != 0) {
        formula_text = editor.formula;
        current_formula = editor.formula;
    }
    update_data(false);
}

void dlgFieldCalculator::show_functions_list() {
    if (editor.formula_variables.empty())
        editor.set_variables();
    dlgFunctionsList list(this);
    list.do_modal();
}

void dlgFieldCalculator::create_a() {
    update_data();
    dlgNewFieldName ask(this);
    // Cancel and an empty name both leave the master untouched.
    if (ask.do_modal() == 0 || ask.name.empty())
        return;
    if (!confirmed("Add new field ", ask.name))
        return;
    ui::wait_cursor wait;
    // Must be asked before create_field, after which the name exists either way. An existing
    // double field is only reset to -1e10, which needs no rebuild, and a field of another kind is
    // left alone.
    const bool is_new = master.field_index(ask.name) < 0;
    create_field(ask.name, master);
    if (is_new && master.field_index(ask.name) >= 0)
        display_changed = true;
    fill_name_lists();
    // The refill has emptied a_name; reading it again lets an operation follow without a visit to
    // A's list.
    a_name = a_list.selected_text();
    update_data(false);
}

void dlgFieldCalculator::delete_a() {
    update_data();
    a_name = a_list.selected_text();
    if (!confirmed("Delete field ", a_name))
        return;
    ui::wait_cursor wait;
    if (delete_field(a_name, master)) {
        display_changed = true;
        // The field data must not go on naming a removed function. The comparison has to precede
        // the refill, which clears a_name.
        if (data_.function_name == a_name)
            data_.function_name.clear();
    }
    fill_name_lists();
    update_data(false);
}

// "Close": a constant that fails the exchange keeps its previous value.
void dlgFieldCalculator::on_ok() {
    update_data();
    a_name = a_list.selected_text();
    b_name = b_list.selected_text();
    c_name = c_list.selected_text();
    end_dialog(ui::IDOK);
}

namespace mervo {

void open_field_calculator(qor::field_data<double> &data) {
    // The flag outlives the dialog, so it is cleared here to report on this run alone.
    display_changed = false;
    dlgFieldCalculator dialog(data, owner_window());
    // The result is ignored because each operation has already changed the master, however the
    // dialog is closed.
    dialog.do_modal();
}

bool calculator_rebuilds_display() {
    return display_changed;
}

} // namespace mervo
