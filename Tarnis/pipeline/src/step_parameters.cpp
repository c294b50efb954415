// The steps' parameters between the step dialogs and the project record: one
// table of the project keys, each tied to a member of one dialog, walked in
// both directions.
#include "tarnis/pipeline/step_parameters.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/background_dialog.h"
#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/dialogs/resection_dialog.h"
#include "tarnis/dialogs/scenario_dialog.h"
#include "tarnis/dialogs/scenario_step_dialogs.h"
#include "tarnis/dialogs/smoothing_dialogs.h"

#include "daxo/settings.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"

#include <string>
#include <type_traits>
#include <variant>

namespace {

using record_member = std::variant<bool qor::kelStr::*, int qor::kelStr::*, float qor::kelStr::*,
                                   double qor::kelStr::*>;

// The dialog member of a key; none for a value the dialog does not hold, which
// the record keeps as it is in both directions.
template <class D>
using dialog_member = std::variant<std::monostate, int D::*, float D::*, double D::*>;

// One row of a table: a project key tied to a record member and a dialog member. The dialog side
// accepts int, float and double members only, so a bool member in a dialog would not compile here.
// The alias dialog lets the generic lambdas further down recover D from a table's element type.
template <class D> struct parameter {
    using dialog = D;
    const char *key; // the project key, also the record member's name
    record_member record;
    dialog_member<D> member;
};

// KEY(g_iter) expands to "g_iter", &qor::kelStr::g_iter and so fills the first two fields of a
// row. Text and member come from one word and cannot drift apart, and a misspelt key fails to
// compile.
#define KEY(name) #name, &qor::kelStr::name

// clang-format off
const parameter<CConvertBin_01> convert_keys[] = {
    {KEY(bcon_Dark), &CConvertBin_01::m_CB01_Dark},
    {KEY(bcon_Flat), &CConvertBin_01::m_CB01_Flat},
    {KEY(bcon_Automarq), &CConvertBin_01::m_CB01_Automarq},
    {KEY(bcon_Revise), &CConvertBin_01::m_CB01_Revise},
    {KEY(bcon_FillUpMark), &CConvertBin_01::m_CB01_FillUpMark},
    {KEY(bcon_Filter), &CConvertBin_01::m_CB01_Filter},
    {KEY(bcon_BackGround), &CConvertBin_01::m_CB01_BackGround},
    {KEY(bcon_Distortion), &CConvertBin_01::m_CB01_Distortion},
    {KEY(bcon_Resection), &CConvertBin_01::m_CB01_Resection},
    {KEY(bcon_Alignment), &CConvertBin_01::m_CB01_Alignment},
    {KEY(bcon_Convert), &CConvertBin_01::m_CB01_Convert},
    {KEY(bcon_FGThin), &CConvertBin_01::m_CB01_FGThin},
    {KEY(bcon_FinalFilter), &CConvertBin_01::m_CB01_FinalFilter},
    {KEY(bcon_Corr), &CConvertBin_01::m_CB01_Corr},
    {KEY(bcon_Resim), &CConvertBin_01::m_CB01_Resim},
    {KEY(bcon_ModMark), &CConvertBin_01::m_CB01_ModMark},
};

const parameter<CAutomarsc> marking_keys[] = {
    {KEY(am_posneg), &CAutomarsc::pos_neg},
    {KEY(am_bmr), &CAutomarsc::m_bmr},
    {KEY(am_fixed), &CAutomarsc::m_fixed},
    {KEY(am_entropy), &CAutomarsc::m_entropy},
    {KEY(am_relative), &CAutomarsc::m_relative},
    {KEY(am_rel), &CAutomarsc::rel},
    {KEY(am_renumeration), &CAutomarsc::m_renumeration},
    {KEY(am_box), &CAutomarsc::m_box},
    {KEY(am_errors), &CAutomarsc::m_errors},
};

const parameter<CRevMarkers> revise_keys[] = {
    {KEY(rev_BiggestRadius), &CRevMarkers::m_BiggestRadius},
    {KEY(rev_iposneg), &CRevMarkers::iposneg},
};

const parameter<CCSNumerate> numerate_keys[] = {
    {KEY(num_box), &CCSNumerate::m_box},
    {KEY(num_fix), &CCSNumerate::m_fix},
};

const parameter<CFillMark> fill_up_keys[] = {
    {KEY(fum_diameter), &CFillMark::m_diameter},
};

// This filter, the source filter and the card filter have separate keys, so changing the diameter
// of one leaves the other two alone.
const parameter<CGauss> gauss_keys[] = {
    {KEY(g_diameter), &CGauss::m_diameter},
    {KEY(g_iter), &CGauss::m_iter},
};

// The values bconvert_filter_sources runs with; its even diameters are lowered only at use, so the
// project keeps the number as entered.
const parameter<CGaussBS> source_filter_keys[] = {
    {KEY(gbs_diameter), &CGaussBS::m_diameter},
    {KEY(gbs_iter), &CGaussBS::m_iter},
};

// The values bconvert_filter_outputs runs with, where an even diameter is raised at use instead.
const parameter<CGaussFBS> card_filter_keys[] = {
    {KEY(gfbs_diameter), &CGaussFBS::m_diameter},
    {KEY(gfbs_iter), &CGaussFBS::m_iter},
};

const parameter<CBG_Dlg> background_keys[] = {
    {KEY(bg_compensate), &CBG_Dlg::m_check_compensate},
    {KEY(bg_select), &CBG_Dlg::m_check_select},
    {KEY(bg_average), &CBG_Dlg::m_1_average},
    {KEY(bg_relative), &CBG_Dlg::m_1_relative},
    {KEY(bg_threshold), &CBG_Dlg::m_1_threshold},
    {KEY(bg_side), &CBG_Dlg::m_2_2side},
    {KEY(bg_indent), &CBG_Dlg::m_2_4side_indent},
    {KEY(bg_value), &CBG_Dlg::m_2_value},
    {KEY(bg_width), &CBG_Dlg::m_2_4side_width},
    {KEY(bg_r1), &CBG_Dlg::r1},
    {KEY(bg_r2), &CBG_Dlg::r2},
    // The dialog holds neither: a dialog only constructed would have no value
    // for them, so the record keeps its own.
    {KEY(bg_keym), {}},
    {KEY(bg_keyb), {}},
};

const parameter<CdlgResect> resection_keys[] = {
    {KEY(resect_type), &CdlgResect::m_resect_type},
    {KEY(resect_opt), &CdlgResect::m_opt},
    {KEY(resect_err), &CdlgResect::m_err},
    {KEY(resect_fix), &CdlgResect::m_fix},
    {KEY(resect_mall), &CdlgResect::m_mall},
    {KEY(resect_win), &CdlgResect::m_win},
    {KEY(resect_pow), &CdlgResect::m_pow},
};

// m_fixed and nfixnumber are carried independently: a set m_fixed makes the alignment use 4, but
// the project still keeps the number stored beside it.
const parameter<CAlignment> alignment_keys[] = {
    {KEY(al_nsquare), &CAlignment::m_nsquare},
    {KEY(al_pnumber), &CAlignment::pnumber},
    {KEY(al_rtype), &CAlignment::rtype},
    {KEY(al_nfixnum), &CAlignment::nfixnumber},
    {KEY(al_immediate), &CAlignment::m_immediate},
    {KEY(al_notrans), &CAlignment::m_no_trans},
    {KEY(al_fenwa), &CAlignment::m_Fenwa},
    {KEY(al_macro), &CAlignment::m_macro},
    {KEY(al_micro), &CAlignment::m_micro},
    {KEY(al_fixed), &CAlignment::m_fixed},
    {KEY(al_fcell), &CAlignment::m_Fenwa_cellSize},
    {KEY(al_fiter), &CAlignment::m_Fenwa_Iterations},
    {KEY(al_fstep), &CAlignment::m_Fenwa_stepSize},
    {KEY(al_info), &CAlignment::m_info},
    {KEY(al_keyb), &CAlignment::m_keyb},
};

// The five boxes are not remembered and start unchecked.
const parameter<CCreateCards> card_keys[] = {
    {KEY(cc_ii), &CCreateCards::m_ii},
    {KEY(cc_p), &CCreateCards::m_p},
    {KEY(cc_pp), &CCreateCards::m_pp},
    {KEY(cc_cp), &CCreateCards::m_cp},
    {KEY(cc_t), &CCreateCards::m_t},
    {KEY(cc_bii), &CCreateCards::box_ii},
    {KEY(cc_bp), &CCreateCards::box_p},
    {KEY(cc_bpp), &CCreateCards::box_pp},
    {KEY(cc_bcp), &CCreateCards::box_cp},
    {KEY(cc_bt), &CCreateCards::box_t},
};

const parameter<CThinning> thinning_keys[] = {
    {KEY(thin_depth), &CThinning::m_depth},
};

const parameter<CPPStart> port_keys[] = {
    {KEY(pcor_diameter), &CPPStart::m_diameter},
    {KEY(pcor_regime), &CPPStart::m_regime},
    {KEY(pcor_order), &CPPStart::m_order},
};

// clang-format on

#undef KEY

// Calls f with each dialog's keys, in the table's order.
template <class F> void for_each_dialog(F &&f) {
    // Each table is an array of a different type, so f has to be generic. A new table must also be
    // added here: left out, it would still compile, but its keys would be carried in neither
    // direction.
    f(convert_keys);
    f(marking_keys);
    f(revise_keys);
    f(numerate_keys);
    f(fill_up_keys);
    f(gauss_keys);
    f(source_filter_keys);
    f(card_filter_keys);
    f(background_keys);
    f(resection_keys);
    f(alignment_keys);
    f(card_keys);
    f(thinning_keys);
    f(port_keys);
}

// A check box becomes true when non-zero and comes back as 1 or 0.
template <class To, class From> To convert(From v) {
    // The bool case compares with zero, so 0.5 becomes true, and a stored 5 comes back to the
    // dialog as 1. Other types are cast plainly: 2.7 into an int gives 2, and a double passing
    // through a float member loses digits. No range is checked here.
    if constexpr (std::is_same_v<To, bool>)
        return v != 0;
    else
        return static_cast<To>(v);
}

// std::visit resolves both variants at once and calls the lambda with the two member pointers in
// their real types. It is instantiated for every combination of alternatives, even ones no table
// uses, so its body must compile for all of them.
template <class D> void dialog_to_record(const D &dialog, const parameter<D> &p, qor::kelStr &k) {
    std::visit(
        [&](auto to, auto from) {
            // Has to be a compile-time test: for monostate there is no member to dereference, and
            // the assignment would not compile. Such a key leaves the record's value untouched.
            if constexpr (!std::is_same_v<decltype(from), std::monostate>) {
                using T = std::remove_reference_t<decltype(k.*to)>;
                // The target type is taken from the record member, so the same row works whether
                // the record holds the value as bool, int, float or double.
                k.*to = convert<T>(dialog.*from);
            }
        },
        p.record, p.member);
}

// The reverse of dialog_to_record: here the dialog member decides the target type, and a bool from
// the record arrives as 1 or 0.
template <class D> void record_to_dialog(const qor::kelStr &k, const parameter<D> &p, D &dialog) {
    std::visit(
        [&](auto from, auto to) {
            if constexpr (!std::is_same_v<decltype(to), std::monostate>) {
                using T = std::remove_reference_t<decltype(dialog.*to)>;
                dialog.*to = convert<T>(k.*from);
            }
        },
        p.record, p.member);
}

} // namespace

void registry_to_project_params() {
    // A reference to the shared record, so the values land in memory only; writing the project
    // file is left to registry_to_project_file.
    qor::kelStr &k = get_kel();
    for_each_dialog([&](const auto &keys) {
        using D = typename std::remove_reference_t<decltype(keys[0])>::dialog;
        // The dialog is never shown; it only carries the values. get_settings must come before the
        // loop, otherwise the values of a newly constructed dialog would overwrite the record.
        D dialog;
        dialog.get_settings();
        for (const parameter<D> &p : keys)
            dialog_to_record(dialog, p, k);
    });
}

void registry_to_project_file() {
    // The record is brought up to date first, because the write below takes its values from the
    // record and not from the settings. Keys without a dialog member go out with the value the
    // record already had.
    registry_to_project_params();
    const qor::kelStr &k = get_kel();
    qor::write_kel_strings(k.file, k);
}

void project_params_to_registry() {
    // Declared first so that it is destroyed last, after the final dialog has written its
    // settings.
    const qor::settings_batch batch; // one write of the file for all the keys
    qor::kelStr &k = get_kel();
    const std::string file = k.file; // the reader assigns k.file
    // Must come before the walk over the tables, which reads the values from the record.
    qor::read_kel_strings(file, k);
    for_each_dialog([&](const auto &keys) {
        using D = typename std::remove_reference_t<decltype(keys[0])>::dialog;
        // Unlike the other direction, get_settings is not called: a dialog member without a key
        // enters write_settings with the value its constructor gave it, not with the one
        // remembered before.
        D dialog;
        for (const parameter<D> &p : keys)
            record_to_dialog(k, p, dialog);
        // Called once per dialog, after all its keys are set, so the settings are written from a
        // completely filled dialog.
        dialog.write_settings();
    });
}
