// Templates, fields and handlers of the marker dialogs, and the lines of the
// markers statistics report.
#include "tarnis/dialogs/marker_dialogs.h"

#include "dialog_source.h"

#include <algorithm>

namespace {

using namespace tarnis::dialog_source;

// features_box and fixed_box share 9001, law_box and sensitivity_box share 9002. No template here
// uses both of a pair, so each control still names one box.
constexpr int features_box = 9001;
constexpr int law_box = 9002;
constexpr int enumeration_box = 9003;
constexpr int errors_box = 9004;
constexpr int fixed_box = 9001;
constexpr int sensitivity_box = 9002;

// The box goes in before the two buttons that name it. The ids come from the caller because the
// dialogs number them differently, such as 1466 and 1467 or 1435 and 1437. The matching fields()
// table must list the same pair, with 1 for peaks and -1 for pits.
void add_features(std::vector<ui::control_template> &c, int peaks, int pits) {
    c.push_back(ui::group_box(features_box, "Markers Features"));
    c.push_back(ui::radio(peaks, "Peaks", features_box));
    c.push_back(ui::radio(pits, "Pits", features_box, style::beside));
}

// The threshold law's two buttons, each law's scale below them.
void add_threshold_law(std::vector<ui::control_template> &c, int first_button, const char *entropy,
                       const char *relative, int entropy_scale, int relative_scale) {
    c.push_back(ui::group_box(law_box, "Threshold Law"));
    c.push_back(ui::radio(first_button, entropy, law_box));
    // The second button takes the id after the first, so 1468 brings 1469 and 1713 brings 1714.
    // The fields() tables spell both ids out and must follow when first_button changes.
    c.push_back(ui::radio(first_button + 1, relative, law_box, style::beside));
    c.push_back(ui::edit(entropy_scale, "Scale (~1.0)", law_box));
    c.push_back(ui::edit(relative_scale, "Scale (0.001 - 0.999)", law_box));
}

const ui::dialog_template &automarq_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1461, "Diameter (2...995)"),
                                            ui::check_box(1575, "Select only fixed markers")};
        add_features(c, 1466, 1467);
        add_threshold_law(c, 1468, "Entropy based", "Relative based", 1463, 1465);
        return operation_template(319, "Auto Marker Search", std::move(c));
    }();
    return t;
}

const ui::dialog_template &automarp_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1506, "Diameter (2...995)")};
        add_features(c, 1466, 1467);
        return operation_template(322, "Markers Search by Reference", std::move(c));
    }();
    return t;
}

const ui::dialog_template &automark_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c;
        add_features(c, 1429, 1430);
        c.push_back(ui::edit(1439, "Radius (~2...995)", features_box));
        c.push_back(ui::group_box(sensitivity_box, "Markers Sensitivity"));
        c.push_back(ui::edit(1433, "For Ridges (good choice is 1.0)", sensitivity_box));
        c.push_back(ui::edit(1431, "For Markers (good choice is 4.0)", sensitivity_box));
        return operation_template(309, "AutoMark Precise", std::move(c));
    }();
    return t;
}

const ui::dialog_template &automarl_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1461, "Radius (~2...995)"),
                                            ui::edit(1508, "Maximum Number")};
        add_features(c, 1466, 1467);
        return operation_template(323, "Markers Search by Limited Marker's Number", std::move(c));
    }();
    return t;
}

const ui::dialog_template &automarsc_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1709, "Radius (~2...995)"),
                                            ui::check_box(1711, "Select Only Fixed Markers")};
        add_features(c, 1707, 1708);
        add_threshold_law(c, 1713, "Entropy Based", "Relative Based", 1715, 1717);
        c.push_back(ui::group_box(enumeration_box, "ENumeration"));
        c.push_back(ui::check_box(1719, "ENumeration", enumeration_box));
        c.push_back(ui::edit(1720, "Box", enumeration_box));
        c.push_back(ui::group_box(errors_box, "Deformation Errors"));
        c.push_back(ui::check_box(1748, "Show Deformation Errors", errors_box));
        return operation_template(351, "Auto Marker Search With Enumeration", std::move(c));
    }();
    return t;
}

// The ids 2165 to 2168 run without a gap and the codes in CCSNumerate::fields count from 0, so the
// code equals the number on the button up to 2, and 3 stands for three or more.
const ui::dialog_template &csnumerate_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::edit(2169, "Tracking Window (Marker's spatial box size)"),
            ui::group_box(fixed_box, "Number of Fixed Markers"),
            ui::radio(2165, "0", fixed_box),
            ui::radio(2166, "1", fixed_box, style::beside),
            ui::radio(2167, "2", fixed_box, style::beside),
            ui::radio(2168, "3 and more", fixed_box, style::beside)};
        return operation_template(391, "Numerate Markers (BConvert Source)", std::move(c));
    }();
    return t;
}

const ui::dialog_template &revmarkers_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1441, "Diameter (2...995)")};
        add_features(c, 1435, 1437);
        return operation_template(316, "Revise/Draw Markers", std::move(c));
    }();
    return t;
}

const ui::dialog_template &fillmark_template() {
    static const ui::dialog_template t = operation_template(
        310, "Fill Up Markers", {ui::edit(1427, "Brush Diameter(3-999)", 0, style::number)});
    return t;
}

const tarnis::report_form markout_form{318, "Markers Statistics", 10, 1459};

} // namespace

CAutomarq::CAutomarq(ui::window *parent)
    : operation_dialog(automarq_template(), "Automarq", parent) {
    // Typing in these edits triggers nothing by itself. The fixed markers box needs a real
    // handler: it reads the controls first, so that enable_controls sees the new m_fixed.
    map_empty(*this, ui::event::change, {1461, 1463, 1465});
    on(ui::event::clicked, 1575, [this] {
        update_data(true);
        enable_controls();
    });
}

// regime and high_speed have no control; their entries serve the settings only. th_rel is 0 for
// the entropy law and 1 for the relative law, and pos_neg is 1 for peaks and -1 for pits.
std::vector<tarnis::field> CAutomarq::fields() {
    return {edit("m_bmr", m_bmr, 1461, 2, 995),
            edit("m_tresh", m_tresh, 1463, 0.01, 100),
            edit("m_rel", m_rel, 1465, 0.01, 0.99),
            check("m_fixed", m_fixed, 1575),
            radio_codes("pos_neg", pos_neg, {{1466, 1}, {1467, -1}}),
            stored("regime", regime),
            radio("th_rel", th_rel, {1468, 1469}, 0),
            stored("high_speed", high_speed)};
}

// No control takes the focus when the dialog opens.
bool CAutomarq::on_init_dialog() {
    operation_dialog::on_init_dialog();
    return false;
}

// With fixed markers selected, the search settings are disabled. The box 1575 itself is not in the
// list, so the choice can be undone.
void CAutomarq::enable_controls() {
    const bool search = m_fixed == 0;
    for (int id : {1461, 1463, 1465, 1466, 1467, 1468, 1469})
        enable_item(id, search);
    // This must follow the loop, which has just enabled both scales; enable_scales disables the
    // one the law does not use. Without the test it would enable a scale again while fixed markers
    // are selected.
    if (search)
        enable_scales();
}

void CAutomarq::enable_scales() {
    enable_item(1463, th_rel == 0);
    enable_item(1465, th_rel != 0);
}

// The polarity only checks its button; the law also refills every edit.
void CAutomarq::radio_clicked(const int &member) {
    // The click handler has already stored the new code in member. Its address tells which group
    // was clicked, since the value cannot: 1 may mean the relative law or the peaks.
    check_radio_groups();
    if (&member == &th_rel) {
        update_data(false);
        enable_scales();
    }
}

CAutomarp::CAutomarp(ui::window *parent)
    : operation_dialog(automarp_template(), "Automarp", parent) {
    map_empty(*this, ui::event::change, {1506});
}

std::vector<tarnis::field> CAutomarp::fields() {
    return {edit("m_bmr", m_bmr, 1506, 1.99, 995),
            radio_codes("pos_neg", pos_neg, {{1466, 1}, {1467, -1}})};
}

CAutomark::CAutomark(ui::window *parent)
    : operation_dialog(automark_template(), "Automark", parent) {}

// The exchange follows this table unless exchange_order gives another order, so the two
// sensitivities come before the radius, though the radius stands first in the template.
std::vector<tarnis::field> CAutomark::fields() {
    return {edit("m_is", m_is, 1433), edit("m_scale", m_scale, 1431),
            edit("m_hsq", m_hsq, 1439, 2, 995),
            radio_codes("pos_neg", pos_neg, {{1429, 1}, {1430, -1}}), stored("regime", regime)};
}

CAutomarl::CAutomarl(ui::window *parent)
    : operation_dialog(automarl_template(), "Automarl", parent) {}

std::vector<tarnis::field> CAutomarl::fields() {
    return {edit("m_bmr", m_bmr, 1461, 1.99, 995), edit("m_limit", m_limit, 1508, 1, 999),
            radio_codes("pos_neg", pos_neg, {{1466, 1}, {1467, -1}})};
}

CAutomarsc::CAutomarsc(ui::window *parent)
    : operation_dialog(automarsc_template(), "Automarsc", parent) {
    // Both handlers read the controls before looking at a member. This one affects the whole
    // search part and so runs enable_search, while the numeration box concerns only 1720. The
    // second handler needs no look at m_fixed, because 1719 is itself disabled while fixed markers
    // are selected.
    on(ui::event::clicked, 1711, [this] {
        update_data(true);
        enable_search();
    });
    on(ui::event::clicked, 1719, [this] {
        update_data(true);
        enable_item(1720, m_renumeration != 0);
    });
}

std::vector<tarnis::field> CAutomarsc::fields() {
    return {edit("m_bmr", m_bmr, 1709, 2, 995),
            edit("m_entropy", m_entropy, 1715, 0.001, 999),
            edit("m_relative", m_relative, 1717, 0.001, 1),
            check("m_fixed", m_fixed, 1711),
            radio_codes("pos_neg", pos_neg, {{1707, 1}, {1708, -1}}),
            check("m_renumeration", m_renumeration, 1719),
            edit("m_box", m_box, 1720, 3, 99),
            radio("rel", rel, {1713, 1714}, 0),
            check("m_errors", m_errors, 1748)};
}

// Writes the search settings into the static block of CAutomarq, so it changes state outside this
// object although the method is const. The names differ: m_entropy goes to m_tresh, m_relative to
// m_rel and rel to th_rel. Plain copies work because both dialogs code the laws as 0 and 1 and the
// polarity as 1 and -1. The fixed marker, numeration and error settings are not passed on.
void CAutomarsc::share_with_automarq() const {
    automarq_statics &last = CAutomarq::statics;
    last.m_bmr = m_bmr;
    last.th_rel = rel;
    last.m_tresh = m_entropy;
    last.m_rel = m_relative;
    last.pos_neg = pos_neg;
}

void CAutomarsc::enable_controls() {
    // The errors box depends on m_errors_available alone, so enable_search leaves it out of its
    // list and a click on the fixed markers box does not alter it.
    enable_item(1748, m_errors_available);
    enable_search();
}

// Serves both the opening of the dialog and clicks on the fixed markers box. All nine controls
// first follow m_fixed; 1711 is left out so that it can be cleared again.
void CAutomarsc::enable_search() {
    const bool search = m_fixed == 0;
    for (int id : {1709, 1715, 1717, 1720, 1707, 1708, 1713, 1714, 1719})
        enable_item(id, search);
    if (!search)
        return;
    // These lines refine the loop's result and have to come after it. With rel 0 and numeration
    // off, 1715 stays enabled while 1717 and 1720 are disabled again.
    enable_item(1715, rel == 0);
    enable_item(1717, rel != 0);
    enable_item(1720, m_renumeration != 0);
}

// The law's buttons can be clicked just while the search is enabled, so m_fixed needs no test
// here. A polarity click ends once the buttons are checked.
void CAutomarsc::radio_clicked(const int &member) {
    check_radio_groups();
    if (&member == &rel) {
        update_data(false);
        enable_item(1715, rel == 0);
        enable_item(1717, rel != 0);
    }
}

CCSNumerate::CCSNumerate(ui::window *parent)
    : operation_dialog(csnumerate_template(), "CSNumerate", parent) {}

std::vector<tarnis::field> CCSNumerate::fields() {
    return {edit("m_box", m_box, 2169, 1, 55), radio("m_fix", m_fix, id_run(2165, 2168), 0)};
}

CRevMarkers::CRevMarkers(ui::window *parent)
    : operation_dialog(revmarkers_template(), "RevMarkers", parent) {
    map_empty(*this, ui::event::change, {1441});
}

// 1435 and 1437 are not neighbours, and id_run would bring in 1436, which is no button here, so
// the pairs are listed one by one.
std::vector<tarnis::field> CRevMarkers::fields() {
    return {edit("m_BiggestRadius", m_BiggestRadius, 1441, 1, 999),
            radio_codes("iposneg", iposneg, {{1435, 1}, {1437, -1}})};
}

CFillMark::CFillMark(ui::window *parent)
    : operation_dialog(fillmark_template(), "FillMark", parent) {
    map_empty(*this, ui::event::change, {1427});
}

std::vector<tarnis::field> CFillMark::fields() {
    return {edit("m_diameter", m_diameter, 1427, 3, 999)};
}

CMarkOut::CMarkOut(ui::window *parent) : report_dialog(markout_form, parent) {
    clear_markers_stats(stats);
}

// The formats are printf style: %3d needs an int and %14.8f a floating-point value, in the order
// of the arguments. The padding inside the labels lines up the figures.
void CMarkOut::report(tarnis::report_lines &out) const {
    const markers_stats &s = stats;
    out.separator();
    out.add(" Number of All Markers                             %3d", s.count);
    out.add(" Number of Positive Markers                        %3d", s.positive);
    out.add(" Number of Negative Markers                        %3d", s.negative);
    out.separator();
    out.add(" Minimal Distance Between Markers                %14.8f", s.min_distance);
    out.add(" Maximal Distance Between Markers                %14.8f", s.max_distance);
    out.add(" Average Distance Between Markers                %14.8f", s.mean_distance);
    out.separator();
    out.add(" X Coordinate of Markers Mass Center             %14.8f", s.center_x);
    out.add(" Y Coordinate of Markers Mass Center             %14.8f", s.center_y);
    out.add(" Minimal Radii from Mass Center                  %14.8f", s.min_radius);
    out.add(" Maximal Radii from Mass Center                  %14.8f", s.max_radius);
    out.add(" Average Radii from Mass Center                  %14.8f", s.mean_radius);
    out.add(" Mean Square Radii from Mass Center              %14.8f", s.rms_radius);
    out.separator();
    out.add(" Correlation Coefficient of Markers Coordinates  %14.8f", s.xy_correlation);
    out.separator();
    out.add(" Maximal X Span of Markers Coordinates           %14.8f", s.x_span);
    out.add(" Maximal Y Span of Markers Coordinates           %14.8f", s.y_span);
    out.separator();
    out.add(" Maximal Equivalent Markers Diameter             %14.8f", s.max_diameter);
    out.add(" Minimal Equivalent Markers Diameter             %14.8f", s.min_diameter);
    out.add(" Average Equivalent Markers Diameter             %14.8f", s.mean_diameter);
    out.separator();
    out.add(" Minimal Relative [0;1] Markers Intensity        %14.8f", s.min_intensity);
    out.add(" Average Relative [0;1] Markers Intensity        %14.8f", s.mean_intensity);
    out.separator();
    // The arrays hold the first markers only, however many the count gives.
    const int listed = std::clamp(s.count, 0, listed_markers);
    // Markers are numbered from 1 in the text while the arrays start at 0, so i = 0 prints as
    // marker 1. A count of 0 or below prints no line, and one above listed_markers stops at
    // listed_markers.
    for (int i = 0; i < listed; ++i)
        out.add(" Marker # %3d   Sign %2d   Intensity %5.3f   Diameter %6.2f", i + 1,
                signs[std::size_t(i)], intensities[std::size_t(i)], diameters[std::size_t(i)]);
}
