/*
 * Edits the filter options that the dialog inherits from qor::filter_options, so the controls, the
 * settings and the callers all work on the same members. Opening loads the stored values and then
 * sets up the controls; OK validates the fields before anything is stored. The method is the
 * exception to the field exchange: it travels through the combo box, and on_change_method copies
 * the selection into method_id.
 */
#include "qor/dlg_filter.h"

#include "dialog_support.h"

#include "api/settings.h"
#include "ui/data_exchange.h"

namespace {

constexpr int IDC_METHOD = 2072;
constexpr int IDC_DX = 2058;
constexpr int IDC_DY = 2059;
constexpr int IDC_MIN = 2060;
constexpr int IDC_MAX = 2061;
constexpr int IDC_THRESHOLD = 2073;
constexpr int IDC_DARNING = 2062;
constexpr int IDC_REPEAT = 2063;
constexpr int method_box = 9001;

// The position in this list is the method_id that is stored and compared in enable_dlg_items, so
// reordering the names would change what saved settings mean.
const char *const method_names[] = {"No Filter", "Flat", "Gauss", "Fast 3D", "Median"};

const ui::dialog_template &filter_template() {
    static const ui::dialog_template t = qor_dialogs::make_template(
        dlgFilter::IDD, "Filter/Threshold",
        {ui::group_box(method_box, "Method"),
         ui::combo_box(IDC_METHOD, "", method_box, ui::style::drop_list),
         ui::edit(IDC_DX, "Template D&x"), ui::edit(IDC_DY, "Template D&y"),
         ui::edit(IDC_MIN, "Threshold Mi&n"), ui::edit(IDC_MAX, "Threshold M&ax"),
         ui::edit(IDC_THRESHOLD, "&Threshold (%)"), ui::edit(IDC_DARNING, "&Darning (%)"),
         ui::edit(IDC_REPEAT, "&Repeat"),
         ui::static_text(ui::IDC_STATIC, "Times", 0, ui::style::beside)});
    return t;
}

} // namespace

dlgFilter::dlgFilter(ui::window *parent) : dialog(filter_template(), parent) {
    // This is the value that get_settings falls back on when no method has been stored.
    method_id = 0;
    on(ui::event::sel_change, IDC_METHOD, [this] { on_change_method(); });
}

dlgFilter::~dlgFilter() = default;

void dlgFilter::do_data_exchange(ui::data_exchange &dx) {
    // The parameter hides the member of the same name, hence this->dx. Each range check follows
    // the exchange of its own field, so it tests the value just read.
    dx.text(IDC_DX, this->dx);
    dx.min_max(this->dx, 1, 100);
    dx.text(IDC_DY, dy);
    dx.min_max(dy, 1, 100);
    dx.text(IDC_MIN, min_f);
    dx.text(IDC_MAX, max_f);
    dx.text(IDC_THRESHOLD, threshold);
    dx.min_max(threshold, 1, 100);
    dx.text(IDC_DARNING, darning);
    dx.min_max(darning, 0, 100);
    dx.text(IDC_REPEAT, count);
    dx.min_max(count, 1, 10);
}

void dlgFilter::enable_dlg_items() {
    const bool filtering = method_id != 0;
    // The Min and Max limits are not in this list: they stay usable even with "No Filter".
    for (int id : {IDC_DX, IDC_DY, IDC_DARNING, IDC_REPEAT})
        enable_item(id, filtering);
    // Index 3 is "Fast 3D".
    enable_item(IDC_THRESHOLD, method_id == 3);
}

bool dlgFilter::on_init_dialog() {
    // Loading comes first because the combo box and the enabled states below depend on method_id.
    // Stored values replace those given earlier through set_options.
    get_settings("");
    dialog::on_init_dialog();
    qor_dialogs::fill_combo(*this, IDC_METHOD, method_names, method_id);
    enable_dlg_items();
    return true;
}

void dlgFilter::on_change_method() {
    // Typed values are taken into the members first; otherwise the update_data(false) at the end
    // would overwrite them with the old ones.
    update_data(true);
    if (const ui::control *c = item(IDC_METHOD))
        method_id = c->cur_sel();
    enable_dlg_items();
    update_data(false);
}

void dlgFilter::on_ok() {
    // Cancel never reaches this call, so the stored settings then stay as they were.
    qor_dialogs::ok_and_store(*this, [this] { write_settings(""); });
}

void dlgFilter::get_settings(const std::string &suffix) {
    const std::string s = "Filter" + suffix;
    // The current member is passed as the default, so a key that was never written leaves it
    // unchanged.
    dx = read_int_setting(s, "dx", dx);
    dy = read_int_setting(s, "dy", dy);
    min_f = read_double_setting(s, "min_f", min_f);
    max_f = read_double_setting(s, "max_f", max_f);
    darning = read_int_setting(s, "darning", darning);
    threshold = read_int_setting(s, "threshold", threshold);
    count = read_int_setting(s, "count", count);
    method_id = read_int_setting(s, "method_id", method_id);
}

void dlgFilter::write_settings(const std::string &suffix) {
    // Section and keys must match those in get_settings, or a saved value would not be found
    // again.
    const std::string s = "Filter" + suffix;
    write_int_setting(s, "dx", dx);
    write_int_setting(s, "dy", dy);
    write_double_setting(s, "min_f", min_f);
    write_double_setting(s, "max_f", max_f);
    write_int_setting(s, "darning", darning);
    write_int_setting(s, "threshold", threshold);
    write_int_setting(s, "count", count);
    write_int_setting(s, "method_id", method_id);
}

void dlgFilter::set_options(const qor::filter_options &options) {
    // Only the options part is assigned; the window state and the stored settings are untouched.
    static_cast<qor::filter_options &>(*this) = options;
}
