// The resection methods dialog: template, fields and its refresh.
#include "tarnis/dialogs/resection_dialog.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

constexpr int method_box = 9001;
constexpr int info_box = 9002;
constexpr int numerate_box = 9003;
constexpr int fixed_text = 9101;
constexpr int power_text = 9102;

// A label, then its buttons on the same row.
void add_labelled_radios(std::vector<ui::control_template> &c, int text_id, const char *text,
                         int first, std::initializer_list<const char *> buttons) {
    // The buttons get consecutive ids from first on. With 2177 and four texts they become 2177 to
    // 2180, which is the run that fields() and refresh() use, so a further text here would need
    // changes there too.
    ui::control_template label = ui::static_text(text_id, text, numerate_box);
    label.width = 160; // one line each, the buttons in columns
    c.push_back(label);
    for (const char *button : buttons)
        c.push_back(ui::radio(first++, button, numerate_box, style::beside));
}

const ui::dialog_template &resect_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::group_box(method_box, "Resect Method"),
            ui::radio(2189, "Resect 1", method_box),
            ui::radio(2190, "Resect 2", method_box, style::beside),
            ui::check_box(2188, "Optimize", method_box, style::beside),
            ui::group_box(info_box, "INFO"),
            ui::check_box(2173, "Show Errors", info_box),
            ui::group_box(numerate_box, "Numerate Markers")};
        add_labelled_radios(c, fixed_text, "Fixed Markers Number:", 2177, {"0", "1", "2", ">=3"});
        // Added right after the fixed-number buttons and with the beside style, so it ends their
        // row.
        c.push_back(ui::check_box(2181, "All", numerate_box, style::beside));
        c.push_back(ui::edit(2182, "Tracking Window (Marker's spatial box size)", numerate_box,
                             style::number));
        add_labelled_radios(c, power_text, "Polynomial Power:", 2183, {"0", "1", "2", "3"});
        return tarnis::operation_template(332, "Resection Methods ", std::move(c));
    }();
    return t;
}

} // namespace

CdlgResect::CdlgResect(ui::window *parent)
    : operation_dialog(resect_template(), "CResect", parent) {
    // Of these three boxes only "All", 2181, changes what is enabled; the other two go through the
    // same refresh, which brings their members up to date.
    for (int id : {2173, 2188, 2181})
        on(ui::event::clicked, id, [this] { refresh(); });
}

std::vector<tarnis::field> CdlgResect::fields() {
    // The power's code is not the power itself: the buttons "0", "1", "2" and "3" store 0, 3, 6
    // and 10. Code that reads m_pow must expect these values.
    return {radio("Resect Type", m_resect_type, {2189, 2190}, 0),
            check("m_opt", m_opt, 2188),
            check("m_mall", m_mall, 2181),
            check("m_err", m_err, 2173),
            radio("m_fix", m_fix, id_run(2177, 2180), 0),
            radio_codes("m_pow", m_pow, {{2183, 0}, {2184, 3}, {2185, 6}, {2186, 10}}),
            edit("m_win", m_win, 2182, 1, 99)};
}

// Lists the edit and the three check boxes, not the radio groups.
std::vector<int> CdlgResect::exchange_order() {
    return {2182, 2173, 2188, 2181};
}

// A failed read has shown its message; the rest runs on the members as they are.
void CdlgResect::refresh() {
    // The members have to be read from the controls first, since the enabling below depends on the
    // m_mall the user has just changed.
    update_data(true);
    check_radio_groups(unmatched_code::keeps_group);
    // The number of fixed markers can be chosen only while "All" is off.
    for (int id = 2177; id <= 2180; ++id)
        enable_item(id, m_mall == 0);
    // Writes the members back last, so the controls show the state that the enabling was based on.
    update_data(false);
}
