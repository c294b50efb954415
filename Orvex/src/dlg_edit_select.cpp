/*
 * Chooses how objects are selected and keeps the choice in the settings. The shape is a number
 * from 0 to 3 that doubles as the offset of a radio button's id from the first one. Opening the
 * dialog reads the settings and OK writes them.
 */
#include "orvex/dlg_edit_select.h"

#include "api/number_text.h"
#include "api/settings.h"

namespace {

constexpr int selector_group = 1053;
const char *const section = "Select";

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using ui::radio;
        using ui::static_text;
        // The ids must stay consecutive and in this order: first + 2 is Rectangle, and its click
        // stores shape 2.
        const int g = selector_group, first = dlgEditSelect::IDC_POINTER;
        const unsigned beside = ui::style::beside;
        return ui::dialog_template{
            dlgEditSelect::IDD,
            "Select",
            "MS Sans Serif",
            8,
            {ui::group_box(g, "Selector Type"), radio(first, "Pointer", g, ui::style::group),
             static_text(ui::IDC_STATIC, "Blocks selection", g, beside),
             radio(first + 1, "Line", g),
             static_text(ui::IDC_STATIC, "Blocks selection", g, beside),
             radio(first + 2, "Rectangle", g),
             static_text(ui::IDC_STATIC, "Blocks selection", g, beside),
             radio(first + 3, "Free-Form", g),
             static_text(ui::IDC_STATIC, "Nodes selection", g, beside),
             static_text(ui::IDC_STATIC, "To Unselect object press CTRL"),
             ui::check_box(dlgEditSelect::IDC_SELECT_VISIBLE, "Select only visible"),
             ui::ok_button(), ui::cancel_button()}};
    }();
    return t;
}

} // namespace

dlgEditSelect::dlgEditSelect() : dialog(resource()) {
    // A click counts at once, also when the dialog is cancelled.
    for (int i = 0; i < 4; ++i)
        on(ui::event::clicked, IDC_POINTER + i, [this, i] { shape = i; });
}

bool dlgEditSelect::on_init_dialog() {
    // The present value is passed along as the default for a setting that was not stored.
    shape = read_int_setting(section, "Shape", shape);
    selectVisible = read_int_setting(section, "SelectVisible", selectVisible);
    // A stored shape such as 7 would give an id outside the group, so in that case all four
    // buttons are cleared instead.
    if (shape >= 0 && shape <= 3)
        check_radio_button(IDC_POINTER, IDC_FREE_FORM, IDC_POINTER + shape);
    else
        for (int id = IDC_POINTER; id <= IDC_FREE_FORM; ++id)
            check_dlg_button(id, 0);
    check_dlg_button(IDC_SELECT_VISIBLE, selectVisible);
    return true;
}

void dlgEditSelect::on_ok() {
    // Unlike the shape, the check box is read only here, so Cancel drops a change to it.
    selectVisible = is_dlg_button_checked(IDC_SELECT_VISIBLE);
    write_string_setting(section, "Shape", to_string<int>(shape));
    write_string_setting(section, "SelectVisible", to_string<int>(selectVisible));
    end_dialog(ui::IDOK);
}

dlgEditSelect &edit_select() {
    static dlgEditSelect dialog;
    return dialog;
}
