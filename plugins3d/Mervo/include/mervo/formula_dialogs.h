#pragma once

// The calculator's small modal dialogs: the formula editor, which composes a
// formula from buttons and holds the variables table every check and
// evaluation uses; the list of operations, constants and functions; and the
// name of a function to create.
#include "ui/dialog.h"

#include <string>
#include <vector>

// The ten names a formula may use and their values: A, B, C, Xi, Yi and Zi
// (1.0 in checks, the node's values in the node loop), then Pi, E, DR and RD.
struct formula_variables_table {
    std::vector<std::string> names;
    std::vector<double> values;
    bool empty() const { return names.empty(); }
};

class dlgFreeFormFunction : public ui::dialog {
  public:
    static constexpr int IDD = 3502;
    static constexpr int IDC_FORMULA = 3528;
    static constexpr int IDC_HELP_LIST = 3577;

    std::string formula = "A";
    std::string formula_at_opening;
    formula_variables_table formula_variables;

    explicit dlgFreeFormFunction(ui::window *parent = nullptr);

    void set_variables();
    bool on_init_dialog() override;
    void on_ok() override;
    void on_cancel() override;

    // The insert buttons: each appends its caption to the formula.
    struct insert_button {
        int id;
        const char *caption;
    };
    static const std::vector<insert_button> &insert_buttons();

  private:
    void append(const std::string &caption);
};

class dlgFunctionsList : public ui::dialog {
  public:
    static constexpr int IDD = 3503;
    static constexpr int IDC_LIST = 3581;

    explicit dlgFunctionsList(ui::window *parent = nullptr);
    bool on_init_dialog() override;
    // The lines the list shows, in order.
    static const std::vector<std::string> &lines();
};

class dlgNewFieldName : public ui::dialog {
  public:
    static constexpr int IDD = 3501;
    static constexpr int IDC_NAME = 3515;

    std::string name;

    explicit dlgNewFieldName(ui::window *parent = nullptr);
    void do_data_exchange(ui::data_exchange &dx) override;
};
