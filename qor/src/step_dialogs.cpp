// The step dialogs: templates, exchange, settings and their sub-dialogs.
#include "step_dialogs.h"

#include "dialog_support.h"

#include "api/settings.h"
#include "kel/kel_globals.h"
#include "ui/data_exchange.h"

#include <array>

using qor_dialogs::make_template;
using qor_dialogs::run_then_focus_ok;

// Shared by all dlgResect objects and read when one opens, not when it is built. That is why
// dlgResectTestData can set it after its resect_dlg member already exists.
bool dlgResect::hide_camera_button = false;

namespace {

// Parent ids for the group boxes. The templates reuse them because each belongs to a separate
// dialog.
constexpr int box1 = 9001;
constexpr int box2 = 9002;
constexpr int check_mark = 800; // the check-mark picture of an always-done step

// ---- Resect

constexpr int IDC_RESECT1 = 2005, IDC_RESECT2 = 2006, IDC_OPTIMIZATION = 2034, IDC_CAMERA = 2013,
              IDC_CURRENT = 2007, IDC_RENUMERATED = 2008, IDC_STANDARD = 2009,
              IDC_CONNECT_OPTIONS = 2046;

// Built on the first call and kept for the life of the program, so the constructor can hand a
// reference to the base class. The other templates here work the same way.
const ui::dialog_template &resect_template() {
    static const ui::dialog_template t = make_template(
        dlgResect::IDD, "Resect",
        {ui::group_box(box1, "Resect Method"),
         ui::radio(IDC_RESECT1, "Resect 1", box1, ui::style::group),
         ui::radio(IDC_RESECT2, "Resect 2", box1, ui::style::beside),
         ui::check_box(IDC_OPTIMIZATION, "Optimization"), ui::button(IDC_CAMERA, "Camera Features"),
         ui::group_box(box2, "Image Markers"),
         ui::radio(IDC_CURRENT, "Current", box2, ui::style::group),
         ui::radio(IDC_RENUMERATED, "Renumerated", box2, ui::style::beside),
         ui::radio(IDC_STANDARD, "Standard", box2, ui::style::beside),
         ui::button(IDC_CONNECT_OPTIONS, "Connect Options", box2)});
    return t;
}

// ---- The six sources: check ids of the two test-data dialogs and captions.

const std::array<const char *, 6> source_captions{"Wind Off Reference",   "Wind On Reference",
                                                  "Wind Off P Sensitive", "Wind On P Sensitive",
                                                  "Wind Off T Sensitive", "Wind On T Sensitive"};
// The order must match source_captions, the file list in source_missing and test_data_flags::at,
// since one index from 0 to 5 runs through all four. Swapping entries in one of them would tie a
// box to the wrong file or setting.
const std::array<const char *, 6> source_keys{"wind_off_refe_enable", "wind_on_refe_enable",
                                              "wind_off_p_enable",    "wind_on_p_enable",
                                              "wind_off_t_enable",    "wind_on_t_enable"};

// True when the project names no image for the source.
bool source_missing(int i) {
    // The order is reference, pressure-sensitive, temperature-sensitive, each wind off before wind
    // on; index 3 is therefore the wind-on file of sens_files.
    const qor::kelStr &kel = get_kel();
    const std::array<const std::string *, 6> files{
        &kel.refe_files.wind_off_file, &kel.refe_files.wind_on_file, &kel.sens_files.wind_off_file,
        &kel.sens_files.wind_on_file,  &kel.T_files.wind_off_file,   &kel.T_files.wind_on_file};
    return files[std::size_t(i)]->empty();
}

// Disables and clears the boxes of sources the project lacks.
void apply_sources(ui::dialog &d, test_data_flags &flags, int first_id) {
    // Has to run after the settings are read, or a stored 1 would come back for a source without
    // an image. Box ids are first_id + i, so from 2014 the box of source 3 is 2017. Boxes are only
    // disabled here, never enabled again.
    for (int i = 0; i < 6; ++i)
        if (source_missing(i)) {
            *flags.at(i) = 0;
            d.enable_item(first_id + i, false);
        }
}

// ---- Resect Test Data

constexpr int IDC_AUTOMARKING = 2020, IDC_DARK = 2021, IDC_FLAT = 2022, IDC_DISTORTION = 2023,
              IDC_AUTOMARK_OPTIONS = 2024, IDC_RESECT_OPTIONS = 2025, IDC_VERBOSE = 2071;

const ui::dialog_template &resect_test_data_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(box1, "Images")};
        // The six boxes take ids 2014 to 2019, and IDC_AUTOMARKING follows at 2020, so a seventh
        // source would collide with it. do_data_exchange and apply_sources use the same start.
        for (int i = 0; i < 6; ++i)
            c.push_back(ui::check_box(2014 + i, source_captions[std::size_t(i)], box1));
        c.push_back(ui::group_box(box2, "Steps"));
        c.push_back(ui::check_box(IDC_DARK, "Dark Subtraction", box2));
        c.push_back(ui::check_box(IDC_FLAT, "Flat Field Correction", box2));
        c.push_back(ui::check_box(IDC_AUTOMARKING, "AutoMarking", box2));
        c.push_back(ui::button(IDC_AUTOMARK_OPTIONS, "<-- Options", box2, ui::style::beside));
        c.push_back(ui::check_box(IDC_DISTORTION, "Distortion Correction", box2));
        c.push_back(ui::picture(check_mark, box2));
        c.push_back(ui::static_text(ui::IDC_STATIC, "Resection", box2, ui::style::beside));
        c.push_back(ui::button(IDC_RESECT_OPTIONS, "<-- Options", box2, ui::style::beside));
        c.push_back(ui::check_box(IDC_VERBOSE, "Verbose"));
        return make_template(dlgResectTestData::IDD, "Resect Test Data", std::move(c));
    }();
    return t;
}

// ---- Self Illumination Test Data

constexpr int IDC_SI_FIRST = 2027, IDC_SI_OPTIONS = 2033;

const ui::dialog_template &self_illumination_test_data_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(box1, "Fields")};
        // Ids 2027 to 2032 belong to the sources and 2033 to the Options button, which leaves no
        // gap for more.
        for (int i = 0; i < 6; ++i)
            c.push_back(ui::check_box(IDC_SI_FIRST + i, source_captions[std::size_t(i)], box1));
        c.push_back(ui::button(IDC_SI_OPTIONS, "Options"));
        return make_template(dlgSelfIlluminationTestData::IDD, "Self Illumination Test Data",
                             std::move(c));
    }();
    return t;
}

// ---- Make Field P

constexpr int IDC_FILLUP = 2036, IDC_FILTERING = 2037, IDC_FILTER_OPTIONS = 2044,
              IDC_ALIGNMENT = 2039, IDC_CONVERT_OPTIONS = 2070, IDC_FINAL_FILTERING = 2041,
              IDC_FINAL_FILTER_OPTIONS = 2047, IDC_RESECT = 2042;

// The numbers show the user the order of the steps. Step 8 has a picture in place of a check box
// because no flag in dlgMakeField switches the conversion off. Several control ids are shared with
// the Resect Test Data template, so changing one affects both dialogs.
const ui::dialog_template &make_field_template() {
    static const ui::dialog_template t = [] {
        const unsigned beside = ui::style::beside;
        std::vector<ui::control_template> c{
            ui::static_text(ui::IDC_STATIC, "1.", box1),
            ui::check_box(IDC_DARK, "Dark Subtraction", box1, beside),
            ui::static_text(ui::IDC_STATIC, "2.", box1),
            ui::check_box(IDC_FLAT, "Flat Field Correction", box1, beside),
            ui::static_text(ui::IDC_STATIC, "3.", box1),
            ui::check_box(IDC_AUTOMARKING, "AutoMarking", box1, beside),
            ui::button(IDC_AUTOMARK_OPTIONS, "<-- Options", box1, beside),
            ui::static_text(ui::IDC_STATIC, "4.", box1),
            ui::check_box(IDC_FILLUP, "Fill Up Markers", box1, beside),
            ui::static_text(ui::IDC_STATIC, "5.", box1),
            ui::check_box(IDC_FILTERING, "Filter/Threshold", box1, beside),
            ui::button(IDC_FILTER_OPTIONS, "<-- Options", box1, beside),
            ui::static_text(ui::IDC_STATIC, "6.", box1),
            ui::check_box(IDC_DISTORTION, "Distortion Correction", box1, beside),
            ui::static_text(ui::IDC_STATIC, "7.", box1),
            ui::check_box(IDC_ALIGNMENT, "Alignment", box1, beside),
            ui::button(IDC_CONNECT_OPTIONS, "<-- Options", box1, beside),
            ui::static_text(ui::IDC_STATIC, "8.", box1),
            ui::picture(check_mark, box1, beside),
            ui::static_text(ui::IDC_STATIC, "Convert", box1, beside),
            ui::button(IDC_CONVERT_OPTIONS, "<-- Options", box1, beside),
            ui::static_text(ui::IDC_STATIC, "9.", box1),
            ui::check_box(IDC_FINAL_FILTERING, "Filter/Threshold", box1, beside),
            ui::button(IDC_FINAL_FILTER_OPTIONS, "<-- Options", box1, beside),
            ui::static_text(ui::IDC_STATIC, "10.", box1),
            ui::check_box(IDC_RESECT, "Resect", box1, beside),
            ui::button(IDC_RESECT_OPTIONS, "<-- Options", box1, beside),
            ui::check_box(IDC_VERBOSE, "Verbose")};
        return make_template(dlgMakeField::IDD, "Make Field P", std::move(c));
    }();
    return t;
}

} // namespace

// ---------------------------------------------------------------- dlgResect

dlgResect::dlgResect(ui::window *parent) : dialog(resect_template(), parent) {
    // These values double as the defaults: get_settings passes the current value as the fallback
    // for a key that is not stored.
    resect_method = 1;
    resect_markers = 2;
    mfc_optimize = false;
    // The radio buttons are not part of do_data_exchange, so each click stores its code at once. A
    // later cancel does not undo that in this object, but it does keep it out of the settings.
    on(ui::event::clicked, IDC_RESECT1, [this] { resect_method = 0; });
    on(ui::event::clicked, IDC_RESECT2, [this] { resect_method = 1; });
    on(ui::event::clicked, IDC_CAMERA, [this] {
        // The sub-dialog holds a reference to camera, so an accepted edit is in this object as
        // soon as it closes.
        dlgCamera camera_dlg(camera);
        run_then_focus_ok(*this, camera_dlg);
    });
    on(ui::event::clicked, IDC_CURRENT, [this] { set_markers(0); });
    on(ui::event::clicked, IDC_RENUMERATED, [this] { set_markers(1); });
    on(ui::event::clicked, IDC_STANDARD, [this] { set_markers(2); });
    on(ui::event::clicked, IDC_CONNECT_OPTIONS, [this] {
        // An accepted sub-dialog stores its values under "_resect" straight away, even if this
        // dialog is cancelled afterwards.
        connect_dlg.run_for("_resect");
        set_focus_item(ui::IDOK);
    });
}

// Choice 0, "Current", makes no use of the alignment options, so their button is enabled only for
// 1 and 2.
void dlgResect::set_markers(int value) {
    resect_markers = value;
    enable_item(IDC_CONNECT_OPTIONS, value != 0);
}

void dlgResect::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_OPTIMIZATION, check_optimize);
}

// The stored values come first, then the limits set by the project, and the radios last, so that
// they show the corrected choice.
bool dlgResect::on_init_dialog() {
    get_settings();
    // Without an image mark file only "Current" can be chosen. This overrides a stored 1 or 2, and
    // an OK then stores the 0.
    if (get_kel().image_mark_file.empty()) {
        resect_markers = 0;
        enable_item(IDC_RENUMERATED, false);
        enable_item(IDC_STANDARD, false);
    }
    if (hide_camera_button)
        show_item(IDC_CAMERA, false);
    dialog::on_init_dialog();
    // The radios are checked from the codes by hand, because the exchange covers only the
    // Optimization box.
    qor_dialogs::check_radio_by_code(*this, {IDC_RESECT1, IDC_RESECT2}, {0, 1}, resect_method);
    qor_dialogs::check_radio_by_code(*this, {IDC_CURRENT, IDC_RENUMERATED, IDC_STANDARD}, {0, 1, 2},
                                     resect_markers);
    // The choice may be 0 from the settings without any click, so the state that set_markers gives
    // the button is repeated here.
    if (resect_markers == 0)
        enable_item(IDC_CONNECT_OPTIONS, false);
    return true;
}

void dlgResect::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(); });
}

// Reads the three plain values and the alignment options, then refreshes the derived members.
// Owners such as dlgMakeField call it too, so the members are usable even if this dialog is never
// opened.
void dlgResect::get_settings() {
    resect_method = read_int_setting("Resect", "resect_method", resect_method);
    resect_markers = read_int_setting("Resect", "resect_markers", resect_markers);
    check_optimize = read_int_setting("Resect", "mfc_optimize", check_optimize);
    connect_dlg.get_settings("_resect");
    // The check box works on an int, while the options hold a bool; both must be brought into line
    // after each load and before each store.
    mfc_optimize = check_optimize != 0;
    connect = connect_dlg;
}

void dlgResect::write_settings() {
    // The box and the alignment options may have changed since they were loaded, so the copies are
    // taken again before anything is stored.
    mfc_optimize = check_optimize != 0;
    connect = connect_dlg;
    write_int_setting("Resect", "resect_method", resect_method);
    write_int_setting("Resect", "resect_markers", resect_markers);
    write_int_setting("Resect", "mfc_optimize", check_optimize);
    connect_dlg.write_settings("_resect");
}

// ---------------------------------------------------------------- test_data_flags

int *test_data_flags::at(int i) {
    // The index must be from 0 to 5; it is not checked. The pointers refer to this object, so
    // writing through them changes the flags themselves.
    int *const flags[6] = {&wind_off_refe_enable, &wind_on_refe_enable, &wind_off_p_enable,
                           &wind_on_p_enable,     &wind_off_t_enable,   &wind_on_t_enable};
    return flags[i];
}

// ---------------------------------------------------------------- dlgResectTestData

dlgResectTestData::dlgResectTestData(ui::window *parent)
    : dialog(resect_test_data_template(), parent) {
    // Hides the Camera Features button in the Resect options opened from here. No camera record is
    // given to resect_dlg in this dialog.
    dlgResect::hide_camera_button = true;
    on(ui::event::clicked, IDC_AUTOMARK_OPTIONS,
       [this] { run_then_focus_ok(*this, automark_dlg); });
    on(ui::event::clicked, IDC_RESECT_OPTIONS, [this] { run_then_focus_ok(*this, resect_dlg); });
}

void dlgResectTestData::do_data_exchange(ui::data_exchange &dx) {
    // The source boxes are exchanged through at(), so the box with id 2014 + i always belongs to
    // the same flag as setting key i.
    for (int i = 0; i < 6; ++i)
        dx.check(2014 + i, *at(i));
    dx.check(IDC_AUTOMARKING, automark_enable);
    dx.check(IDC_DARK, dark_subtraction_enable);
    dx.check(IDC_FLAT, flat_field_correction_enable);
    dx.check(IDC_DISTORTION, distortion_correction_enable);
    dx.check(IDC_VERBOSE, verbose);
}

// Reads the stored choices, then clears and disables each step that lacks its input. The base call
// stays last so that the boxes start from the corrected flags.
bool dlgResectTestData::on_init_dialog() {
    get_settings();
    apply_sources(*this, *this, 2014);
    const qor::kelStr &kel = get_kel();
    // One dark file among the six is enough to keep the step available. dlgMakeField is stricter
    // and wants all of its dark images.
    const bool no_dark =
        kel.refe_files.wind_off_dark_file.empty() && kel.refe_files.wind_on_dark_file.empty() &&
        kel.sens_files.wind_off_dark_file.empty() && kel.sens_files.wind_on_dark_file.empty() &&
        kel.T_files.wind_off_dark_file.empty() && kel.T_files.wind_on_dark_file.empty();
    if (no_dark) {
        dark_subtraction_enable = 0;
        enable_item(IDC_DARK, false);
    }
    // The flat files come from the three camera records and not from the project files; again a
    // single one keeps the step.
    if (get_refe_cam().flat_file.empty() && get_sens_cam().flat_file.empty() &&
        get_T_cam().flat_file.empty()) {
        flat_field_correction_enable = 0;
        enable_item(IDC_FLAT, false);
    }
    if (kel.refe_files.camera_file.empty() && kel.sens_files.camera_file.empty() &&
        kel.T_files.camera_file.empty()) {
        distortion_correction_enable = 0;
        enable_item(IDC_DISTORTION, false);
    }
    return dialog::on_init_dialog();
}

void dlgResectTestData::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(); });
}

namespace {

// The step flags of "ResectTestData", stored after the six source flags.
struct test_data_key {
    // Pairs a settings key with the member it is stored in, so that one loop can serve all the
    // flags.
    const char *key;
    int dlgResectTestData::*flag;
};
// Reading and writing both go through this table, so a new flag needs one row here, plus a box in
// the template and a line in do_data_exchange. Renaming a key loses the value users have stored
// under the old one.
const test_data_key test_data_step_keys[] = {
    {"automark_enable", &dlgResectTestData::automark_enable},
    {"dark_subtraction_enable", &dlgResectTestData::dark_subtraction_enable},
    {"flat_field_correction_enable", &dlgResectTestData::flat_field_correction_enable},
    {"distortion_correction_enable", &dlgResectTestData::distortion_correction_enable},
    {"verbose", &dlgResectTestData::verbose}};

} // namespace

// Each flag keeps its current value when its key is absent.
void dlgResectTestData::get_settings() {
    const char *s = "ResectTestData";
    for (int i = 0; i < 6; ++i)
        *at(i) = read_int_setting(s, source_keys[std::size_t(i)], *at(i));
    for (const test_data_key &k : test_data_step_keys)
        this->*k.flag = read_int_setting(s, k.key, this->*k.flag);
    // The nested dialogs read sections of their own. For resect_dlg that is "Resect", so these
    // options are the same ones the stand-alone Resect dialog and dlgMakeField use.
    automark_dlg.get_settings();
    resect_dlg.get_settings();
}

void dlgResectTestData::write_settings() {
    const char *s = "ResectTestData";
    for (int i = 0; i < 6; ++i)
        write_int_setting(s, source_keys[std::size_t(i)], *at(i));
    for (const test_data_key &k : test_data_step_keys)
        write_int_setting(s, k.key, this->*k.flag);
    // The nested options are stored together with the flags, even if their dialogs were not
    // opened.
    automark_dlg.write_settings();
    resect_dlg.write_settings();
}

// ---------------------------------------------------------------- dlgSelfIlluminationTestData

dlgSelfIlluminationTestData::dlgSelfIlluminationTestData(ui::window *parent)
    : dialog(self_illumination_test_data_template(), parent) {
    // The options dialog is a member, so it stays alive between openings.
    on(ui::event::clicked, IDC_SI_OPTIONS,
       [this] { run_then_focus_ok(*this, self_illumination_dlg); });
}

void dlgSelfIlluminationTestData::do_data_exchange(ui::data_exchange &dx) {
    for (int i = 0; i < 6; ++i)
        dx.check(IDC_SI_FIRST + i, *at(i));
}

bool dlgSelfIlluminationTestData::on_init_dialog() {
    get_settings();
    // A source without an image in the project cannot be ticked, whatever was stored for it.
    apply_sources(*this, *this, IDC_SI_FIRST);
    return dialog::on_init_dialog();
}

void dlgSelfIlluminationTestData::on_ok() {
    qor_dialogs::ok_and_store(*this, [this] { write_settings(); });
}

// The keys are the same as in "ResectTestData", but the section differs, so the two dialogs
// remember their sources independently.
void dlgSelfIlluminationTestData::get_settings() {
    for (int i = 0; i < 6; ++i)
        *at(i) = read_int_setting("SelfIlluminationTestData", source_keys[std::size_t(i)], *at(i));
}

void dlgSelfIlluminationTestData::write_settings() {
    for (int i = 0; i < 6; ++i)
        write_int_setting("SelfIlluminationTestData", source_keys[std::size_t(i)], *at(i));
}

// ---------------------------------------------------------------- dlgMakeField

dlgMakeField::dlgMakeField(const qor::imagesList &images, const qor::field_data<double> &data,
                           ui::window *parent)
    : dialog(make_field_template(), parent), images_(images), data_(data) {
    // Each option button runs a member dialog that lives as long as this one. The two filter
    // buttons and the alignment button take a detour through a plain section, because their values
    // are kept under a suffix.
    on(ui::event::clicked, IDC_AUTOMARK_OPTIONS,
       [this] { run_then_focus_ok(*this, automark_dlg); });
    on(ui::event::clicked, IDC_FILTER_OPTIONS, [this] { run_filter(filter_dlg, "_fo"); });
    on(ui::event::clicked, IDC_CONNECT_OPTIONS, [this] {
        connect_dlg.run_for("_make_field");
        set_focus_item(ui::IDOK);
    });
    on(ui::event::clicked, IDC_CONVERT_OPTIONS, [this] { run_then_focus_ok(*this, convert_dlg); });
    on(ui::event::clicked, IDC_FINAL_FILTER_OPTIONS,
       [this] { run_filter(final_filter_dlg, "_final_fo"); });
    on(ui::event::clicked, IDC_RESECT_OPTIONS, [this] { run_then_focus_ok(*this, resect_dlg); });
}

// The filter dialog works on the plain "Filter" section: the copy goes there, a
// fresh dialog runs, and the accepted values come back under the suffix.
void dlgMakeField::run_filter(dlgFilter &filter, const std::string &suffix) {
    // Needed before the dialog is built and run, since that dialog starts from the plain section.
    // The two suffixes keep step 5 and step 9 apart although they share this one dialog class.
    filter.write_settings("");
    dlgFilter fresh;
    // On cancel, filter and its suffixed section keep their values, while the plain section still
    // holds the copy written above.
    if (run_then_focus_ok(*this, fresh) == ui::IDOK) {
        filter.get_settings("");
        filter.write_settings(suffix);
    }
}

// Every flag listed in make_field_keys has a box here; a flag missing from this function would be
// stored but never follow the user's choice.
void dlgMakeField::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_DARK, dark_subtraction_enable);
    dx.check(IDC_FLAT, flat_field_correction_enable);
    dx.check(IDC_AUTOMARKING, automark_enable);
    dx.check(IDC_FILLUP, fillup_markers_enable);
    dx.check(IDC_FILTERING, filtering_enable);
    dx.check(IDC_DISTORTION, distortion_correction_enable);
    dx.check(IDC_ALIGNMENT, alignment_enable);
    dx.check(IDC_FINAL_FILTERING, final_filtering_enable);
    dx.check(IDC_RESECT, resect_enable);
    dx.check(IDC_VERBOSE, verbose);
}

// As in dlgResectTestData, settings are read first and then cut down to what the images and data
// allow, with the base call at the end.
bool dlgMakeField::on_init_dialog() {
    get_settings();
    // True as soon as one of the names is not found, so a step needs its whole set of images.
    auto missing = [this](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (!images_.find_image(name))
                return true;
        return false;
    };
    // With three of the four dark images present the step is still switched off.
    if (missing({"wind_off_dark_refe", "wind_on_dark_refe", "wind_off_dark_sens",
                 "wind_on_dark_sens"})) {
        dark_subtraction_enable = 0;
        enable_item(IDC_DARK, false);
    }
    if (missing({"flat_refe", "flat_sens"})) {
        flat_field_correction_enable = 0;
        enable_item(IDC_FLAT, false);
    }
    // Resection needs at least one marker on the mesh and one block in the model. The pointer is
    // tested first, because the size is read through it.
    const bool can_resect =
        data_.mesh_markers && data_.mesh_markers->size() >= 1 && data_.master.blocks_number() >= 1;
    if (!can_resect) {
        resect_enable = 0;
        enable_item(IDC_RESECT, false);
        // The options button goes as well, since its values would have no effect without the step.
        enable_item(IDC_RESECT_OPTIONS, false);
    }
    return dialog::on_init_dialog();
}

void dlgMakeField::on_ok() {
    // If the values cannot be taken from the controls, the dialog stays open and nothing is
    // stored. Storing comes before the base call, which ends the dialog.
    if (!update_data(true))
        return;
    write_settings();
    dialog::on_ok();
}

namespace {

// The ten flags of "MakeField" in their stored order.
struct make_field_key {
    // The same pairing as test_data_key, but for members of dlgMakeField.
    const char *key;
    int dlgMakeField::*flag;
};
// Serves both get_settings and write_settings, so the two cannot drift apart. The Convert step has
// no row because it has no flag.
const make_field_key make_field_keys[] = {
    {"dark_subtraction_enable", &dlgMakeField::dark_subtraction_enable},
    {"flat_field_correction_enable", &dlgMakeField::flat_field_correction_enable},
    {"automark_enable", &dlgMakeField::automark_enable},
    {"fillup_markers_enable", &dlgMakeField::fillup_markers_enable},
    {"filtering_enable", &dlgMakeField::filtering_enable},
    {"distortion_correction_enable", &dlgMakeField::distortion_correction_enable},
    {"alignment_enable", &dlgMakeField::alignment_enable},
    {"final_filtering_enable", &dlgMakeField::final_filtering_enable},
    {"resect_enable", &dlgMakeField::resect_enable},
    {"verbose", &dlgMakeField::verbose}};

} // namespace

void dlgMakeField::get_settings() {
    // The flags are kept per field: a field_name of "X" gives the section "MakeFieldX". field_name
    // must therefore be set before the dialog opens, as on_init_dialog reads the settings.
    const std::string s = "MakeField" + field_name;
    for (const make_field_key &k : make_field_keys)
        this->*k.flag = read_int_setting(s, k.key, this->*k.flag);
    // These sections do not contain field_name, so the options behind the buttons are shared by
    // all fields, while the step flags are not.
    automark_dlg.get_settings();
    connect_dlg.get_settings("_make_field");
    convert_dlg.get_settings();
    resect_dlg.get_settings();
    // The first filter and the final filter use the same keys, and only the suffix separates them.
    // It must match the one given to run_filter in the constructor.
    filter_dlg.get_settings("_fo");
    final_filter_dlg.get_settings("_final_fo");
}

void dlgMakeField::write_settings() {
    const std::string s = "MakeField" + field_name;
    for (const make_field_key &k : make_field_keys)
        write_int_setting(s, k.key, this->*k.flag);
    // Everything loaded by get_settings is written back under the same names. The Resect options
    // go to the common "Resect" section, so an OK here also changes what the other dialogs with a
    // dlgResect will load.
    automark_dlg.write_settings();
    connect_dlg.write_settings("_make_field");
    convert_dlg.write_settings();
    resect_dlg.write_settings();
    filter_dlg.write_settings("_fo");
    final_filter_dlg.write_settings("_final_fo");
}
