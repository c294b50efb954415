/*
 * Lets the user edit the limits, the axes and name flags and the palette of the colour bar. The
 * caller fills the fields, runs the dialog modally and reads them back on OK; in between the
 * handlers keep fields and controls in step through update_data, where true reads the controls and
 * false writes them. A palette comes through a second dialog, which opens a file chooser while it
 * initialises and ends with that chooser's outcome.
 */
#include "orvex/dlg_spectrum_options.h"

#include "api/file_dialogs.h"
#include "api/number_text.h"
#include "api/path_utils.h"
#include "daxo/settings.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

namespace {

const ui::dialog_template &options_resource() {
    static const ui::dialog_template t = [] {
        using C = dlgSpectrunOptions;
        return ui::dialog_template{
            C::IDD,
            "Fashion",
            "MS Sans Serif",
            8,
            {ui::edit(C::IDC_F_MIN, "Min Paint"), ui::edit(C::IDC_F_MAX, "Max Paint"),
             ui::button(C::IDC_RESTORE_LIMITS, "Restore Limits"),
             ui::check_box(C::IDC_AXES, "Axes"),
             ui::check_box(C::IDC_FUNCTION_NAME, "Function Name"),
             ui::button(C::IDC_PALETTE, "Palette..."), ui::picture(C::IDC_PICTURE_PLAIN),
             ui::picture(C::IDC_PICTURE_AXES), ui::picture(C::IDC_PICTURE_NAME), ui::ok_button(),
             ui::cancel_button()}};
    }();
    return t;
}

const ui::dialog_template &list_resource() {
    static const ui::dialog_template t{dlgSpectrumList::IDD, "Set Palette", "MS Sans Serif", 8, {}};
    return t;
}

} // namespace

std::string illegal_limits_text(double f_min, double f_max) {
    // Sixteen digits keep limits apart that differ only far behind the decimal point.
    return "Function limits are illegal!\nF_min=" + to_string<double>(f_min, 16) +
           "\nF_max=" + to_string<double>(f_max, 16);
}

dlgSpectrunOptions::dlgSpectrunOptions() : dialog(options_resource()) {
    palette.reset();
    on(ui::event::clicked, IDC_AXES, [this] { update_controls(); });
    on(ui::event::clicked, IDC_FUNCTION_NAME, [this] { update_controls(); });
    on(ui::event::clicked, IDC_RESTORE_LIMITS, [this] { restore_limits(); });
    on(ui::event::clicked, IDC_PALETTE, [this] { choose_palette(); });
    for (int id : {IDC_F_MIN, IDC_F_MAX})
        on(ui::event::kill_focus, id, [this] { update_data(true); });
}

void dlgSpectrunOptions::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_F_MIN, F_min);
    dx.text(IDC_F_MAX, F_max);
    dx.check(IDC_AXES, Axes);
    dx.check(IDC_FUNCTION_NAME, FunctionName);
}

bool dlgSpectrunOptions::on_init_dialog() {
    accepted = 0;
    palette_chosen = 0;
    // The fields go to the controls first, because update_controls begins by reading the controls
    // and would otherwise replace the caller's values.
    update_data(false);
    update_controls();
    return true;
}

void dlgSpectrunOptions::update_controls() {
    update_data(true);
    show_item(IDC_PICTURE_AXES, Axes != 0);
    show_item(IDC_PICTURE_PLAIN, Axes == 0);
    show_item(IDC_PICTURE_NAME, FunctionName != 0);
    // Data limits of 0 and 0 count as no range and disable the edits, the restore button and both
    // check boxes; the palette button stays usable. Limits of 0 and 5 leave everything enabled.
    const bool limits = !(data_minimum == 0 && data_maximum == 0);
    for (int id : {IDC_F_MIN, IDC_F_MAX, IDC_RESTORE_LIMITS, IDC_AXES, IDC_FUNCTION_NAME})
        enable_item(id, limits);
    update_data(false);
}

void dlgSpectrunOptions::restore_limits() {
    F_min = data_minimum;
    F_max = data_maximum;
    Axes = 1;
    FunctionName = 1;
    update_data(false);
    update_controls();
}

void dlgSpectrunOptions::choose_palette() {
    dlgSpectrumList list;
    if (list.do_modal() == ui::IDOK) {
        // The list dialog is local to this method, so its palette is copied out before it goes.
        // After a cancel the old palette stays.
        palette = list.palette;
        palette_chosen = 1;
    }
}

void dlgSpectrunOptions::on_ok() {
    // A field that fails the exchange keeps the dialog open with its fields still editable.
    if (!update_data(true))
        return;
    end_dialog(ui::IDOK);
}

dlgSpectrumList::dlgSpectrumList() : dialog(list_resource()) {
    palette.reset();
}

bool dlgSpectrumList::on_init_dialog() {
    chosen = false;
    // The same string is first a file pattern, then the chosen file, and after loading the file's
    // folder, which is what goes into the settings.
    path = std::string(module_folder()) + "*.lut";
    if (choose_file(true, "Palette", "lut", path)) {
        chosen = true;
        palette.load_lut(path);
        path = file_dir(path);
        qor::reg_set_string("Spectrum", "SpectrumList", path);
    }
    end_dialog(chosen ? ui::IDOK : ui::IDCANCEL);
    return true;
}
