// Templates and fields of the edge-preserving filter dialogs.
#include "tarnis/dialogs/edge_preserving_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Ids for the group boxes and the loose text. A control joins a box by passing the box's id as its
// group, and the same numbers are reused by several templates because an id has to be unique just
// within its own dialog.
constexpr int first_box = 9001;
constexpr int second_box = 9002;
constexpr int third_box = 9003;
constexpr int fourth_box = 9004;
constexpr int weight_law_text = 9101;

// The template functions here share one pattern: a function-local static is built on the first
// call and returned by reference, so constructing a dialog again does not rebuild its list. The
// numeric ids must agree with those in the matching fields(), which is where member and control
// meet.
const ui::dialog_template &acwm_template() {
    static const ui::dialog_template t =
        operation_template(381, "Adaptive Center Weighted Median",
                           {ui::edit(2086, "Filter Diameter (3 - 99)"),
                            ui::edit(2090, "Weight (0.0 Median - 1.0 ACWM)")});
    return t;
}

const ui::dialog_template &alpha_trimmed_template() {
    static const ui::dialog_template t = operation_template(
        343, "Alpha-Trimmed Circle Filter with Gauss Kernel ",
        {ui::edit(1628, "Alpha (0.0-Median; 1.0-Gauss)"), ui::edit(1630, "Filter Diameter (3-99)"),
         ui::edit(1632, "Iterations Number (1-99)")});
    return t;
}

const ui::dialog_template &consm_template() {
    static const ui::dialog_template t = operation_template(
        382, "Conservative Smoothing",
        {ui::edit(2092, "Filter Diameter (3-99)"), ui::edit(2093, "Filter Width (1-31)"),
         ui::edit(2095, "Iterations Number (1-99)")});
    return t;
}

const ui::dialog_template &kuw_template() {
    static const ui::dialog_template t = operation_template(
        383, "Kuwahara Filter",
        {ui::edit(2097, "Filter Diameter (3 - 99)"), ui::edit(2098, "Iterations Number (1-99)")});
    return t;
}

// The controls appear in the order of this list, not of their ids, so the width edit 2105 stands
// between 2101 and 2102.
const ui::dialog_template &kuwxx_template() {
    static const ui::dialog_template t = operation_template(
        384, "Kuwahara Symmetric Filter",
        {ui::edit(2101, "Filter Diameter (5 - 99)"),
         ui::edit(2105, "Width (2<W<D) (3) (Kuwahara Case W=D/2+1)"),
         ui::edit(2102, "Iterations Number (1-99)"), ui::group_box(first_box, "Symmetry Mode"),
         ui::radio(2108, "Symmetric (Centered) (StepMax=W/2)", first_box),
         ui::radio(2109, "Asymmetric (Order -1) (StepMax=W/2)", first_box),
         ui::radio(2111, "Symmetric (Step=1Pixel by X and Y directions)", first_box)});
    return t;
}

// The two number edits take the digits style, which refuses other characters while typing; the
// ranges still come from fields(). The style beside puts Gauss on the same row as Median.
const ui::dialog_template &mboard_template() {
    static const ui::dialog_template t = operation_template(
        365, "Morphological Border Preserving Filter",
        {ui::edit(1863, "Filter Diameter (3-99)", 0, digits),
         ui::edit(1865, "Iterations Number (1-99)", 0, digits),
         ui::group_box(first_box, "Filter Kind"), ui::radio(1868, "Median", first_box),
         ui::radio(1869, "Gauss", first_box, style::beside),
         ui::group_box(second_box, "Borders (Morphological Gradients)"),
         ui::check_box(1872, "Expand Over the Filter Kernel", second_box),
         ui::check_box(1871, "Squeeze", second_box)});
    return t;
}

// The digits style suits these three edits because their values are whole numbers: a length, a
// count and a step in degrees.
const ui::dialog_template &mindisp_template() {
    static const ui::dialog_template t =
        operation_template(368, "Vector Minimum Dispersion Filter",
                           {ui::edit(1888, "Filter Length (5-99)", 0, digits),
                            ui::edit(1889, "Iterations Number (1-99)", 0, digits),
                            ui::edit(1890, "Direction Search Delta Degrees (Rec. 10)", 0, digits)});
    return t;
}

// Four boxes split the settings into the weight function, the global threshold, the kernel type
// and the fade. The formula is a static text without a member, and it gets an explicit width of
// 480 so that it stays on one line.
const ui::dialog_template &msam_template() {
    static const ui::dialog_template t = operation_template(
        372, "Morphological Signal Adaptive Median Filter (MSAM)",
        {ui::edit(1937, "Intensity Value of \"Pepper\" Pulses"),
         ui::edit(1939, "Intensity Value of \"Salt\" Pulses"),
         ui::edit(1941, "Initial Filter Diameter (3-69)"),
         ui::edit(1943, "Maximal Filter Diameter (5-99)"),
         ui::group_box(first_box, "Consider Local Threshold of Weight Function As:"),
         one_line(weight_law_text, "( 1 - Scale * ( Local_Deviation / Mean_Deviation ) ) ^ Power",
                  first_box, 480),
         ui::edit(1947, "Scale Value (Recommended 0.3-1.0)", first_box),
         ui::edit(1949, "Power Value (Recommended 0.25-4.0)", first_box),
         ui::group_box(second_box, "Let Global Threshold of Weight Function Be:"),
         ui::edit(1957, "Global Threshold Value (0.01-0.99)", second_box),
         ui::group_box(third_box, "Adaptation Kernel Type"),
         ui::radio(1952, "Filter Halves", third_box),
         ui::radio(1953, "MSAM", third_box, style::beside),
         ui::group_box(fourth_box, "Fade by Homogeneity Factor"),
         ui::check_box(1954, "Use AutoFade by Spatial Homogeneity Factor", fourth_box)});
    return t;
}

const ui::dialog_template &ranged_template() {
    static const ui::dialog_template t = operation_template(
        373, "Gaussian Ranged Median Filter",
        {ui::edit(1959, "Filter Diameter (1-999)"), ui::edit(1961, "Iterations Number (1-999)"),
         ui::edit(1963, "Range Scale (Rec. 1.0) When > 1.0 Filter is Sharper When < 1.0 "
                        "Filter is Smoother")});
    return t;
}

} // namespace

CACWM::CACWM(ui::window *parent) : operation_dialog(acwm_template(), "ACWM", parent) {}

// Each edit entry joins a name, a member and a control id with the lowest and highest value
// accepted. The weight runs from 0, the plain median end of the label, to 1.
std::vector<tarnis::field> CACWM::fields() {
    return {edit("m_nl", m_nl, 2086, 3, 99), edit("m_weight", m_weight, 2090, 0, 1)};
}

CAlpha_Trimmed::CAlpha_Trimmed(ui::window *parent)
    : operation_dialog(alpha_trimmed_template(), "Alpha_Trimmed", parent) {}

std::vector<tarnis::field> CAlpha_Trimmed::fields() {
    return {edit("m_alpha", m_alpha, 1628, 0, 1), edit("m_rl", m_rl, 1630, 2.99, 999),
            edit("m_iter", m_iter, 1632, 1, 999)};
}

// The iteration count 1632 is exchanged before the diameter 1630, the reverse of their order in
// fields() and on screen. An edit added to this dialog needs its id considered here as well as in
// fields().
std::vector<int> CAlpha_Trimmed::exchange_order() {
    return {1628, 1632, 1630};
}

CConSm::CConSm(ui::window *parent) : operation_dialog(consm_template(), "ConSm", parent) {}

// Without an exchange_order() of its own, this dialog states no order apart from that of the
// fields.
std::vector<tarnis::field> CConSm::fields() {
    return {edit("m_nl", m_nl, 2092, 3, 99), edit("m_width", m_width, 2093, 1, 31),
            edit("m_iter", m_iter, 2095, 1, 99)};
}

CKuw::CKuw(ui::window *parent) : operation_dialog(kuw_template(), "Kuw", parent) {}

std::vector<tarnis::field> CKuw::fields() {
    return {edit("m_nl", m_nl, 2097, 3, 99), edit("m_iter", m_iter, 2098, 1, 99)};
}

CKuwXX::CKuwXX(ui::window *parent) : operation_dialog(kuwxx_template(), "KuwXX", parent) {}

// The width limits 3 and 98 are the extremes that 2 < W < D permits when D is at most 99. For the
// Kuwahara case in the label, D = 9 gives W = 9 / 2 + 1 = 5 in whole numbers. The radio ids are
// listed one by one because 2110 is not among them.
std::vector<tarnis::field> CKuwXX::fields() {
    return {edit("m_nl", m_nl, 2101, 5, 99), edit("m_nm", m_nm, 2105, 3, 98),
            edit("m_iter", m_iter, 2102, 1, 99), radio("m_mod", m_mod, {2108, 2109, 2111}, 0)};
}

CMBoard::CMBoard(ui::window *parent) : operation_dialog(mboard_template(), "MBoard", parent) {}

std::vector<tarnis::field> CMBoard::fields() {
    return {edit("m_nl", m_nl, 1863, 3, 99), edit("m_iter", m_iter, 1865, 1, 99),
            check("m_sq", m_sq, 1871), check("m_xp", m_xp, 1872),
            radio("kind", kind, {1868, 1869})};
}

// Expand (1872) goes before Squeeze (1871), as in the template, although fields() lists them the
// other way round. The kind radios are not part of this list.
std::vector<int> CMBoard::exchange_order() {
    return {1863, 1865, 1872, 1871};
}

CMinDisp::CMinDisp(ui::window *parent) : operation_dialog(mindisp_template(), "MinDisp", parent) {}

// The search step is held between 1 and 360 degrees, so it can be neither zero nor more than a
// full turn.
std::vector<tarnis::field> CMinDisp::fields() {
    return {edit("m_nl", m_nl, 1888, 5, 99), edit("m_iter", m_iter, 1889, 1, 99),
            edit("m_ng", m_ng, 1890, 1, 360)};
}

CMSAM::CMSAM(ui::window *parent) : operation_dialog(msam_template(), "MSAM", parent) {}

// The pepper and salt intensities use display(), which takes neither a name nor limits, unlike the
// edits above them. Both diameters have their own range, 3 to 69 for the initial one and 5 to 99
// for the maximal one.
std::vector<tarnis::field> CMSAM::fields() {
    return {check("m_fade", m_fade, 1954),
            edit("m_nl", m_nl, 1941, 3, 69),
            edit("m_nlmax", m_nlmax, 1943, 5, 99),
            edit("m_alpha", m_alpha, 1947, 0.001, 1000),
            edit("m_beta", m_beta, 1949, 0.1, 10),
            edit("m_bt", m_bt, 1957, 0.01, 0.99),
            radio("kind", kind, {1952, 1953}, 0),
            display(m_pepper, 1937),
            display(m_salt, 1939)};
}

// The order follows the screen except for the fade box 1954, which comes first although it is
// drawn last. Pepper and salt come right after it, while fields() has them at the end; the kernel
// radios 1952 and 1953 are left out.
std::vector<int> CMSAM::exchange_order() {
    return {1954, 1937, 1939, 1941, 1943, 1947, 1949, 1957};
}

CRanged::CRanged(ui::window *parent) : operation_dialog(ranged_template(), "Ranged", parent) {}

// The scale has a small positive lower limit instead of 0, so a zero or negative scale is out of
// range. Values on both sides of 1.0 are accepted because the label gives each side its own
// effect, sharper above and smoother below.
std::vector<tarnis::field> CRanged::fields() {
    return {edit("m_nl", m_nl, 1959, 3, 3333), edit("m_iter", m_iter, 1961, 1, 999),
            edit("m_scale", m_scale, 1963, 0.000001, 1000000)};
}
