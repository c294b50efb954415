// The pipeline pieces without a menu record.
#include "tarnis/pipeline/unlisted_pieces.h"

#include "step_frame.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/pipeline/marker_steps.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/pipeline_state.h"

#include "algorithms/core/pport_table.h"
#include "algorithms/core/pressure_ports.h"
#include "algorithms/markers/fill_up_markers.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"

#include <array>
#include <memory>
#include <vector>

using namespace tarnis;

namespace {

// The output cards of the paint mode, in the order they are processed.
std::vector<const char *> cards_of_mode(const std::string &mode) {
    // Both pressure modes share one list, and the temperature mode has its own. An unknown or
    // empty mode gives an empty list, so the loops over it touch no card and the step still
    // reaches steps::finish.
    if (mode == "double" || mode == "single")
        return {"Irefe_Isens", "Pressure", "P_Pstat", "Cp"};
    if (mode == "Tsingle")
        return {"Irefe_Isens", "T"};
    return {};
}

// Finds the name in output_card_names and reads the flag at the same index of
// Pipeline.OutputCards, so the two arrays must keep the same order. A name that is not listed
// counts as switched off.
bool card_switched_on(const char *name) {
    for (std::size_t k = 0; k < output_card_names.size(); ++k)
        if (std::string(output_card_names[k]) == name)
            return Pipeline.OutputCards[k] != 0;
    return false;
}

// The dialog's values: shown, or in an automatic run remembered and checked.
template <class Dialog> bool settled(Dialog &dialog, bool interactive, const char *what) {
    // The automatic branch does not open the dialog. In the interactive one a result other than
    // IDOK gives false, and the callers return before they store the dialog's values.
    if (!interactive)
        return steps::remembered_values_usable(dialog, what);
    return dialog.do_modal() == ui::IDOK;
}

} // namespace

namespace tarnis {

// An empty result means the dialog ended without OK. Callers must test for it before they use the
// path.
std::optional<std::string> choose_marker_file(const char *pattern, const char *filter) {
    ui::file_dialog ask(true, pattern, pattern, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                        filter);
    if (ask.do_modal() != ui::IDOK)
        return std::nullopt;
    return ask.path_name();
}

} // namespace tarnis

// The snapshot taken first becomes the undo step only once a card is
// corrected, so a Cancel keeps the previous one.
bool bconvert_correct_in_situ_from_file(qor::imagesList &list, bool interactive) {
    // Stays empty in an automatic run, so the test in the loop below then skips the commit.
    std::optional<deferred_snapshot> snapshot;
    if (interactive)
        snapshot.emplace(list);
    auto table = std::make_unique<pport_table>();
    init_pport_table(*table);
    qor::markersArray ports;
    CPPStart dialog;
    if (!settled(dialog, interactive, "Correction in situ from a file"))
        return false;
    // Takes only the remembered part of the dialog and reduces the regime to 0 or 1, so a 2 is
    // kept as 1. The values are stored before the file is chosen and stay remembered when that
    // choice is cancelled.
    ppstart_statics params = dialog;
    params.m_regime = params.m_regime != 0;
    CPPStart::statics = params;
    const std::optional<std::string> file =
        choose_marker_file("*.mrk", "Markers files (*.mrk)|*.mrk||");
    if (!file)
        return false;
    read_markers_xml(*file, ports);
    ui::wait_cursor wait;
    const std::string &mode = Pipeline.PaintMode;
    int regime = params.m_regime, order = params.m_order;
    for (const char *name : cards_of_mode(mode)) {
        qor::image *card = list.find_image(name);
        // A card that is not in the list is passed over without an error. If none is there, the
        // snapshot is not committed.
        if (!card)
            continue;
        // Comes before the correction and is reached once per card found, up to four times in
        // "double" mode.
        if (snapshot)
            snapshot->commit();
        correct_by_pressure_ports(card->data(), card->bkgr_const(), card->roi_mask(), ports, *table,
                                  regime, order, params.m_diameter);
        // Cp is the last card of its list, so the report follows the last correction, which got
        // the same table. With a project in folder p and a marker file ports.mrk, the report path
        // starts with p/ports_CORR.
        if (mode != "Tsingle" && std::string(name) == "Cp")
            pressure_port_report(file_dir(get_kel().file) + file_name(*file) + "_CORR", *table);
    }
    wait.end();
    return steps::finish(list, true);
}

// Unlike the correction from a file, a card here must be switched on as well as present. Both
// tests come before the commit, so a run that finds no such card keeps the previous undo step.
bool bconvert_fill_up_output_markers(qor::imagesList &list, bool interactive) {
    std::optional<deferred_snapshot> snapshot;
    if (interactive)
        snapshot.emplace(list);
    CFillMark dialog;
    if (!settled(dialog, interactive, "Fill up output markers"))
        return false;
    CFillMark::statics = dialog;
    for (const char *name : cards_of_mode(Pipeline.PaintMode)) {
        qor::image *card = list.find_image(name);
        if (!card || !card_switched_on(name))
            continue;
        if (snapshot)
            snapshot->commit();
        fill_up_markers(card->data(), card->bkgr_const(), card->roi_mask(), card->markers,
                        dialog.m_diameter);
    }
    return steps::finish(list, true);
}

// Writes stored primary markers beside the project file, records each path in the project data and
// then saves that data.
void bconvert_save_primary_markers(qor::imagesList &list) {
    ui::wait_cursor wait;
    qor::kelStr &kel = get_kel();
    const std::string folder = file_dir(kel.file);
    struct source {
        const char *name;
        const std::string &image_file;
        std::string &mark_file;
    };
    // The order must match Pipeline.PrimaryMarkers, which is read with the same index: entry 2,
    // for example, belongs to wind_off_sens. The members are references into kel, so setting
    // mark_file changes the project data itself.
    const std::array<source, 4> sources = {{
        {wind_off_refe, kel.refe_files.wind_off_file, kel.refe_files.wind_off_mark_file},
        {wind_on_refe, kel.refe_files.wind_on_file, kel.refe_files.wind_on_mark_file},
        {wind_off_sens, kel.sens_files.wind_off_file, kel.sens_files.wind_off_mark_file},
        {wind_on_sens, kel.sens_files.wind_on_file, kel.sens_files.wind_on_mark_file},
    }};
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const qor::image *im = list.find_image(sources[k].name);
        const qor::markersArray &primary = Pipeline.PrimaryMarkers[k];
        // The image's own markers only decide whether the entry is written. What goes to the file
        // is the primary set. A skipped entry keeps its earlier mark_file.
        if (!im || im->markers.size() < 1 || primary.size() < 1)
            continue;
        const std::string path = folder + file_name(sources[k].image_file) + ".mrk";
        sources[k].mark_file = path;
        write_markers_xml(path, primary);
    }
    // Must follow the loop, or the new mark file paths would be missing from what is saved.
    qor::write_kel_strings(kel.file, kel);
}

bool bconvert_calibrate_and_deform(qor::imagesList &list) {
    return calibrate_and_deform(list, true);
}

// The save reports no result, so this action always gives true, also when no marker file was
// written.
bool action_save_primary_markers(qor::imagesList &list) {
    bconvert_save_primary_markers(list);
    return true;
}

bool action_calibrate_and_deform(qor::imagesList &list) {
    return bconvert_calibrate_and_deform(list);
}
