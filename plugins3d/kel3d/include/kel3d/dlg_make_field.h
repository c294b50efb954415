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

  protected:
    // One combo per field choice, with the control and the name it preselects.
    struct field_choice {
        int id;
        const char *preselect;
        ComboBoxName combo;
    };

    dlgMakeField(const ui::dialog_template &resource, qor::field_data<double> &data,
                 const std::vector<function_entry> &table, double initial_limit);

    virtual int &fun_no() = 0;
    virtual const char *section() const = 0;
    // The dialog's own settings keys beside the shared ones.
    virtual void read_own_settings() = 0;
    virtual void write_own_settings() = 0;
    // The options whose field is absent are switched off.
    virtual void drop_absent_options() = 0;
    virtual void enable_own_controls() = 0;
    // The node loop's plan for the values taken over (the result is chosen by
    // the function combo).
    virtual make_field_plan plan(result_kind kind) = 0;

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;

    // Control `on` enabled when the option is set, `off` when it is not.
    void enable_pair(int option, std::initializer_list<int> on, std::initializer_list<int> off);
    // Whenever the check box is clicked: the data taken over, then the pair.
    void on_option(int check, std::initializer_list<int> on, std::initializer_list<int> off);
    // The part of the plan both dialogs make alike: the paint copied, the test
    // conditions in its units (into flow), the reference fields and pressures.
    make_field_plan shared_plan(result_kind kind, const qor::paintFeatures &paint,
                                qor::flowFeatures &flow);
    field_choice &choice(int id);
    int chosen_field(int id);

    std::vector<field_choice> choices_;
    // The copy the plan points at while the loop runs.
    qor::paintFeatures paint_;

  private:
    void read_settings();
    void write_settings();
    void on_min_lost();
    void on_max_lost();
    void on_function_change();

    qor::field_data<double> *data_;
    const std::vector<function_entry> &table_;
    ComboBoxName function_combo_;
};

} // namespace kel3d
