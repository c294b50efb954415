/*
 * Lets the user choose between the plain surface and one of the user fields, and leaves the answer
 * in function_name: empty for the surface, otherwise the selected name. The constructor derives
 * the mode from the same name and on_init_dialog fills the list. Both radio buttons lead to
 * UpdateControls, which switches the list and the pictures to suit the mode.
 */
#include "orvex/dlg_options_function.h"
#include "orvex/body_pictures.h"

#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using C = dlgOptionsFunction;
        return ui::dialog_template{
            C::IDD,
            "Field Variable",
            "MS Sans Serif",
            8,
            {ui::radio(C::IDC_SURFACE, "Surface", 0, ui::style::group),
             ui::radio(C::IDC_FIELD, "Field", 0, ui::style::beside),
             ui::combo_box(C::IDC_FUNCTION, "Function"), ui::picture(C::IDC_PICTURE_SURFACE),
             ui::picture(C::IDC_PICTURE_FIELD), ui::ok_button(), ui::cancel_button()}};
    }();
    return t;
}

} // namespace

dlgOptionsFunction::dlgOptionsFunction(master_type &m, const std::string &name, ui::window *parent)
    : dialog(resource(), parent), master(m), mode(name.empty() ? 0 : 1), function_name(name) {
    set_window_styles(window_styles() | ui::window_style::own_paint);
    on(ui::event::clicked, IDC_SURFACE, [this] {
        mode = 0;
        UpdateControls();
    });
    on(ui::event::clicked, IDC_FIELD, [this] {
        mode = 1;
        UpdateControls();
    });
}

void dlgOptionsFunction::do_data_exchange(ui::data_exchange &dx) {
    // The order of the ids fixes the values of mode: 0 for the surface, 1 for the field.
    dx.radio({IDC_SURFACE, IDC_FIELD}, mode);
}

bool dlgOptionsFunction::on_init_dialog() {
    function_list.attach(item(IDC_FUNCTION));
    function_list.clear();
    // Without user fields only the surface is left. The name is cleared on opening already, so it
    // stays empty even after a cancel.
    if (master.user_field_count() == 0) {
        function_name.clear();
        mode = 0;
    } else {
        for (int k = 0; k < int(master.fields.size()); ++k)
            if (qor::is_user_function(master, k))
                function_list.add(master.fields[size_t(k)]->name());
        function_list.fill();
        function_list.set_name(function_name);
        function_list.select_current();
    }
    // Must precede UpdateControls, which starts by reading the radio buttons and would otherwise
    // take the mode from buttons not yet set.
    update_data(false);
    UpdateControls();
    return true;
}

void dlgOptionsFunction::UpdateControls() {
    update_data(true);
    if (mode == 0 || mode == 1) {
        check_radio_button(IDC_SURFACE, IDC_FIELD, mode == 0 ? IDC_SURFACE : IDC_FIELD);
        enable_item(IDC_FUNCTION, mode == 1);
        show_item(IDC_PICTURE_SURFACE, mode == 0);
        show_item(IDC_PICTURE_FIELD, mode == 1);
        // on_paint draws the pictures, so a change of mode needs a repaint.
        invalidate();
    }
    update_data(false);
}

void dlgOptionsFunction::on_ok() {
    update_data(true);
    function_name = mode == 1 ? function_list.selected_text() : std::string();
    end_dialog(ui::IDOK);
}

void dlgOptionsFunction::on_paint(ui::dc &dc) {
    orvex::paint_body_pictures(*this, dc,
                               {{IDC_PICTURE_SURFACE, orvex::body_picture::plain},
                                {IDC_PICTURE_FIELD, orvex::body_picture::field}});
}
