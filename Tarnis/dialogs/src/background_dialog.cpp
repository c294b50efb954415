// The background select/compensate dialog: template, fields and its enabling
// rules.
#include "tarnis/dialogs/background_dialog.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Lets the user select a background, compensate it, or do both in one run. Each half has a check
// box, a radio group for the source of its value and edits that belong to single radio choices.
// Clicks read the controls into the members, and apply_rules() derives the state of the dependent
// controls from them. The rules also consult m_roi_available and m_bg_available, which must
// therefore be set before the rules run.
constexpr int mode_box = 9001;
constexpr int select_box = 9002;
constexpr int compensate_box = 9003;
// Serves as "no limit" in the edit ranges, yet stays well inside what a float can hold.
constexpr double any_float = 1e30;

const ui::dialog_template &bg_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::group_box(mode_box, "Mode of Operation"),
            ui::check_box(1476, "BackGround Select", mode_box),
            ui::check_box(1477, "BackGround Compensate", mode_box, ui::style::beside),
            ui::group_box(select_box, "BackGround Select")};
        // Five labels from 1479 take the ids up to 1483. Their positions become the codes of r1,
        // so a label inserted in the middle would shift the tests in apply_rules().
        tarnis::add_radios(c, 1479,
                           {"Using Threshold", "Using Image Average", "Convert ROI to BackGround",
                            "Using Relative Value", "Using Plane Approximation"},
                           select_box);
        c.push_back(ui::edit(1484, "Threshold Value", select_box));
        c.push_back(ui::edit(1486, "Scale (0.01 - 100.0)", select_box));
        c.push_back(ui::edit(1488, "Relative Value (0.0 - 1.0)", select_box));
        c.push_back(ui::group_box(compensate_box, "BackGround Compensate"));
        tarnis::add_radios(c, 1491,
                           {"Using Value", "Using ROI Average", "Using BackGround  Average",
                            "Using Two-Side Strips", "Using Four-Side Strips",
                            "Using BackGround Plane Approximation"},
                           compensate_box);
        c.push_back(ui::edit(1497, "Value", compensate_box));
        // Two edits carry this label: 1499 belongs to the two-side strips and 1503 to the
        // four-side strips.
        c.push_back(ui::edit(1499, "Side Strips Width (pixels)", compensate_box));
        c.push_back(ui::edit(1501, "Side Indent (pixels)", compensate_box));
        c.push_back(ui::edit(1503, "Side Strips Width (pixels)", compensate_box));
        return tarnis::operation_template(321, "BackGround Select/Compensate", std::move(c));
    }();
    return t;
}

} // namespace

CBG_Dlg::CBG_Dlg(ui::window *parent) : operation_dialog(bg_template(), "BG_Dlg", parent) {
    // A rejected value has shown its message; the rules go on with the members.
    for (int id : {1476, 1477})
        on(ui::event::clicked, id, [this] {
            update_data(true);
            // A mode has changed, so OK has to be judged again as well.
            apply_rules(true);
        });
    tarnis::map_empty(*this, ui::event::change, {1484, 1486, 1488, 1497, 1499, 1501, 1503});
}

// Both radio groups count from 1: "Using Relative Value", id 1482, is the fourth button and stores
// 4 in r1, the value that enables edit 1488.
std::vector<tarnis::field> CBG_Dlg::fields() {
    return {radio("r1", r1, id_run(1479, 1483)),
            radio("r2", r2, id_run(1491, 1496)),
            check("m_check_compensate", m_check_compensate, 1477),
            check("m_check_select", m_check_select, 1476),
            edit("m_1_average", m_1_average, 1486, 0, 100),
            edit("m_1_relative", m_1_relative, 1488, 0, 1),
            edit("m_1_threshold", m_1_threshold, 1484, -any_float, any_float),
            edit("m_2_2side", m_2_2side, 1499, 0, 1000),
            edit("m_2_4side_indent", m_2_4side_indent, 1501, 0, 1000),
            edit("m_2_value", m_2_value, 1497, -any_float, any_float),
            edit("m_2_4side_width", m_2_4side_width, 1503, 0, 1000)};
}

// The mode boxes come before the edits, so a refused number cannot keep the modes from being read.
// The radio groups are not part of this exchange.
std::vector<int> CBG_Dlg::exchange_order() {
    return {1477, 1476, 1486, 1488, 1484, 1499, 1501, 1497, 1503};
}

void CBG_Dlg::enable_controls() {
    apply_rules(true);
}

// The rules come last because they test r1 and r2. OK is left alone, since it depends on the modes
// and not on the radio choice.
void CBG_Dlg::radio_clicked(const int &) {
    update_data(true);
    check_radio_groups();
    apply_rules(false);
}

// An edit is enabled only if its half is switched on and its radio button is chosen. With
// selection on, compensation off and r1 at 2, the scale edit 1486 and OK are enabled, while 1484,
// 1488 and all compensation controls are disabled.
void CBG_Dlg::apply_rules(bool with_ok) {
    const bool select = m_check_select != 0, compensate = m_check_compensate != 0;
    for (int id : {1479, 1480, 1482, 1483})
        enable_item(id, select);
    // Converting or averaging a region needs one to exist, so 1481 and 1492 have this extra
    // condition.
    enable_item(1481, select && m_roi_available != 0);
    enable_item(1484, select && r1 == 1);
    enable_item(1486, select && r1 == 2);
    enable_item(1488, select && r1 == 4);
    for (int id : {1491, 1494, 1495})
        enable_item(id, compensate);
    enable_item(1492, compensate && m_roi_available != 0);
    // Both choices take their value from a background that is already there.
    for (int id : {1493, 1496})
        enable_item(id, compensate && m_bg_available != 0);
    enable_item(1497, compensate && r2 == 1);
    enable_item(1499, compensate && r2 == 4);
    // The four-side strips, code 5, are the one choice with two edits: indent and width.
    enable_item(1501, compensate && r2 == 5);
    enable_item(1503, compensate && r2 == 5);
    // With neither mode ticked there is nothing to carry out, so OK is disabled.
    if (with_ok)
        enable_item(ui::IDOK, select || compensate);
}
