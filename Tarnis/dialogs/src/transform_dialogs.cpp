// Templates, fields and handlers of the gradient, transform and enhancement
// dialogs.
#include "tarnis/dialogs/transform_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Builds nine dialogs from the same parts. A template function makes the controls once, and the
// constructor passes them to operation_dialog with a name. fields ties control ids to members,
// with the limits of the edits and the codes of the radio buttons, and exchange_order, where
// present, sets the order in which ids are exchanged. enable_controls derives the enabled state
// from the members, so they have to be current before it runs. Ids repeated in a template, in
// fields and in the rules must stay in step.
constexpr int first_box = 9001;
constexpr int second_box = 9002;
constexpr int third_box = 9003;

const ui::dialog_template &s3x3grad_template() {
    // The lambda runs once, when the static is first initialised, so the list can grow step by
    // step and the finished template still be const.
    static const ui::dialog_template t = [] {
        // The radio buttons name their box by this id, so it must differ from the other ids of the
        // template. Other dialogs can reuse it in theirs.
        std::vector<ui::control_template> c{ui::group_box(first_box, "Gradient Type")};
        // The buttons get consecutive ids from 1690, so nine texts end at 1698. Cs3x3grad::fields
        // spells out that range, and a new text has to extend it there too.
        add_radios(c, 1690,
                   {"Roberts", "Quick Roberts", "Sobel", "Quick Sobel", "Kirch", "Adaptive",
                    "Volterra", "Prewitt (3x3)", "Maltian Cross"},
                   first_box);
        return operation_template(349, "Simple (3x3) Gradients", std::move(c));
    }();
    return t;
}

const ui::dialog_template &steep_template() {
    static const ui::dialog_template t =
        operation_template(350, "Thinning of Steep Regions Using Power Law",
                           {ui::edit(1699, "Gradient  Diameter (3-99)"),
                            ui::edit(1701, "Relative Threshold (0.0-1.0)"),
                            ui::edit(1703, "Power (Recommended 2.0-8.0)")});
    return t;
}

const ui::dialog_template &unsharp_template() {
    static const ui::dialog_template t = operation_template(
        352, "UnSharp Mask",
        {ui::edit(1722, "Gauss Filter Diameter (3-99)"),
         ui::edit(1724, "A - Upper Coefficient (>0.0, >B)"),
         ui::edit(1726, "B - Lower Coefficient (>0.0, <A)"), ui::check_box(1728, "Force B=A-1.0"),
         ui::edit(1729, "Lower Threshold (>=0.0)"),
         ui::edit(1731, "Fade (0.0-1.0), where 0.0-Original, 1.0-Result")});
    return t;
}

const ui::dialog_template &whiten_template() {
    static const ui::dialog_template t =
        operation_template(354, "Whitening / Soft Focus Effect",
                           {ui::radio(1749, "Whitening"), ui::radio(1750, "Soft Focus Effect"),
                            ui::edit(1751, "Amplitude Power (Reasonable Choice 0.0-1.0)")});
    return t;
}

const ui::dialog_template &mcctrans_template() {
    static const ui::dialog_template t = operation_template(
        355, "McClellan Transform", {ui::edit(1753, "Spectrum Amplitude Power")});
    return t;
}

const ui::dialog_template &sptrans_template() {
    static const ui::dialog_template t = operation_template(
        356, "2D Power Spectrum Density",
        {ui::check_box(1758, "Compensate Image Average"),
         ui::check_box(1755, "Use 2D Blackman Windowing"), ui::check_box(1756, "PSD Ouput In dB")});
    return t;
}

const ui::dialog_template &crosscorr_template() {
    static const ui::dialog_template t =
        operation_template(361, "Cross Correlation",
                           {ui::check_box(1825, "Compensate Image Average"),
                            ui::check_box(1826, "Use 2D Blackman Windowing"),
                            ui::check_box(1827, "Correlation Phase Only"),
                            ui::check_box(1828, "Reject InterCorrelation Perturbation")});
    return t;
}

const ui::dialog_template &deinterlace_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(first_box, "Action")};
        add_radios(c, 1734, {"Interlace", "DeInterlace"}, first_box);
        c.push_back(ui::group_box(second_box, "Field (ScanLines) to Retain"));
        add_radios(c, 1737, {"Field 1 (Odd Lines 1,3,5,...)", "Field 2 (Even Lines 2,4,6,...)"},
                   second_box);
        c.push_back(ui::group_box(third_box, "DeInterlace Methods"));
        add_radios(c, 1740,
                   {"Line Doubling", "Cross Interpolation", "Adaptive Edge-based Line Average",
                    "Robust Edge-based Line Average", "Weighted Mean",
                    "Nearest Neighbour (Morphological)"},
                   third_box);
        return operation_template(353, "Interlace/DeInterlace Image", std::move(c));
    }();
    return t;
}

const ui::dialog_template &dip1_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(first_box, "Laplacian Operator Type")};
        // Four texts take 1966 to 1969 and the next edit is 1970, so a fifth type would collide
        // with it. The position of WaveLet matters too: as the fourth button it gets code 4, which
        // enable_controls tests.
        add_radios(c, 1966, {"Flat", "Diagonal", "Cross", "WaveLet"}, first_box);
        c.push_back(ui::edit(1970, "WaveLet Kernel (5-33)"));
        c.push_back(ui::check_box(1975, "Smoothing"));
        c.push_back(ui::edit(1972, "Smoothing Kernel (3-33)"));
        c.push_back(ui::edit(1974, "Filter Scale Factor (Rec. 100.0)"));
        c.push_back(ui::edit(1976, "Transform Fade (0.0-100.0) (Rec. 10.0)"));
        return operation_template(374, "Space-Variant Image Enhancement", std::move(c));
    }();
    return t;
}

} // namespace

Cs3x3grad::Cs3x3grad(ui::window *parent)
    : operation_dialog(s3x3grad_template(), "s3x3grad", parent) {}

std::vector<tarnis::field> Cs3x3grad::fields() {
    return {radio("m_kind", m_kind, id_run(1690, 1698))};
}

Csteep::Csteep(ui::window *parent) : operation_dialog(steep_template(), "steep", parent) {}

std::vector<tarnis::field> Csteep::fields() {
    // The lower limit of 0.01 keeps zero and negative powers out. The range in the label is only a
    // recommendation, so a power of 12 is accepted.
    return {edit("m_nl", m_nl, 1699, 3, 99), edit("m_thresh", m_thresh, 1701, 0, 1),
            edit("m_power", m_power, 1703, 0.01, 100)};
}

std::vector<int> Csteep::exchange_order() {
    // The power is exchanged before the threshold, so when both are out of range the message is
    // about 1703.
    return {1699, 1703, 1701};
}

CUnSharp::CUnSharp(ui::window *parent) : operation_dialog(unsharp_template(), "UnSharp", parent) {
    // The rule follows the members as far as the exchange got.
    on(ui::event::clicked, 1728, [this] {
        update_data(true);
        enable_controls();
    });
}

std::vector<tarnis::field> CUnSharp::fields() {
    return {edit("m_nl", m_nl, 1722, 3, 99),
            edit("m_a", m_a, 1724, 0, 1000000),
            edit("m_b", m_b, 1726, 0, 1000000),
            check("m_id1", m_id1, 1728),
            edit("m_overfall", m_overfall, 1729, 0, 1000000),
            edit("m_fade", m_fade, 1731, 0, 1)};
}

std::vector<int> CUnSharp::exchange_order() {
    // 1728 comes first so that m_id1 is already up to date when a bad edit stops the exchange.
    // With a diameter of 1, below the limit of 3, a click on the check box still switches the edit
    // for B.
    return {1728, 1724, 1726, 1731, 1722, 1729};
}

void CUnSharp::enable_controls() {
    enable_item(1726, m_id1 == 0);
}

CWhiten::CWhiten(ui::window *parent) : operation_dialog(whiten_template(), "Whiten", parent) {}

std::vector<tarnis::field> CWhiten::fields() {
    // The codes start at 0, so 1749 gives 0 and 1750 gives 1.
    return {edit("m_power", m_power, 1751, 0, 99), radio("m_kind", m_kind, {1749, 1750}, 0)};
}

Cmcctrans::Cmcctrans(ui::window *parent)
    : operation_dialog(mcctrans_template(), "mcctrans", parent) {}

std::vector<tarnis::field> Cmcctrans::fields() {
    return {edit("m_power", m_power, 1753, -99, 99)};
}

Csptrans::Csptrans(ui::window *parent) : operation_dialog(sptrans_template(), "sptrans", parent) {}

std::vector<tarnis::field> Csptrans::fields() {
    return {check("m_nomean", m_nomean, 1758), check("m_win", m_win, 1755),
            check("m_log", m_log, 1756)};
}

std::vector<int> Csptrans::exchange_order() {
    return {1756, 1755, 1758};
}

CCrossCorr::CCrossCorr(ui::window *parent)
    : operation_dialog(crosscorr_template(), "CrossCorr", parent) {}

std::vector<tarnis::field> CCrossCorr::fields() {
    return {check("m_nomean", m_nomean, 1825), check("m_win", m_win, 1826),
            check("m_phase", m_phase, 1827), check("m_smooth", m_smooth, 1828)};
}

std::vector<int> CCrossCorr::exchange_order() {
    return {1825, 1827, 1826, 1828};
}

CDeInterlace::CDeInterlace(ui::window *parent)
    : operation_dialog(deinterlace_template(), "DeInterlace", parent) {}

// "DeInterlace" (1735) is code 0 and "Interlace" (1734) code 1: buttons in code order.
std::vector<tarnis::field> CDeInterlace::fields() {
    // The last argument is the first button's code. Without it no gets 1 and 2, while aela starts
    // at -1: 1740 gives -1, 1741 gives 0 and 1745 gives 4.
    return {radio("action", action, {1735, 1734}, 0), radio("no", no, {1737, 1738}),
            radio("aela", aela, id_run(1740, 1745), -1)};
}

void CDeInterlace::enable_controls() {
    // With any other code the six methods keep the state they have.
    if (action != 0 && action != 1)
        return;
    for (int id = 1740; id <= 1745; ++id)
        enable_item(id, action == 0);
}

CDIP1::CDIP1(ui::window *parent) : operation_dialog(dip1_template(), "DIP1", parent) {
    on(ui::event::clicked, 1975, [this] { refresh(); });
}

std::vector<tarnis::field> CDIP1::fields() {
    return {edit("m_fade", m_fade, 1976, 0, 100),
            edit("m_nll", m_nll, 1970, 5, 33),
            edit("m_nlg", m_nlg, 1972, 3, 33),
            check("m_sm", m_sm, 1975),
            edit("m_scale", m_scale, 1974, 0.000001, 1000000),
            radio("kind", kind, id_run(1966, 1969))};
}

std::vector<int> CDIP1::exchange_order() {
    // The check box comes last, so m_sm changes only after the four edits have passed: a WaveLet
    // kernel of 3, below the limit of 5, stops the exchange first. kind is not in the list;
    // refresh calls check_radio_groups for the radio buttons.
    return {1970, 1972, 1974, 1976, 1975};
}

// The rules take the members as far as the exchange got; a stopped exchange
// has shown its message.
void CDIP1::refresh() {
    check_radio_groups();
    update_data(true);
    enable_controls();
}

void CDIP1::enable_controls() {
    enable_item(1972, m_sm != 0);
    // Code 4 is button 1969, as the codes of this group start at 1. The rule does not depend on
    // the smoothing one, so both kernels can be enabled at once.
    enable_item(1970, kind == 4);
}
