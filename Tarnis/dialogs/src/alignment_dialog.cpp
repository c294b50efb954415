// The image alignment dialog: its template, fields, handlers and the refresh
// that ties the two methods together.
#include "tarnis/dialogs/alignment_dialog.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Runs the image alignment dialog, where polynomial, micro and Fenwa alignment are switched by
// check boxes and the remaining controls follow the choice. A click first reads the controls into
// the members, then the enabling rules work from those members, and where a rule may have changed
// a member the members are written back. The polynomial and micro methods exclude each other,
// while Fenwa can be combined with either. The 9001 range numbers the group boxes and the 9101
// range the separate labels, which need ids because they are enabled and disabled along with their
// edits.
constexpr int method_box = 9001;
constexpr int law_box = 9002;
constexpr int power_box = 9003;
constexpr int numeration_box = 9004;
constexpr int fixed_box = 9005;
constexpr int show_box = 9006;
constexpr int options_box = 9007;
constexpr int fenwa_box = 9008;
constexpr int cell_text = 9101;
constexpr int step_text = 9102;
constexpr int iterations_text = 9103;

// The displacement options' group: the box, each edit with its label.
constexpr int fenwa_group[] = {fenwa_box, cell_text, 1460, step_text, 1462, iterations_text, 1464};

// Buttons of one group on one row.
void add_row(std::vector<ui::control_template> &c, ui::control_kind kind, int box,
             std::initializer_list<std::pair<int, const char *>> buttons) {
    // The first button gets no placement flag and so opens the row; each later one is set beside
    // its predecessor.
    unsigned place = 0;
    for (const auto &[id, text] : buttons) {
        c.push_back(kind == ui::control_kind::radio ? ui::radio(id, text, box, place)
                                                    : ui::check_box(id, text, box, place));
        place = style::beside;
    }
}

// The label is a control of its own and the edit's own text stays empty. That lets the label have
// a fixed width and lets fenwa_group address it by id.
void add_fenwa_option(std::vector<ui::control_template> &c, int text_id, const char *text,
                      int edit_id) {
    ui::control_template label = ui::static_text(text_id, text, fenwa_box);
    label.width = 280; // one line each, the edits in a column
    c.push_back(label);
    c.push_back(ui::edit(edit_id, "", fenwa_box, style::beside));
}

const ui::dialog_template &alignment_template() {
    using ui::control_kind;
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(method_box, "Image Alignment")};
        add_row(c, control_kind::check_box, method_box,
                {{1576, "Polynomial"}, {1746, "Micro Alignment"}, {1607, "Fenwa"}});
        c.push_back(ui::group_box(law_box, "Transformation Law"));
        // A doubled ampersand is shown as one; a single one would mark the next character as the
        // access key.
        add_row(c, control_kind::radio, law_box, {{1452, "Link"}, {1453, "Move && Rotate"}});
        c.push_back(ui::group_box(power_box, "Polynomial Power"));
        add_row(c, control_kind::radio, power_box,
                {{1454, "O "}, {1455, "1"}, {1456, "2"}, {1457, "3"}});
        c.push_back(ui::group_box(numeration_box, "Markers Numeration"));
        c.push_back(ui::edit(1447, "Tracking Window (Marker's spatial box size)", numeration_box));
        c.push_back(ui::check_box(1711, "Markers are Fixed and Correct", numeration_box));
        c.push_back(ui::group_box(fixed_box, "Number of Fixed Markers"));
        add_row(c, control_kind::radio, fixed_box,
                {{1448, "0"}, {1449, "1"}, {1450, "2"}, {1451, ">=3"}});
        c.push_back(ui::group_box(show_box, "Show"));
        add_row(c, control_kind::check_box, show_box, {{1458, "Show errors"}, {2170, "Show INFO"}});
        c.push_back(ui::group_box(options_box, ""));
        c.push_back(ui::check_box(1705, "Macro Alignment", options_box));
        c.push_back(ui::check_box(2172, "Optimize", options_box, style::beside | style::disabled));
        c.push_back(
            ui::group_box(fenwa_box, "Fenwa options (Bigger Values Require More Resources)"));
        add_fenwa_option(c, cell_text, "Cell Size in pixels (4-128, usually 16)", 1460);
        add_fenwa_option(c, step_text, "Step Size in pixels (2-64, usually 8)", 1462);
        add_fenwa_option(c, iterations_text, "Iterations Number (1-16, usually 1)", 1464);
        return tarnis::operation_template(317, "Image Alignment", std::move(c));
    }();
    return t;
}

} // namespace

CAlignment::CAlignment(ui::window *parent)
    : operation_dialog(alignment_template(), "Alignment", parent) {
    // Reading the controls validates every edit; a stopped exchange has shown
    // its message and the handler goes on with the members it has.
    for (int id : {1576, 1746})
        on(ui::event::clicked, id, [this] {
            // The order matters: refresh() needs the fresh check boxes and may clear m_no_trans,
            // and the final write brings the controls in line with the members again.
            update_data(true);
            refresh();
            update_data(false);
        });
    // Fenwa excludes no other method, so the full refresh() is not needed: only OK and the Fenwa
    // options depend on this box.
    on(ui::event::clicked, 1607, [this] {
        update_data(true);
        enable_ok();
        enable_fenwa_options();
        update_data(false);
    });
    // Testing m_fixed alone is enough, because refresh() enables box 1711 only while the
    // polynomial method is on.
    on(ui::event::clicked, 1711, [this] {
        update_data(true);
        for (int id = 1448; id <= 1451; ++id)
            enable_item(id, m_fixed == 0);
    });
    // No control depends on these two boxes, so their clicks only bring the members up to date.
    for (int id : {1458, 1705})
        on(ui::event::clicked, id, [this] { update_data(true); });
    tarnis::map_empty(*this, ui::event::clicked, {2170, 2172});
}

// pnumber stores a code instead of the power. For powers 1 to 3 it equals (p+1)(p+2)/2, the number
// of terms of a polynomial in two variables: 3, 6 and 10; power 0 stores 0. nfixnumber counts from
// 0 so that it matches its labels, with 3 standing for three or more, while rtype counts from 1.
std::vector<tarnis::field> CAlignment::fields() {
    return {check("m_immediate", m_immediate, 1458),
            check("m_no_trans", m_no_trans, 1576),
            edit("m_nsquare", m_nsquare, 1447, 3, 999),
            radio_codes("pnumber", pnumber, {{1454, 0}, {1455, 3}, {1456, 6}, {1457, 10}}),
            radio("rtype", rtype, {1452, 1453}),
            radio("nfixnumber", nfixnumber, id_run(1448, 1451), 0),
            check("m_Fenwa", m_Fenwa, 1607),
            check("m_macro", m_macro, 1705),
            check("m_micro", m_micro, 1746),
            check("m_fixed", m_fixed, 1711),
            edit("m_Fenwa_cellSize", m_Fenwa_cellSize, 1460, 4, 128),
            edit("m_Fenwa_stepSize", m_Fenwa_stepSize, 1462, 2, 64),
            edit("m_Fenwa_Iterations", m_Fenwa_Iterations, 1464, 1, 16),
            check("m_info", m_info, 2170),
            check("m_keyb", m_keyb, 2172)};
}

// Names check boxes and edits only; the radio groups are shown through check_radio_groups(). Among
// the edits the order is 1447, 1460, 1464, 1462, which decides which of several bad values is
// refused first.
std::vector<int> CAlignment::exchange_order() {
    return {1447, 1458, 1576, 1607, 1705, 1746, 1711, 1460, 1464, 1462, 2170, 2172};
}

// Overwrites just these two members from the switches record; the others keep their values.
void CAlignment::put_in_switches() {
    m_immediate = switches.m_immediate;
    m_no_trans = switches.m_no_trans;
}

// The base class goes first, and the radio groups and controls are then set from the members as it
// left them. Its result is dropped: the method returns false in every case.
bool CAlignment::on_init_dialog() {
    operation_dialog::on_init_dialog();
    check_radio_groups();
    update_data(false);
    return false;
}

// Sets the controls from the members alone, so callers must read the dialog beforehand. With both
// boxes ticked, m_no_trans drops to 0: the transformation and power buttons are disabled, 1447 and
// 1458 stay enabled, and OK is available because m_micro is still set.
void CAlignment::refresh() {
    // The methods exclude each other; the micro alignment wins.
    if (m_no_trans != 0 && m_micro != 0) {
        // Member and check box are cleared together; otherwise the next read would bring the old
        // tick back.
        m_no_trans = 0;
        check_dlg_button(1576, 0);
    }
    // Taken after the exclusion above, so at most one of the two is true from here on.
    const bool polynomial = m_no_trans != 0, micro = m_micro != 0;
    for (int id : {1452, 1453, 1454, 1455, 1456, 1457, 1705, 1711})
        enable_item(id, polynomial);
    for (int id = 1448; id <= 1451; ++id)
        enable_item(id, polynomial && m_fixed == 0);
    enable_item(1447, polynomial || micro);
    enable_item(1458, polynomial || micro);
    // While micro alignment is on, the polynomial box cannot be ticked. The micro box itself is
    // not disabled here, which leaves the way back open.
    enable_item(1576, !micro);
    enable_ok();
    enable_fenwa_options();
}

// No enabling rule here depends on a radio choice, so showing the groups is enough and no
// refresh() follows.
void CAlignment::radio_clicked(const int &) {
    check_radio_groups();
}

// No method chosen: nothing to confirm.
void CAlignment::enable_ok() {
    enable_item(ui::IDOK, m_no_trans != 0 || m_Fenwa != 0 || m_micro != 0);
}

void CAlignment::enable_fenwa_options() {
    for (int id : fenwa_group)
        enable_item(id, m_Fenwa != 0);
}
