// The plain option dialogs: templates, exchange and settings.
#include "option_dialogs.h"

#include "dialog_support.h"

#include "api/settings.h"
#include "daxo/messages.h"
#include "ui/data_exchange.h"

using qor_dialogs::make_template;

namespace {

// Group box ids shared by the templates below; a control names the box it belongs to. Reuse is
// possible because each template describes a separate dialog, but within one template the ids must
// differ.
constexpr int box1 = 9001;
constexpr int box2 = 9002;

// ---- Automark

constexpr int IDC_PEAKS = 2000, IDC_PITS = 2001, IDC_MARKERS_WIDTH = 2002, IDC_KNIFE = 2003,
              IDC_FIX_FIRST = 2004;

// Built on the first call and kept for the rest of the program, so the reference handed to the
// dialog's base stays valid. The other template functions work the same way.
const ui::dialog_template &automark_template() {
    static const ui::dialog_template t =
        make_template(dlgAutomark::IDD, "Automark",
                      {ui::group_box(box1, "Markers Shape"),
                       ui::radio(IDC_PEAKS, "Peaks", box1, ui::style::group),
                       ui::radio(IDC_PITS, "Pits", box1, ui::style::beside),
                       ui::edit(IDC_MARKERS_WIDTH, "Markers Width:"),
                       ui::edit(IDC_KNIFE, "Knife Level:"), ui::edit(IDC_FIX_FIRST, "Fix First"),
                       ui::static_text(ui::IDC_STATIC, "Markers", 0, ui::style::beside)});
    return t;
}

// ---- Connect

constexpr int IDC_MOVE_ROTATE = 2010, IDC_LINK = 2011, IDC_BOX_SIZE = 2012;
// Button ids and the alignment orders they stand for, matched by position: 2052 is -1 (Copy) and
// 2056 is 3. The template below repeats these ids as literals, so a change has to be made in both
// places.
const std::vector<int> order_ids{2052, 2053, 2054, 2055, 2056};
const std::vector<int> order_codes{-1, 0, 1, 2, 3};

const ui::dialog_template &connect_template() {
    static const ui::dialog_template t = make_template(
        dlgConnect::IDD, "Align Images",
        {ui::group_box(box1, "Connect Method"),
         ui::radio(IDC_MOVE_ROTATE, "Move/Rotate", box1, ui::style::group),
         ui::radio(IDC_LINK, "Link", box1, ui::style::beside), ui::edit(IDC_BOX_SIZE, "Box Size:"),
         ui::edit(IDC_FIX_FIRST, "Fix First"),
         ui::static_text(ui::IDC_STATIC, "Markers", 0, ui::style::beside),
         ui::group_box(box2, "Alignment Order"), ui::radio(2052, "Copy", box2, ui::style::group),
         ui::radio(2053, "0", box2, ui::style::beside),
         ui::radio(2054, "1", box2, ui::style::beside),
         ui::radio(2055, "2", box2, ui::style::beside),
         ui::radio(2056, "3", box2, ui::style::beside)});
    return t;
}

// ---- Convert

constexpr int IDC_FUNCTION = 2057, IDC_THRESHOLD_CHECK = 2068, IDC_MIN = 2060, IDC_MAX = 2061;
// The names and both limit tables share the index field_idx. A new function needs an entry in all
// three, and the upper bound 3 in set_default_limits has to follow.
const char *const function_names[] = {"Cp", "P/Pstat", "Pressure", "Iref/I"};
const double default_min[] = {-5, 0.01, 1, 0.01};
const double default_max[] = {5, 100, 1e6, 100};

const ui::dialog_template &convert_template() {
    static const ui::dialog_template t =
        make_template(dlgConvert::IDD, "Convert",
                      {ui::group_box(box1, "Function"),
                       ui::combo_box(IDC_FUNCTION, "", box1, ui::style::drop_list),
                       ui::check_box(IDC_THRESHOLD_CHECK, "&Threshold"),
                       ui::edit(IDC_MIN, "Threshold Mi&n"), ui::edit(IDC_MAX, "Threshold Ma&x")});
    return t;
}

// ---- Camera

constexpr int IDC_UNIT = 2083, IDC_FOCUS = 2074, IDC_A2 = 2085, IDC_A4 = 2086, IDC_SDX = 2077,
              IDC_SDY = 2078, IDC_NCX = 2079, IDC_NCY = 2080, IDC_NFX = 2081, IDC_NFY = 2082,
              IDC_CX = 2075, IDC_CY = 2076;

// Width and height style pairs are two edits on one row: the first carries the label, the second
// has an empty one and is placed beside it.
const ui::dialog_template &camera_template() {
    static const ui::dialog_template t = make_template(
        dlgCamera::IDD, "Camera Features",
        {ui::edit(IDC_UNIT, "Length Unit", 0, ui::style::disabled), ui::edit(IDC_FOCUS, "Focus"),
         ui::group_box(box1, "Distortion Parameters"), ui::edit(IDC_A2, "a2", box1),
         ui::edit(IDC_A4, "a4", box1), ui::edit(IDC_SDX, "Sensors' Si&ze"),
         ui::edit(IDC_SDY, "", 0, ui::style::beside), ui::edit(IDC_NCX, "&Sensors' Count"),
         ui::edit(IDC_NCY, "", 0, ui::style::beside), ui::edit(IDC_NFX, "&Pixels' Count"),
         ui::edit(IDC_NFY, "", 0, ui::style::beside), ui::edit(IDC_CX, "Image's &Center"),
         ui::edit(IDC_CY, "", 0, ui::style::beside)});
    return t;
}

// ---- Self illumination

constexpr int IDC_RATIO = 2025, IDC_VISIBILITY = 2026;

const ui::dialog_template &self_illumination_template() {
    static const ui::dialog_template t =
        make_template(dlgSelfIllumination::IDD, "Self Illumination",
                      {ui::edit(IDC_RATIO, "Reflection Ratio:"),
                       ui::check_box(IDC_VISIBILITY, "Check Visibility")});
    return t;
}

} // namespace

// ---------------------------------------------------------------- dlgAutomark

dlgAutomark::dlgAutomark(ui::window *parent) : dialog(automark_template(), parent) {
    // The radio buttons write the member on each click, since do_data_exchange does not carry the
    // shape.
    on(ui::event::clicked, IDC_PEAKS, [this] { markers_shape = 0; });
    on(ui::event::clicked, IDC_PITS, [this] { markers_shape = 1; });
}

// Each range check follows the transfer of its own edit, so it judges the value just read. The
// lower limit of 2 for the width is stricter than that of detect_markers, which accepts 1.
void dlgAutomark::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_MARKERS_WIDTH, markers_width);
    dx.min_max(markers_width, 2, 24);
    dx.text(IDC_KNIFE, knife_level);
    dx.min_max(knife_level, 0.01, 100.0);
    dx.text(IDC_FIX_FIRST, fix_first);
    dx.min_max(fix_first, 0, 100);
}

// The settings are read before the base class fills the controls, so the edits show the stored
// values. The radio buttons are not part of the exchange and are set afterwards from the shape
// code.
bool dlgAutomark::on_init_dialog() {
    get_settings();
    dialog::on_init_dialog();
    qor_dialogs::check_radio_by_code(*this, {IDC_PEAKS, IDC_PITS}, {0, 1}, markers_shape);
    return true;
}

void dlgAutomark::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(); });
}

// Each member is passed as its own fallback, so a setting that is not stored leaves the current
// value in place. Section and key names must match those in write_settings.
void dlgAutomark::get_settings() {
    markers_shape = read_int_setting("Automark", "markers_shape", markers_shape);
    markers_width = read_int_setting("Automark", "markers_width", markers_width);
    knife_level = read_double_setting("Automark", "knife_level", knife_level);
    fix_first = read_int_setting("Automark", "fix_first", fix_first);
}

void dlgAutomark::write_settings() {
    write_int_setting("Automark", "markers_shape", markers_shape);
    write_int_setting("Automark", "markers_width", markers_width);
    write_double_setting("Automark", "knife_level", knife_level);
    write_int_setting("Automark", "fix_first", fix_first);
}

// ---------------------------------------------------------------- dlgConnect

dlgConnect::dlgConnect(ui::window *parent) : dialog(connect_template(), parent) {
    on(ui::event::clicked, IDC_MOVE_ROTATE, [this] { connect_method = 0; });
    on(ui::event::clicked, IDC_LINK, [this] { connect_method = 1; });
    // The index is captured by value, because the handler runs long after the loop variable is
    // gone.
    for (std::size_t i = 0; i < order_ids.size(); ++i)
        on(ui::event::clicked, order_ids[i], [this, i] { alignment_order = order_codes[i]; });
}

// Only the two edits are exchanged here; method and order reach their members through the click
// handlers.
void dlgConnect::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_BOX_SIZE, connect_box_size);
    dx.min_max(connect_box_size, 2, 128);
    dx.text(IDC_FIX_FIRST, fix_first);
    dx.min_max(fix_first, 0, 100);
}

bool dlgConnect::on_init_dialog() {
    // Reads the section without a suffix, whatever set of options the dialog was opened for;
    // run_for relies on this to hand in its values.
    get_settings("");
    dialog::on_init_dialog();
    qor_dialogs::check_radio_by_code(*this, {IDC_MOVE_ROTATE, IDC_LINK}, {0, 1}, connect_method);
    qor_dialogs::check_radio_by_code(*this, order_ids, order_codes, alignment_order);
    return true;
}

void dlgConnect::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(""); });
}

// The suffix selects a separate set of stored options: "" uses the section "Connect", and a suffix
// "_a" would use "Connect_a".
void dlgConnect::get_settings(const std::string &suffix) {
    const std::string s = "Connect" + suffix;
    connect_method = read_int_setting(s, "connect_method", connect_method);
    connect_box_size = read_int_setting(s, "connect_box_size", connect_box_size);
    fix_first = read_int_setting(s, "fix_first", fix_first);
    alignment_order = read_int_setting(s, "alignment_order", alignment_order);
}

void dlgConnect::write_settings(const std::string &suffix) {
    const std::string s = "Connect" + suffix;
    write_int_setting(s, "connect_method", connect_method);
    write_int_setting(s, "connect_box_size", connect_box_size);
    write_int_setting(s, "fix_first", fix_first);
    write_int_setting(s, "alignment_order", alignment_order);
}

// Lets one dialog edit several stored sets. The current members are first written to the plain
// section, because on_init_dialog reads them from there and would otherwise replace them with the
// last values stored. After OK they are also written under the suffix. A cancel leaves the
// suffixed section alone, but the plain one has been overwritten by then.
int dlgConnect::run_for(const std::string &suffix) {
    write_settings("");
    const int result = do_modal();
    if (result == ui::IDOK)
        write_settings(suffix);
    return result;
}

// ---------------------------------------------------------------- dlgConvert

dlgConvert::dlgConvert(ui::window *parent) : dialog(convert_template(), parent) {
    // The index has to be set before the limits are looked up; function 0 gives -5 to 5.
    field_idx = 0;
    threshold = false;
    set_default_limits();
    // The check box is read into check_threshold first, since enable_limits goes by the member and
    // not by the control.
    on(ui::event::clicked, IDC_THRESHOLD_CHECK, [this] {
        update_data(true);
        enable_limits();
    });
    // The combo box is not part of do_data_exchange, so its selection is fetched by hand. Reading
    // all controls first keeps the check box state, which the final update_data(false) writes
    // back. Limits typed for the former function are replaced by the defaults of the new one.
    on(ui::event::sel_change, IDC_FUNCTION, [this] {
        update_data(true);
        if (const ui::control *c = item(IDC_FUNCTION))
            field_idx = c->cur_sel();
        set_default_limits();
        update_data(false);
    });
    // Whichever limit was just edited gives way, and the other stays. With a maximum of 5, a typed
    // minimum of 7 becomes 4.99999, so the range never collapses to a point.
    on(ui::event::kill_focus, IDC_MIN, [this] {
        update_data(true);
        if (min_f >= max_f) {
            qor::message("Min has to be smaller then Max");
            min_f = max_f - 1e-5;
        }
        update_data(false);
    });
    // The mirror case: with a minimum of 1, a typed maximum of 0.5 becomes 1.00001.
    on(ui::event::kill_focus, IDC_MAX, [this] {
        update_data(true);
        if (min_f >= max_f) {
            qor::message("Max has to be greater then Min");
            max_f = min_f + 1e-5;
        }
        update_data(false);
    });
}

// A field index without a function of its own keeps the limits it has.
void dlgConvert::set_default_limits() {
    // This also covers an index of -1, the usual value for a combo box without a selection, which
    // would otherwise read outside the tables.
    if (field_idx < 0 || field_idx > 3)
        return;
    min_f = default_min[field_idx];
    max_f = default_max[field_idx];
}

// Has to run after each change of check_threshold, as on opening and on a click, or the edits no
// longer match the check box.
void dlgConvert::enable_limits() {
    enable_item(IDC_MIN, check_threshold != 0);
    enable_item(IDC_MAX, check_threshold != 0);
}

// Bounds each limit on its own. That the minimum lies below the maximum is enforced by the
// kill-focus handlers in the constructor.
void dlgConvert::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_THRESHOLD_CHECK, check_threshold);
    dx.text(IDC_MIN, min_f);
    dx.min_max(min_f, -1e9, 1e9);
    dx.text(IDC_MAX, max_f);
    dx.min_max(max_f, -1e9, 1e9);
}

// The stored settings come first, as the base class fills the edits and the check box from the
// members. The limits can be enabled only once check_threshold is known, and the combo box,
// outside the exchange, is filled separately with field_idx selected.
bool dlgConvert::on_init_dialog() {
    get_settings();
    dialog::on_init_dialog();
    enable_limits();
    qor_dialogs::fill_combo(*this, IDC_FUNCTION, function_names, field_idx);
    // The edits keep the values read; OK reads them back.
    set_default_limits();
    return true;
}

void dlgConvert::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(); });
}

// The option is held twice: threshold as the stored bool and check_threshold as the integer
// exchanged with the check box. Here the bool sets the integer.
void dlgConvert::get_settings() {
    const std::string s = "Convert" + suffix;
    field_idx = read_int_setting(s, "field_idx", field_idx);
    threshold = read_bool_setting(s, "threshold", threshold);
    min_f = read_double_setting(s, "min_f", min_f);
    max_f = read_double_setting(s, "max_f", max_f);
    check_threshold = threshold ? 1 : 0;
}

void dlgConvert::write_settings() {
    const std::string s = "Convert" + suffix;
    // The reverse direction: a click changes only check_threshold, so threshold lags behind until
    // this line, which must come before the write.
    threshold = check_threshold != 0;
    write_int_setting(s, "field_idx", field_idx);
    write_bool_setting(s, "threshold", threshold);
    write_double_setting(s, "min_f", min_f);
    write_double_setting(s, "max_f", max_f);
}

// ---------------------------------------------------------------- dlgCamera

dlgCamera::dlgCamera(qor::cameraFeatures &camera, ui::window *parent)
    : dialog(camera_template(), parent), camera_(camera), edited_(camera),
      unit_(camera.default_length_unit) {}

// Works on the copy edited_, so values typed or rejected here do not reach the camera before
// on_ok. The coefficients a2 and a4 have no range check and may be negative, while the sizes,
// counts and centre may not.
void dlgCamera::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_UNIT, unit_);
    dx.max_chars(unit_, 20);
    dx.text(IDC_FOCUS, edited_.focus);
    dx.min_max(edited_.focus, 0.0, 100.0);
    dx.text(IDC_A2, edited_.a2);
    dx.text(IDC_A4, edited_.a4);
    dx.text(IDC_SDX, edited_.dx);
    dx.min_max(edited_.dx, 0.0, 100.0);
    dx.text(IDC_SDY, edited_.dy);
    dx.min_max(edited_.dy, 0.0, 100.0);
    dx.text(IDC_NCX, edited_.ncx);
    dx.min_max(edited_.ncx, 0, 4096);
    dx.text(IDC_NCY, edited_.ncy);
    dx.min_max(edited_.ncy, 0, 4096);
    dx.text(IDC_NFX, edited_.nfx);
    dx.min_max(edited_.nfx, 0, 4096);
    dx.text(IDC_NFY, edited_.nfy);
    dx.min_max(edited_.nfy, 0, 4096);
    dx.text(IDC_CX, edited_.cx);
    dx.min_max(edited_.cx, 0.0, 4096.0);
    dx.text(IDC_CY, edited_.cy);
    dx.min_max(edited_.cy, 0.0, 4096.0);
}

// The copies are taken again at each opening, so that edits left from an earlier cancelled run do
// not reappear.
bool dlgCamera::on_init_dialog() {
    edited_ = camera_;
    unit_ = camera_.default_length_unit;
    dialog::on_init_dialog();
    enable_item(IDC_UNIT, false);
    return true;
}

// The only place that writes to camera_. If the controls cannot be read or a value is out of
// range, the dialog stays open and the camera is unchanged.
void dlgCamera::on_ok() {
    if (!update_data(true))
        return;
    // Saved before the assignment below, which replaces the whole structure including its unit.
    const std::string unit = camera_.default_length_unit; // not written back
    camera_ = edited_;
    camera_.default_length_unit = unit;
    end_dialog(ui::IDOK);
}

// ---------------------------------------------------------------- dlgSelfIllumination

dlgSelfIllumination::dlgSelfIllumination(ui::window *parent)
    : dialog(self_illumination_template(), parent) {}

// The ratio is a fraction from 0 to 1, so 25 percent is entered as 0.25.
void dlgSelfIllumination::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_RATIO, reflection_ratio);
    dx.min_max(reflection_ratio, 0.0, 1.0);
    dx.check(IDC_VISIBILITY, check_visibility);
}

// Read before the base class runs, so that both controls open with the stored values; nothing here
// needs setting by hand afterwards.
bool dlgSelfIllumination::on_init_dialog() {
    get_settings();
    return dialog::on_init_dialog();
}

void dlgSelfIllumination::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(); });
}

// check_visibility is stored as an integer, the form in which the check box exchanges it, so no
// conversion is needed as in dlgConvert.
void dlgSelfIllumination::get_settings() {
    reflection_ratio =
        read_double_setting("SelfIllumination", "reflection_ratio", reflection_ratio);
    check_visibility = read_int_setting("SelfIllumination", "check_visibility", check_visibility);
}

// Uses the section and keys that get_settings reads; renaming one on a single side would make the
// stored value fall back to the member's current one.
void dlgSelfIllumination::write_settings() {
    write_double_setting("SelfIllumination", "reflection_ratio", reflection_ratio);
    write_int_setting("SelfIllumination", "check_visibility", check_visibility);
}
