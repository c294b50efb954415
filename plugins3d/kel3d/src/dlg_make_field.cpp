/*
 * Holds the behaviour shared by the pressure and temperature dialogs. Check boxes and number edits
 * are kept as records with a control id, a member address and a settings key, so one set of loops
 * serves data exchange, settings and enabling. Opening reads the settings, switches off options
 * whose fields are absent and fills the combos. OK takes the controls over, asks the derived class
 * for a plan, runs the node loop into the result field and only then stores the settings.
 */
#include "kel3d/dlg_make_field.h"

#include "api/settings.h"
#include "daxo/messages.h"
#include "ui/data_exchange.h"

#include <limits>

namespace kel3d {

namespace {

constexpr int IDC_FUNCTION_GROUP = 1300;

} // namespace

ui::dialog_template dlgMakeField::layout(int id, const char *caption,
                                         std::vector<ui::control_template> sensitive,
                                         const std::vector<ui::control_template> &corrections) {
    // Controls are appended in display order: sensitive rows, reference rows, correction rows,
    // function group.
    std::vector<ui::control_template> c = std::move(sensitive);
    for (auto &t : {ui::combo_box(IDC_WIND_ON_REFE, "Wind On Reference", 0, ui::style::drop_list),
                    ui::combo_box(IDC_WIND_OFF_REFE, "Wind Off Reference", 0, ui::style::drop_list),
                    ui::check_box(IDC_USE_REFERENCE, "&Use Reference Fields for correction"),
                    ui::edit(IDC_I_WIND_OFF_REFE, "Wind Off Reference Intensity"),
                    ui::edit(IDC_I_WIND_ON_REFE, "Wind On Reference Intensity")})
        c.push_back(t);
    c.insert(c.end(), corrections.begin(), corrections.end());
    for (auto &t :
         {ui::group_box(IDC_FUNCTION_GROUP, "Function"),
          ui::combo_box(IDC_FUNCTION, "", IDC_FUNCTION_GROUP, ui::style::drop_list),
          ui::check_box(IDC_AUTO_MINMAX, "&Auto Min/Max", IDC_FUNCTION_GROUP),
          ui::edit(IDC_MIN, "Mi&n", IDC_FUNCTION_GROUP),
          ui::edit(IDC_MAX, "Ma&x", IDC_FUNCTION_GROUP), ui::ok_button(), ui::cancel_button()})
        c.push_back(t);
    return ui::dialog_template{id, caption, "MS Sans Serif", 8, std::move(c)};
}

// The table is held by reference and has to outlive the dialog. The records added below hold
// addresses of this object's members, so a copied dialog would go on editing the original's
// values.
dlgMakeField::dlgMakeField(const ui::dialog_template &resource, qor::field_data<double> &data,
                           const std::vector<function_entry> &table, double initial_limit)
    : dialog(resource), fun_min(initial_limit), fun_max(initial_limit), data_(&data),
      table_(table) {
    // Min and Max are open while the automatic range is off.
    add_option({IDC_AUTO_MINMAX, &auto_minmax, "auto_minmax", {}, {IDC_MIN, IDC_MAX}, {}});
    add_option({IDC_USE_REFERENCE,
                &use_reference,
                "use_reference",
                {IDC_WIND_OFF_REFE, IDC_WIND_ON_REFE},
                {IDC_I_WIND_OFF_REFE, IDC_I_WIND_ON_REFE},
                {"wind_off_refe", "wind_on_refe"}});
    // The lower limit of 0.001 keeps this divisor away from zero in shared_plan().
    add_number({IDC_I_WIND_OFF_REFE, &I_wind_off_refe, "I_wind_off_refe", 0.001, 1000.0});
    add_number({IDC_I_WIND_ON_REFE, &I_wind_on_refe, "I_wind_on_refe", 0.001, 1000.0});
    // Infinite limits leave Min and Max unbounded; their order is checked when an edit loses the
    // focus.
    const double any = std::numeric_limits<double>::infinity();
    add_number({IDC_MIN, &fun_min, "fun_min", -any, any});
    add_number({IDC_MAX, &fun_max, "fun_max", -any, any});
    on(ui::event::kill_focus, IDC_MIN, [this] { on_min_lost(); });
    on(ui::event::kill_focus, IDC_MAX, [this] { on_max_lost(); });
    on(ui::event::sel_change, IDC_FUNCTION, [this] { on_function_change(); });
}

void dlgMakeField::add_option(option o) {
    options_.push_back(std::move(o));
    // The handler captures the index, not a reference to the record: a later add_option() can
    // reallocate the vector and would leave a reference dangling.
    const size_t k = options_.size() - 1;
    on(ui::event::clicked, options_[k].id, [this, k] {
        // Brings the member up to date with the click before the controls are enabled from it.
        update_data();
        enable_controls(options_[k]);
    });
}

void dlgMakeField::enable_controls(const option &o) {
    for (int id : o.on)
        enable_item(id, *o.member != 0);
    for (int id : o.off)
        enable_item(id, *o.member == 0);
}

// Turns a combo's selected name into a field index at the time of the call. It gives -1 when the
// id belongs to no choice or no scalar field has that name.
int dlgMakeField::chosen_field(int id) {
    for (auto &c : choices_)
        if (c.id == id)
            return scalar_field_index(data_->master, c.combo.selected_text());
    return -1;
}

// Each member's present value is the default for a missing key. This cannot run in the
// constructor, since section() and fun_no() are pure virtual here and need the derived object.
void dlgMakeField::read_settings() {
    const std::string s = section();
    for (const option &o : options_)
        *o.member = read_int_setting(s, o.key, *o.member);
    for (const number &n : numbers_)
        if (n.key)
            *n.member = read_double_setting(s, n.key, *n.member);
    int &k = fun_no();
    k = read_int_setting(s, "fun_No", k);
    // A stored index may not fit this table, so anything outside it falls back to the first
    // function; later code indexes the table without a check.
    if (k < 0 || k >= int(table_.size()))
        k = 0;
}

void dlgMakeField::write_settings() {
    const std::string s = section();
    for (const option &o : options_)
        write_int_setting(s, o.key, *o.member);
    for (const number &n : numbers_)
        if (n.key)
            write_double_setting(s, n.key, *n.member);
    write_int_setting(s, "fun_No", fun_no());
}

void dlgMakeField::do_data_exchange(ui::data_exchange &dx) {
    for (auto &c : choices_)
        c.combo.attach(item(c.id));
    function_combo_.attach(item(IDC_FUNCTION));
    for (const option &o : options_)
        dx.check(o.id, *o.member);
    for (const number &n : numbers_) {
        dx.text(n.id, *n.member);
        // Checked right after its own edit is transferred, so a value out of range is tied to that
        // control.
        dx.min_max(*n.member, n.lo, n.hi);
    }
}

bool dlgMakeField::on_init_dialog() {
    read_settings();
    // Follows the settings, so a stored "on" is overruled when the grid lacks a field. The
    // reference option needs both "wind_off_refe" and "wind_on_refe"; one missing is enough to
    // switch it off.
    for (const option &o : options_)
        for (const char *name : o.needs)
            if (!has_field(data_->master, name))
                *o.member = 0;
    const bool focus = dialog::on_init_dialog();
    // Combos are filled after the base call, once they have been attached to their controls, and
    // from the grid as it is now.
    for (auto &c : choices_)
        fill_field_combo(c.combo, data_->master, c.preselect);
    function_combo_.clear();
    for (const auto &f : table_)
        function_combo_.add(f.name);
    function_combo_.fill();
    function_combo_.set_name(table_[size_t(fun_no())].name);
    function_combo_.select_current();
    for (const option &o : options_)
        enable_controls(o);
    return focus;
}

make_field_plan dlgMakeField::shared_plan(result_kind kind, const qor::paintFeatures &paint,
                                          qor::flowFeatures &flow) {
    // The plan keeps a pointer to the paint, so it is copied into a member that lives as long as
    // the dialog; a pointer to a local would dangle after the return.
    paint_ = paint;
    // Converts the caller's flow in place. The pressures below are read after it, so that they are
    // in the paint's units.
    flow.adjust_units(paint_.default_pressure_unit, paint_.default_temperature_unit);
    make_field_plan p;
    p.kind = kind;
    p.paint = &paint_;
    p.refe_on = chosen_field(IDC_WIND_ON_REFE);
    p.refe_off = chosen_field(IDC_WIND_OFF_REFE);
    p.use_reference = use_reference != 0;
    // Ratio used in place of the reference fields: intensities of 1.2 with wind on and 0.8 with
    // wind off give 1.5.
    p.reference_default = I_wind_on_refe / I_wind_off_refe;
    p.q = flow.dynamic_p;
    p.P_static = flow.static_p;
    return p;
}

void dlgMakeField::on_min_lost() {
    update_data();
    if (fun_min >= fun_max) {
        qor::message("Min has to be smaller then Max", false);
        // Equal limits count as wrong too. With Max at 3, a Min of 5 becomes 2.99999; the edit
        // just left is the one corrected, and the other stays.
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
    // Takes over the other edits first, because update_data(false) at the end rewrites every
    // control from the members and would discard them.
    update_data();
    const std::string text = function_combo_.selected_text();
    for (size_t k = 0; k < table_.size(); ++k)
        if (text == table_[k].name) {
            // Writes through the reference into the derived class's static index. The limits typed
            // for the previous function are replaced by the new one's own.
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
    // Made before the result field is added, so the chosen fields are looked up in the grid as the
    // user saw it.
    make_field_plan p = plan(f.kind);
    // The limits are always copied but apply only while Auto Min/Max is off.
    p.clamp = auto_minmax == 0;
    p.lo = fun_min;
    p.hi = fun_max;
    // A field already carrying the function's name is reused, so running the same function again
    // overwrites its values in visible blocks.
    const int result = result_field(data_->master, f.name);
    make_field(data_->master, result, p);
    data_->function_name = f.name;
    // Reached only after the loop has finished; an exception from it leaves the stored settings
    // unchanged.
    write_settings();
    end_dialog(ui::IDOK);
}

} // namespace kel3d
