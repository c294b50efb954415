// The result cards dialog: flags stored apart from their boxes, and the rule
// that enables OK.
#include "tarnis/dialogs/create_cards_dialog.h"

#include "ui/dialog_template.h"

namespace {

// The lambda builds the list on the first call and the function-local static keeps it, so the
// returned reference stays valid and later dialogs reuse the same template.
const ui::dialog_template &cards_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{
            ui::check_box(2160, "Iref/Isen"), ui::check_box(2155, "Pressure"),
            ui::check_box(2156, "P/Pstat"),   ui::check_box(2157, "Cp"),
            ui::check_box(2159, "T"),
        };
        return tarnis::operation_template(387, "Create Cards", std::move(c));
    }();
    return t;
}

} // namespace

CCreateCards::CCreateCards(ui::window *parent)
    : operation_dialog(cards_template(), "CreateCards", parent) {
    // Each row ties a box id to two members: the int exchanged with the check box and the flag
    // that is stored. One handler body can then serve all five boxes.
    const std::pair<int, std::pair<int CCreateCards::*, int CCreateCards::*>> boxes[] = {
        {2160, {&CCreateCards::box_ii, &CCreateCards::m_ii}},
        {2155, {&CCreateCards::box_p, &CCreateCards::m_p}},
        {2156, {&CCreateCards::box_pp, &CCreateCards::m_pp}},
        {2157, {&CCreateCards::box_cp, &CCreateCards::m_cp}},
        {2159, {&CCreateCards::box_t, &CCreateCards::m_t}}};
    for (const auto &[id, members] : boxes)
        on(ui::event::clicked, id, [this, box = members.first, flag = members.second] {
            // The boxes must be read in before the flag is derived, or the flag would follow the
            // state before the click.
            update_data(true);
            this->*flag = this->*box == 1 ? 1 : 0;
            enable_controls();
            update_data(false);
        });
}

std::vector<tarnis::field> CCreateCards::fields() {
    using tarnis::check;
    using tarnis::stored;
    // The flags carry names but no control id, while the boxes carry ids but a null name.
    return {stored("m_ii", m_ii),        stored("m_p", m_p),           stored("m_pp", m_pp),
            stored("m_cp", m_cp),        stored("m_t", m_t),           check(nullptr, box_ii, 2160),
            check(nullptr, box_p, 2155), check(nullptr, box_pp, 2156), check(nullptr, box_cp, 2157),
            check(nullptr, box_t, 2159)};
}

void CCreateCards::derive_fields() {
    // A flag other than 1 leaves its box clear.
    box_ii = m_ii == 1;
    box_p = m_p == 1;
    box_pp = m_pp == 1;
    box_cp = m_cp == 1;
    box_t = m_t == 1;
}

void CCreateCards::enable_controls() {
    const bool none = m_ii + m_p + m_pp + m_cp + m_t == 0;
    // T excludes the three pressure boxes but not Iref/Isen: m_p = 1 with m_t = 1 disables OK,
    // while m_ii = 1 with m_t = 1 leaves it enabled.
    const bool mixed = m_p + m_pp + m_cp > 0 && m_t == 1;
    enable_item(ui::IDOK, !none && !mixed);
}
