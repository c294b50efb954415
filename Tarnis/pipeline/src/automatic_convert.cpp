/*
 * Runs the whole paint conversion as one command: it settles which steps may run, reads the
 * remembered choices or asks for them in the scenario dialog, and goes through a fixed table of
 * steps. The step bodies come from a replaceable table and the times from a replaceable clock, so
 * a run can be driven without the real ones. Flags, card choice, marker sets and report live in
 * the shared Pipeline object, while a guard object holds copies of the source images. The steps
 * change the source images in place, and the guard puts the copies back when the command ends, so
 * what a run leaves behind is mainly its output cards and grid fields.
 */
#include "tarnis/pipeline/automatic_convert.h"

#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/scenario_dialog.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/distortion_correction.h"
#include "tarnis/pipeline/field_calculation.h"
#include "tarnis/pipeline/in_situ_correction.h"
#include "tarnis/pipeline/marker_steps.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/resection_steps.h"
#include "tarnis/pipeline/run_residuals.h"
#include "tarnis/pipeline/single_paint_references.h"
#include "tarnis/pipeline/source_alignment.h"
#include "tarnis/pipeline/source_corrections.h"

#include "algorithms/core/quiet_mode.h"
#include "api/log.h"
#include "api/number_text.h"
#include "api/settings.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"

#include <array>
#include <chrono>
#include <memory>
#include <utility>

using tarnis::Pipeline;

namespace {

// An empty function counts as false, which makes now_ms fall back on the steady clock. Being a
// local static, it exists from its first use, whatever the order of initialisation elsewhere.
std::function<long long()> &replaced_clock() {
    static std::function<long long()> c;
    return c;
}

// Only differences between two readings mean anything: the steady clock has no fixed starting
// point, but it does not jump when the system time is set.
long long now_ms() {
    if (const auto &c = replaced_clock())
        return c();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The milliseconds are divided in double and narrowed last: a start at 2000 and a reading of 3500
// give 1500 / 1000 = 1.5.
std::string seconds_since(long long t) {
    return to_string<float>(float(double(now_ms() - t) / 1000.0));
}

tarnis::convert_step_bodies real_steps() {
    tarnis::convert_step_bodies s;
    s.dark = bconvert_dark_subtraction;
    s.flat = bconvert_flat_field_correction;
    s.automark = bconvert_automatic_marking;
    s.revise = bconvert_revise_markers;
    s.fill_up = bconvert_fill_up_markers;
    s.filter = bconvert_filter_sources;
    s.background = bconvert_background_work;
    s.distortion = bconvert_distortion_correction;
    s.align = bconvert_align_images;
    s.convert = bconvert_field_calculation;
    s.fg_thin = bconvert_foreground_thinning;
    s.final_filter = bconvert_filter_outputs;
    s.correct_in_situ = bconvert_correct_in_situ;
    s.resect = bconvert_resect_image;
    return s;
}

// The index here is also the index into the guard's copies. It differs from the order of
// PrimaryMarkers, so the two must not share an index: wind_on_sens is 0 here and 3 there.
constexpr std::array<const char *, 4> source_names = {tarnis::wind_on_sens, tarnis::wind_off_sens,
                                                      tarnis::wind_on_refe, tarnis::wind_off_refe};

// The entry of PrimaryMarkers for a source image (order off_refe, on_refe,
// off_sens, on_sens).
qor::markersArray &primary_markers(const char *name) {
    constexpr std::array<const char *, 4> order = {tarnis::wind_off_refe, tarnis::wind_on_refe,
                                                   tarnis::wind_off_sens, tarnis::wind_on_sens};
    std::size_t i = 0;
    // Compares the text, not the pointers. The name must be one of the four, as nothing else ends
    // the search.
    while (std::string(order[i]) != name)
        ++i;
    return Pipeline.PrimaryMarkers[i];
}

// Copies of the source images present at the start, put back on every way
// out; also the quiet flag and the wait cursor count.
class run_guard {
  public:
    explicit run_guard(qor::imagesList &list) : list_(list), cursors_(ui::wait_cursor_count()) {
        // A source image absent at the start leaves a null entry, which restore passes over.
        for (std::size_t i = 0; i < source_names.size(); ++i)
            if (const qor::image *im = tarnis::project_image(list, source_names[i])) {
                copies_[i] = std::make_unique<qor::image>();
                copies_[i]->assign(*im);
            }
    }
    // A copied guard would restore the images and adjust the cursor count a second time.
    run_guard(const run_guard &) = delete;
    run_guard &operator=(const run_guard &) = delete;

    // Nothing may leave the destructor: an exception thrown while another one unwinds would end
    // the process. The cursor loops stand after the handler, so the count is put right even when
    // restoring failed.
    ~run_guard() {
        try {
            restore();
        } catch (...) { // already unwinding, or about to return: log only
            get_log().set_level(2).write("Automatic convert: source images not restored");
        }
        // The run begins a wait cursor without ending it, and this loop takes it back on each
        // return. The second loop covers a step that ended more cursors than it began.
        while (ui::wait_cursor_count() > cursors_)
            ui::end_wait_cursor();
        while (ui::wait_cursor_count() < cursors_)
            ui::begin_wait_cursor();
    }

    // The box "Modify" of the scenario, once it is read.
    int modify_markers = 0;

  private:
    void restore() {
        for (std::size_t i = 0; i < source_names.size(); ++i) {
            // Looked up again by name, since a step may have removed or replaced the image since
            // the copy was taken.
            qor::image *im = tarnis::project_image(list_, source_names[i]);
            if (!im || !copies_[i])
                continue;
            im->assign(*copies_[i]);
            copies_[i].reset();
            const qor::markersArray &primary = primary_markers(source_names[i]);
            // Comes after the assign so that the primary markers have the last word. An empty
            // primary set leaves the markers as they are, so a run that stored none does not wipe
            // them.
            if (modify_markers && primary.size() > 0)
                im->markers = primary;
        }
    }

    qor::imagesList &list_;
    std::array<std::unique_ptr<qor::image>, 4> copies_;
    int cursors_;
    // Members are destroyed after the destructor's body, so this guard is still in force while the
    // images are restored.
    algo::quiet_guard quiet_{quiet_mode};
};

// The dialog's step boxes and the pipeline's step flags, in one table.
using box = int CConvertBin_01::*;
using flag = bool tarnis::convert_step_flags::*;
constexpr std::pair<box, flag> step_boxes[] = {
    {&CConvertBin_01::m_CB01_Dark, &tarnis::convert_step_flags::Dark},
    {&CConvertBin_01::m_CB01_Flat, &tarnis::convert_step_flags::Flat},
    {&CConvertBin_01::m_CB01_Automarq, &tarnis::convert_step_flags::Automarq},
    {&CConvertBin_01::m_CB01_Revise, &tarnis::convert_step_flags::Revise},
    {&CConvertBin_01::m_CB01_FillUpMark, &tarnis::convert_step_flags::FillUpMark},
    {&CConvertBin_01::m_CB01_Filter, &tarnis::convert_step_flags::Filter},
    {&CConvertBin_01::m_CB01_BackGround, &tarnis::convert_step_flags::BackGround},
    {&CConvertBin_01::m_CB01_Distortion, &tarnis::convert_step_flags::Distortion},
    {&CConvertBin_01::m_CB01_Alignment, &tarnis::convert_step_flags::Alignment},
    {&CConvertBin_01::m_CB01_Convert, &tarnis::convert_step_flags::Convert},
    {&CConvertBin_01::m_CB01_FGThin, &tarnis::convert_step_flags::FGThin},
    {&CConvertBin_01::m_CB01_FinalFilter, &tarnis::convert_step_flags::FinalFilter},
    {&CConvertBin_01::m_CB01_Resection, &tarnis::convert_step_flags::Resection},
    {&CConvertBin_01::m_CB01_Corr, &tarnis::convert_step_flags::Corr},
};

// The scenario's steps behind the nine box enable states, in their order.
constexpr CConvertBin_01::step enable_steps[] = {
    CConvertBin_01::Dark,       CConvertBin_01::Flat,      CConvertBin_01::Automarq,
    CConvertBin_01::FillUpMark, CConvertBin_01::Filter,    CConvertBin_01::BackGround,
    CConvertBin_01::Alignment,  CConvertBin_01::Resection, CConvertBin_01::Corr};
// Position of Corr in enable_steps, and so in ScenarioBoxEnabled; it must move if the list is
// reordered.
constexpr std::size_t corr_state = 8;

// Both arrays share one index. Without with_corr, entry 8 keeps the value it had before the call.
void copy_enable_states_back(const CConvertBin_01 &d, bool with_corr) {
    for (std::size_t i = 0; i < std::size(enable_steps); ++i)
        if (with_corr || i != corr_state)
            Pipeline.ScenarioBoxEnabled[i] = d.m_step_available[enable_steps[i]];
}

void copy_step_flags_back(const CConvertBin_01 &d, bool with_corr) {
    for (const auto &[b, f] : step_boxes)
        if (with_corr || f != &tarnis::convert_step_flags::Corr)
            Pipeline.ConvertStepFlags.*f = d.*b != 0;
}

// Each card chosen, in the order Irefe_Isens, Pressure, T, P_Pstat, Cp, becomes
// current when present; otherwise the last image does.
void select_cards(qor::imagesList &list) {
    // Each selection replaces the one before, so the last chosen card decides. With Irefe_Isens,
    // Pressure and Cp chosen, indices 0, 1 and 3 are visited and Cp ends up current; were Cp
    // absent, the last image would be, even with Pressure present. With no card chosen the
    // selection stays as it was.
    for (std::size_t card : {0u, 1u, 4u, 2u, 3u}) {
        if (!Pipeline.OutputCards[card])
            continue;
        if (tarnis::project_image(list, tarnis::output_card_names[card]))
            list.select_by_name(tarnis::output_card_names[card]);
        else
            list.select_last();
    }
}

void resect_each(qor::imagesList &list, std::initializer_list<const char *> names) {
    const auto &resect = tarnis::convert_steps().resect;
    for (const char *name : names)
        if (qor::image *im = tarnis::project_image(list, name)) {
            // A fresh false for each image: the step takes the flag by reference, and false makes
            // it use the remembered values without a dialog.
            bool ask = false;
            resect(*im, ask);
        }
}

// Marked regions win and are confirmed without questions or plane approximation. Without them both
// reference factors become 1, which replaces the references held in memory and in the settings.
void confirm_single_paint(qor::imagesList &list) {
    if (has_reference_regions(list)) {
        bconvert_confirm_references(list, false, false);
        return;
    }
    tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    r = {1, 1.0f, 1.0f, false};
    write_int_setting("ForSingle", "key_unit_value", r.key_unit_value);
    write_float_setting("ForSingle", "wind_on_refe_value", r.wind_on_refe_value);
    write_float_setting("ForSingle", "wind_off_refe_value", r.wind_off_refe_value);
    write_bool_setting("ForSingle", "plane_approximation", r.plane_approximation);
}

// The steps of the run in their order, each timed on its report line whether
// it ran or not; false when the alignment failed (the report then stops there).
bool run_steps(qor::imagesList &list, const CConvertBin_01 &d, bool &fields_done) {
    const tarnis::convert_step_bodies &s = tarnis::convert_steps();
    bool &distortion_done = Pipeline.ConvertStepFlags.distortion_done;
    // Cards of an earlier run no longer match once the source images or their markers are worked
    // on again.
    auto drop_cards = [&] {
        if (output_cards_exist(list))
            remove_output_cards(list);
    };
    struct timed_step {
        const char *label;
        int CConvertBin_01::*box;
        std::function<bool()> run; // false: the run stops
    };
    using D = CConvertBin_01;
    // The table order is the run order. Most entries throw away their step's result through the
    // comma operator or a plain return true, so a refused step does not stop the run; only the
    // alignment's answer is passed on.
    const timed_step steps[] = {
        {"Dark subtraction: ", &D::m_CB01_Dark,
         [&] {
             s.dark(list, false);
             distortion_done = false;
             drop_cards();
             return true;
         }},
        {"Flat Field Correction: ", &D::m_CB01_Flat,
         [&] {
             drop_cards();
             s.flat(list, false);
             distortion_done = false;
             return true;
         }},
        {"Automark: ", &D::m_CB01_Automarq,
         [&] {
             drop_cards();
             s.automark(list, false);
             distortion_done = false;
             return true;
         }},
        {"Revise markers: ", &D::m_CB01_Revise, [&] { return s.revise(list, false), true; }},
        {"Fillup markers: ", &D::m_CB01_FillUpMark, [&] { return s.fill_up(list, false), true; }},
        {"Filter: ", &D::m_CB01_Filter, [&] { return s.filter(list, false), true; }},
        {"Background: ", &D::m_CB01_BackGround, [&] { return s.background(list, false), true; }},
        {"Distortion: ", &D::m_CB01_Distortion,
         [&] {
             // Keeps the correction from being applied twice. A dark, flat or automark step
             // earlier in the run clears the flag, so the correction is then made afresh.
             if (!distortion_done) {
                 s.distortion(list, false);
                 distortion_done = true;
             }
             return true;
         }},
        {"Alignment: ", &D::m_CB01_Alignment, [&] { return s.align(list, false); }},
        {"ResectImages: ", &D::m_CB01_Resim,
         [&] {
             resect_each(list, {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                                tarnis::wind_on_refe});
             return true;
         }},
        {"Convert: ", &D::m_CB01_Convert,
         [&] {
             // A failed calculation does not stop the run: the later steps still follow, and the
             // failure shows only in the command's result.
             fields_done = s.convert(list, false);
             set_project_images_flag(list, true);
             select_cards(list);
             return true;
         }},
        {"FGThinning: ", &D::m_CB01_FGThin, [&] { return s.fg_thin(list, false), true; }},
        {"Final Filtering: ", &D::m_CB01_FinalFilter,
         [&] { return s.final_filter(list, false), true; }},
        {"Correction in situ: ", &D::m_CB01_Corr,
         [&] { return s.correct_in_situ(list, false), true; }},
        {"Resection: ", &D::m_CB01_Resection,
         [&] {
             // Stands last so that the grid receives the card values after thinning, filtering and
             // the correction in situ.
             resect_each(list, {"Irefe_Isens", "Pressure", "P_Pstat", "Cp", "T"});
             return true;
         }},
    };
    tarnis::take_residual_lines(); // what earlier commands left
    for (const timed_step &step : steps) {
        const long long t = now_ms();
        // A box that is off skips the call but still gets a report line with a time near zero. A
        // stop returns before the line is added, and its residual lines wait until the next run
        // discards them.
        if (d.*step.box && !step.run())
            return false;
        // The residual lines of the step follow its time, before the last step's blank line.
        Pipeline.ConvertReport += step.label + seconds_since(t) + " seconds\n" +
                                  tarnis::take_residual_lines() +
                                  (&step == std::end(steps) - 1 ? "\n" : "");
    }
    return true;
}

} // namespace

namespace tarnis {

// An empty function brings the steady clock back.
void set_convert_clock(std::function<long long()> clock) {
    replaced_clock() = std::move(clock);
}

// Returns the table itself, so an assignment to a member replaces that step for later runs until
// reset_convert_steps.
convert_step_bodies &convert_steps() {
    static convert_step_bodies s = real_steps();
    return s;
}

void reset_convert_steps() {
    convert_steps() = real_steps();
}

} // namespace tarnis

// False after a cancel, a refused card choice, a stopped alignment or a failed field calculation;
// other steps' refusals do not show in the result.
bool bconvert_automatic_convert(qor::imagesList &list, bool interactive) {
    // Made before anything else, so that the copies hold the images as they were before the run
    // and each return below passes through the restore.
    run_guard guard(list);
    if (interactive)
        save_undo_snapshot(list);

    tarnis::convert_step_flags &flags = Pipeline.ConvertStepFlags;
    // Starting values only: an accepted run overwrites them from the boxes, except Corr, which
    // keeps what is decided here.
    for (const auto &[b, f] : step_boxes)
        flags.*f = true;
    flags.Dark = dark_images_present(list);
    flags.Flat = flat_images_present(list);

    CConvertBin_01 d;
    d.images = &list;
    d.get_settings();
    std::array<bool, 9> &enabled = Pipeline.ScenarioBoxEnabled;
    // A step whose input is missing loses its enable state, its box and its flag together, so that
    // dialog and pipeline agree.
    if (!flat_images_present(list))
        enabled[1] = false, d.m_CB01_Flat = 0, flags.Flat = false;
    if (!dark_images_present(list))
        enabled[0] = false, d.m_CB01_Dark = 0, flags.Dark = false;
    if (!has_list_markers(list))
        enabled[corr_state] = false, d.m_CB01_Corr = 0, flags.Corr = false;
    // Stored before the automatic path reads the settings again, so that the boxes cleared above
    // are not brought back by older remembered values.
    d.write_settings();
    for (std::size_t i = 0; i < std::size(enable_steps); ++i)
        d.m_step_available[enable_steps[i]] = enabled[i];

    if (interactive) {
        const int answer = d.do_modal();
        // Set before the cancel test, because the guard reads it on that return too.
        guard.modify_markers = d.m_CB01_ModMark;
        if (answer != ui::IDOK) {
            copy_enable_states_back(d, true);
            copy_step_flags_back(d, true);
            return false;
        }
    } else {
        d.get_settings();
    }
    guard.modify_markers = d.m_CB01_ModMark;

    CCreateCards cards;
    cards.get_settings();
    // The order must be that of output_card_names, with T last, since select_cards uses the
    // positions.
    Pipeline.OutputCards = {cards.m_ii, cards.m_p, cards.m_pp, cards.m_cp, cards.m_t};
    // A null pointer means the choice fits the paint mode; otherwise it is the text to show. The
    // ratio card is not part of the test.
    if (const char *refusal = output_cards_refusal(Pipeline.PaintMode, cards.m_p, cards.m_pp,
                                                   cards.m_cp, cards.m_t)) {
        get_log().set_level(2).write("Automatic convert: ").write(refusal);
        ui::message_box(refusal, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    // Corr is left out, so its flag keeps the answer of has_list_markers and its enable state what
    // was set before the dialog.
    copy_enable_states_back(d, false);
    copy_step_flags_back(d, false);

    ui::begin_wait_cursor();
    // Taken after the dialog, so the user's thinking time is not counted. The single-paint
    // confirmation is, although it has no line of its own, so the total can exceed the sum of the
    // steps.
    const long long t0 = now_ms();
    Pipeline.ConvertReport.clear();
    if (Pipeline.PaintMode == "single" || Pipeline.PaintMode == "Tsingle")
        confirm_single_paint(list);

    // Stays true when the Convert box is off, so a run without a field calculation can still
    // succeed.
    bool fields_done = true;
    if (!run_steps(list, d, fields_done))
        return false;
    Pipeline.ConvertReport += "Computational time: " + seconds_since(t0) + " seconds";

    // In list mode the report is not shown but remains in Pipeline.ConvertReport.
    if (!get_kel().list_mode)
        qor::message(Pipeline.ConvertReport, false);
    set_project_images_flag(list, true);
    // Repeated after the Convert step's own selection, because thinning and final filtering make
    // Irefe_Isens current, and because that step may not have run.
    select_cards(list);
    return fields_done;
}
