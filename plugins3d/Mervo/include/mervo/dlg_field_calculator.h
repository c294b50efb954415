#pragma once

// The field calculator: A, B and C chosen from the master's functions and the
// node coordinates (B and C also constants), twelve fixed operations, a
// formula F(A, B, C, Xi, Yi, Zi) executed at every node, and the making and
// removing of functions.
#include "api/combo_box_name.h"
#include "api/field_data.h"
#include "mervo/formula_dialogs.h"
#include "mervo/node_operations.h"

#include <string>

class dlgFieldCalculator : public ui::dialog {
  public:
    static constexpr int IDD = 3500;
    static constexpr int IDC_B_CONSTANT = 3501, IDC_C_CONSTANT = 3502, IDC_A = 3504, IDC_B = 3505,
                         IDC_C = 3506, IDC_B_IS_CONSTANT = 3509, IDC_C_IS_CONSTANT = 3510,
                         IDC_ASK = 3511, IDC_DELETE = 3513, IDC_CREATE = 3514, IDC_EDIT = 3515,
                         IDC_EXECUTE = 3528, IDC_FORMULA = 3530, IDC_HELP_LIST = 3578;

    // The operation buttons with their operations, in the order of the dialog.
    struct operation_button {
        int id;
        const char *caption;
        mervo::node_operation op;
    };
    static const std::vector<operation_button> &operation_buttons();

    ComboBoxName c_list, b_list, a_list;
    int ask_before_modify = 1;
    int b_is_constant = 1, c_is_constant = 1;
    double b_constant = 1.0, c_constant = 1.0;
    mervo::master_t &master;
    std::string a_name, b_name, c_name;
    const std::string question = "Modify field ";
    dlgFreeFormFunction editor;
    std::string formula_text;

    // The field data's master is the one worked on; its current function name
    // is emptied when "Delete A" removes that function.
    explicit dlgFieldCalculator(qor::field_data<double> &data, ui::window *parent = nullptr);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;

    void fill_name_lists();

  private:
    qor::field_data<double> &data_;

    bool confirmed(const std::string &prefix, const std::string &name);
    void run_operation(mervo::node_operation op);
    void execute();
    void formula_left();
    void edit_formula();
    void create_a();
    void delete_a();
    void show_functions_list();
    bool check_formula();
    void flip_constant(int &flag, int combo, int edit);
};

namespace mervo {

// The record's action: the calculator on the field data's master.
void open_field_calculator(qor::field_data<double> &data);
// The record's third function: true after a calculator run that moved nodes
// or made or removed a function.
bool calculator_rebuilds_display();

} // namespace mervo
