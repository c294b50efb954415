#pragma once

// What "Make Field P Options" and "Make Field T Options" share: the clamping
// limits and their checks, the reference option, the function combo with its
// table of limits, and the field combos over the grid's user fields.
#include "api/combo_box_name.h"
#include "api/field_data.h"
#include "kel/project_record.h"
#include "kel3d/make_field.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

namespace kel3d {

struct function_entry {
    const char *name; // also the result field's name
    double fun_min;
    double fun_max;
    result_kind kind;
};

class dlgMakeField : public ui::dialog {
  public:
    static constexpr int IDC_FUNCTION = 1009;
    static constexpr int IDC_WIND_OFF_REFE = 1010;
    static constexpr int IDC_WIND_ON_REFE = 1012;
    static constexpr int IDC_MIN = 1052;
    static constexpr int IDC_MAX = 1053;
    static constexpr int IDC_AUTO_MINMAX = 1186;
    static constexpr int IDC_USE_REFERENCE = 1187;
    static constexpr int IDC_I_WIND_OFF_REFE = 1250;
    static constexpr int IDC_I_WIND_ON_REFE = 1251;

    int auto_minmax = 1;
    int use_reference = 0;
    double I_wind_off_refe = 1.0;
    double I_wind_on_refe = 1.0;
    double fun_min;
    double fun_max;

    qor::field_data<double> &data() { return *data_; }

    // A dialog's template: its own sensitive rows, the reference rows both
    // dialogs hold, its own correction rows, then the function group with OK
    // and Cancel.
    static ui::dialog_template layout(int id, const char *caption,
                                      std::vector<ui::control_template> sensitive,
                                      const std::vector<ui::control_template> &corrections);

  protected:
    // One combo per field choice, with the control and the name it preselects.
    struct field_choice {
        int id;
        const char *preselect;
        ComboBoxName combo;
    };
    // A check box with its settings key: controls `on` are enabled while it is
    // set, `off` while it is not; it is switched off at opening when the grid
    // has no field named `needs` (or either of the two).
    struct option {
        int id;
        int *member;
        const char *key;
        std::vector<int> on;
        std::vector<int> off;
        std::vector<const char *> needs;
    };
    // A number edit with its range; stored under its key when it has one.
    struct number {
        int id;
        double *member;
        const char *key;
        double lo;
        double hi;
    };

    dlgMakeField(const ui::dialog_template &resource, qor::field_data<double> &data,
                 const std::vector<function_entry> &table, double initial_limit);

    virtual int &fun_no() = 0;
    virtual const char *section() const = 0;
    // The node loop's plan for the values taken over (the result is chosen by
    // the function combo).
    virtual make_field_plan plan(result_kind kind) = 0;

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;

    // Whenever the check box is clicked: the data taken over, then its controls.
    void add_option(option o);
    void add_number(number n) { numbers_.push_back(n); }
    // The part of the plan both dialogs make alike: the paint copied, the test
    // conditions in its units (into flow), the reference fields and pressures.
    make_field_plan shared_plan(result_kind kind, const qor::paintFeatures &paint,
                                qor::flowFeatures &flow);
    int chosen_field(int id);

    std::vector<field_choice> choices_;
    // The copy the plan points at while the loop runs.
    qor::paintFeatures paint_;

  private:
    void enable_controls(const option &o);
    void read_settings();
    void write_settings();
    void on_min_lost();
    void on_max_lost();
    void on_function_change();

    qor::field_data<double> *data_;
    const std::vector<function_entry> &table_;
    ComboBoxName function_combo_;
    std::vector<option> options_;
    std::vector<number> numbers_;
};

} // namespace kel3d
