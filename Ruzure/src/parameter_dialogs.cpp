// Templates and fields of the parameter dialogs.
#include "ruzure/parameter_dialogs.h"

#include "ui/dialog_template.h"

namespace ruzure {

namespace {

using tarnis::check;
using tarnis::edit;
using tarnis::radio;
using tarnis::radio_codes;
using tarnis::stored;
namespace style = ui::style;

// Identifiers of the group boxes. The controls inside a box name it by the same number, so the two
// uses must stay equal.
constexpr int features_box = 9001;
constexpr int law_box = 9002;

// The caller passes the radio identifiers because each dialog has its own pair, which must match
// the pos_neg codes in that dialog's fields().
void add_features(std::vector<ui::control_template> &c, int peaks, int pits) {
    c.push_back(ui::group_box(features_box, "Markers Features"));
    c.push_back(ui::radio(peaks, "Peaks", features_box));
    c.push_back(ui::radio(pits, "Pits", features_box, style::beside));
}

// Built on the first call and kept for the life of the program, so the reference handed to the
// base class stays valid for every dialog made from it.
const ui::dialog_template &automard_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1522, "Radius (~2...15)")};
        add_features(c, 1520, 1521);
        c.push_back(ui::group_box(law_box, "Threshold Law"));
        c.push_back(ui::radio(1525, "Entropy Based", law_box));
        c.push_back(ui::radio(1526, "Relative Based", law_box, style::beside));
        // The two scales go with the two laws: enable_controls opens 1527 when th_rel is 0 and
        // 1528 otherwise.
        c.push_back(ui::edit(1527, "Scale (~1.0)", law_box));
        c.push_back(ui::edit(1528, "Scale (0.01-0.99)", law_box));
        return tarnis::operation_template(1505, "Auto Marker Search", std::move(c));
    }();
    return t;
}

const ui::dialog_template &revise_markerd_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::edit(1534, "Radius (~2...15)")};
        add_features(c, 1536, 1537);
        return tarnis::operation_template(1507, "Precise Calculation Of Marker Positions",
                                          std::move(c));
    }();
    return t;
}

const ui::dialog_template &enumd_template() {
    static const ui::dialog_template t =
        tarnis::operation_template(1506, "Enumeration",
                                   {ui::edit(1531, "Enumeration box (in pixels)"),
                                    ui::check_box(1533, "Show Enumeration Errors")});
    return t;
}

} // namespace

CAutomard::CAutomard(ui::window *parent)
    : operation_dialog(automard_template(), "Automarq", parent) {}

// Ties each setting to its key and control. Peaks store 1 in pos_neg and Pits store -1, the sign
// that automark_images passes on. The template has no control for regime, so it is listed as
// stored only. The radius limits, 2 to 99, are wider than the range hinted in its label.
std::vector<tarnis::field> CAutomard::fields() {
    return {edit("m_bmr", m_bmr, 1522, 2, 99),
            edit("m_tresh", m_tresh, 1527, 0.01, 100),
            edit("m_rel", m_rel, 1528, 0.01, 0.99),
            radio_codes("pos_neg", pos_neg, {{1520, 1}, {1521, -1}}),
            stored("regime", regime),
            radio("th_rel", th_rel, {1525, 1526}, 0)};
}

// Keeps open only the scale that belongs to the chosen law, in step with automark_threshold, which
// reads m_tresh for 0 and m_rel for 1.
void CAutomard::enable_controls() {
    enable_item(1527, th_rel == 0);
    enable_item(1528, th_rel != 0);
}

CReviseMarkerd::CReviseMarkerd(ui::window *parent)
    : operation_dialog(revise_markerd_template(), "ReviseMarkerd", parent) {}

// The keys m_bmr and pos_neg also occur in CAutomard, but these are separate members under another
// dialog name, and revise_images reads only these.
std::vector<tarnis::field> CReviseMarkerd::fields() {
    return {edit("m_bmr", m_bmr, 1534, 2, 99),
            radio_codes("pos_neg", pos_neg, {{1536, 1}, {1537, -1}})};
}

CEnumd::CEnumd(ui::window *parent) : operation_dialog(enumd_template(), "Enumd", parent) {}

// m_show is a number rather than a bool; enumerate_images takes any nonzero value as yes.
std::vector<tarnis::field> CEnumd::fields() {
    return {edit("m_box", m_box, 1531, 3, 99), check("m_show", m_show, 1533)};
}

} // namespace ruzure
