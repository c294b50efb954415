#include "kel3d/dlg_make_field.h"

#include "api/settings.h"
#include "daxo/messages.h"
#include "ui/data_exchange.h"

namespace kel3d {

dlgMakeField::dlgMakeField(const ui::dialog_template &resource, qor::field_data<double> &data,
                           const std::vector<function_entry> &table, double initial_limit)
    : dialog(resource), fun_min(initial_limit), fun_max(initial_limit), data_(&data),
      table_(table) {
    on(ui::event::clicked, IDC_AUTO_MINMAX, [this] {
        update_data();
        enable_pair(auto_minmax == 0, {IDC_MIN, IDC_MAX}, {});
    });
    on_option(IDC_USE_REFERENCE, {IDC_WIND_OFF_REFE, IDC_WIND_ON_REFE},
              {IDC_I_WIND_OFF_REFE, IDC_I_WIND_ON_REFE});
    on(ui::event::kill_focus, IDC_MIN, [this] { on_min_lost(); });
    on(ui::event::kill_focus, IDC_MAX, [this] { on_max_lost(); });
    on(ui::event::sel_change, IDC_FUNCTION, [this] { on_function_change(); });
}

void dlgMakeField::enable_pair(int option, std::initializer_list<int> on,
                               std::initializer_list<int> off) {
    for (int id : on)
        enable_item(id, option != 0);
    for (int id : off)
        enable_item(id, option == 0);
}

void dlgMakeField::on_option(int check, std::initializer_list<int> on,
                             std::initializer_list<int> off) {
    std::vector<int> on_ids(on), off_ids(off);
    this->on(ui::event::clicked, check, [this, check, on_ids, off_ids] {
        update_data();
        const int set = is_dlg_button_checked(check);
        for (int id : on_ids)
            enable_item(id, set != 0);
        for (int id : off_ids)
            enable_item(id, set == 0);
    });
}

dlgMakeField::field_choice &dlgMakeField::choice(int id) {
    for (auto &c : choices_)
        if (c.id == id)
            return c;
    return choices_.front();
}

make_field_plan dlgMakeField::shared_plan(result_kind kind, const qor::paintFeatures &paint,
                                          qor::flowFeatures &flow) {
    paint_ = paint;
    flow.adjust_units(paint_.default_pressure_unit, paint_.default_temperature_unit);
    make_field_plan p;
    p.kind = kind;
    p.paint = &paint_;
    p.refe_on = chosen_field(IDC_WIND_ON_REFE);
    p.refe_off = chosen_field(IDC_WIND_OFF_REFE);
    p.use_reference = use_reference != 0;
    p.reference_default = I_wind_on_refe / I_wind_off_refe;
    p.q = flow.dynamic_p;
    p.P_static = flow.static_p;
    return p;
}

int dlgMakeField::chosen_field(int id) {
    return scalar_field_index(data_->master, choice(id).combo.selected_text());
}

void dlgMakeField::read_settings() {
    const std::string s = section();
    I_wind_off_refe = read_double_setting(s, "I_wind_off_refe", I_wind_off_refe);
    I_wind_on_refe = read_double_setting(s, "I_wind_on_refe", I_wind_on_refe);
    auto_minmax = read_int_setting(s, "auto_minmax", auto_minmax);
    use_reference = read_int_setting(s, "use_reference", use_reference);
    int &k = fun_no();
    k = read_int_setting(s, "fun_No", k);
    if (k < 0 || k >= int(table_.size()))
        k = 0;
    fun_min = read_double_setting(s, "fun_min", fun_min);
    fun_max = read_double_setting(s, "fun_max", fun_max);
    read_own_settings();
}

void dlgMakeField::write_settings() {
    const std::string s = section();
    write_double_setting(s, "I_wind_off_refe", I_wind_off_refe);
    write_double_setting(s, "I_wind_on_refe", I_wind_on_refe);
    write_int_setting(s, "auto_minmax", auto_minmax);
    write_int_setting(s, "use_reference", use_reference);
    write_int_setting(s, "fun_No", fun_no());
    write_double_setting(s, "fun_min", fun_min);
    write_double_setting(s, "fun_max", fun_max);
    write_own_settings();
}

void dlgMakeField::do_data_exchange(ui::data_exchange &dx) {
    for (auto &c : choices_)
        c.combo.attach(item(c.id));
    function_combo_.attach(item(IDC_FUNCTION));
    dx.check(IDC_AUTO_MINMAX, auto_minmax);
    dx.check(IDC_USE_REFERENCE, use_reference);
    dx.text(IDC_I_WIND_OFF_REFE, I_wind_off_refe);
    dx.min_max(I_wind_off_refe, 0.001, 1000.0);
    dx.text(IDC_I_WIND_ON_REFE, I_wind_on_refe);
    dx.min_max(I_wind_on_refe, 0.001, 1000.0);
    dx.text(IDC_MIN, fun_min);
    dx.text(IDC_MAX, fun_max);
}

bool dlgMakeField::on_init_dialog() {
    read_settings();
    if (!has_field(data_->master, "wind_off_refe") || !has_field(data_->master, "wind_on_refe"))
        use_reference = 0;
    drop_absent_options();
    const bool focus = dialog::on_init_dialog();
    for (auto &c : choices_)
        fill_field_combo(c.combo, data_->master, c.preselect);
    function_combo_.clear();
    for (const auto &f : table_)
        function_combo_.add(f.name);
    function_combo_.fill();
    function_combo_.set_name(table_[size_t(fun_no())].name);
    function_combo_.select_current();
    enable_pair(auto_minmax == 0, {IDC_MIN, IDC_MAX}, {});
    enable_pair(use_reference, {IDC_WIND_OFF_REFE, IDC_WIND_ON_REFE},
                {IDC_I_WIND_OFF_REFE, IDC_I_WIND_ON_REFE});
    enable_own_controls();
    return focus;
}

void dlgMakeField::on_min_lost() {
    update_data();
    if (fun_min >= fun_max) {
        qor::message("Min has to be smaller then Max", false);
        fun_min = fun_max - 1e-5;
        update_data(false);
    }
}

void dlgMakeField::on_max_lost() {
    update_data();
    if (fun_min >= fun_max) {
        qor::message("Max has to be greater then Min", false);
        fun_max = fun_min + 1e-5;
        update_data(false);
    }
}

void dlgMakeField::on_function_change() {
    update_data();
    const std::string text = function_combo_.selected_text();
    for (size_t k = 0; k < table_.size(); ++k)
        if (text == table_[k].name) {
            fun_no() = int(k);
            fun_min = table_[k].fun_min;
            fun_max = table_[k].fun_max;
        }
    update_data(false);
}

// Every entry is checked before anything is made: a rejected value keeps the
// dialog open with the grid and the settings as they were.
void dlgMakeField::on_ok() {
    if (!update_data())
        return;
    const function_entry &f = table_[size_t(fun_no())];
    make_field_plan p = plan(f.kind);
    p.clamp = auto_minmax == 0;
    p.lo = fun_min;
    p.hi = fun_max;
    const int result = result_field(data_->master, f.name);
    make_field(data_->master, result, p);
    data_->function_name = f.name;
    write_settings();
    end_dialog(ui::IDOK);
}

} // namespace kel3d
