/*
 * Lets the user pick a font in one dialog and page margins in another. Both hand a static table of
 * controls to the dialog base class and move values between controls and members in
 * do_data_exchange. The font dialog fills its face list from the backend as it opens, and on OK it
 * reads the controls back before it closes.
 */
#include "ui/common_dialogs.h"
#include "ui/data_exchange.h"

#include "backend.h"

namespace ui {

const dialog_template &font_dialog::template_of() {
    static const dialog_template t{
        0,
        "Font",
        "MS Sans Serif",
        8,
        {
            combo_box(id_face, "&Font", 0, style::drop_down | style::sort),
            edit(id_height, "&Size"),
            edit(id_weight, "&Weight"),
            check_box(id_italic, "&Italic"),
            ok_button(),
            cancel_button(),
        }};
    return t;
}

// The dialog edits its own copy of the font, so the caller's log_font stays as it was and the
// result is read from the font member.
font_dialog::font_dialog(const log_font &initial, window *owner)
    : dialog(template_of(), owner), font(initial) {}

// Faces are added before the base class initialises, so that whatever it does with the face combo
// finds the names in place.
bool font_dialog::on_init_dialog() {
    if (control *faces = item(id_face))
        for (const auto &f : detail::current().font_faces())
            faces->add_string(f);
    return dialog::on_init_dialog();
}

void font_dialog::do_data_exchange(data_exchange &dx) {
    dx.cb_string(id_face, font.face);
    dx.text(id_height, font.height);
    dx.text(id_weight, font.weight);
    dx.min_max(font.weight, 0, 1000);
    int italic = font.italic ? 1 : 0;
    dx.check(id_italic, italic);
    // The check box works on an int, so the flag goes through a local and reaches font only on a
    // save in which no exchange failed.
    if (dx.save_and_validate() && !dx.failed())
        font.italic = italic != 0;
}

void font_dialog::on_ok() {
    // A failed exchange leaves the dialog open with the user's entries.
    if (!update_data(true))
        return;
    // A face name holds at most LF_FACESIZE - 1 characters.
    if (font.face.size() > size_t(LF_FACESIZE - 1))
        font.face.resize(LF_FACESIZE - 1);
    end_dialog(IDOK);
}

const dialog_template &page_setup_dialog::template_of() {
    // This local control id hides the margins member inside the function; do_data_exchange below
    // means the member.
    constexpr int margins = 1159;
    static const dialog_template t{
        0,
        "Page Setup",
        "MS Sans Serif",
        8,
        {
            group_box(margins, "Margins (1/1000 inch)"),
            edit(id_left, "&Left", margins, style::number),
            edit(id_right, "&Right", margins, style::number | style::beside),
            edit(id_top, "&Top", margins, style::number),
            edit(id_bottom, "&Bottom", margins, style::number | style::beside),
            ok_button(),
            cancel_button(),
        }};
    return t;
}

page_setup_dialog::page_setup_dialog(window *owner) : dialog(template_of(), owner) {}

// Limits are compared without conversion, so paper must be in thousandths of an inch like the
// edits: a page 8.5 inches wide needs paper.cx = 8500.
void page_setup_dialog::do_data_exchange(data_exchange &dx) {
    dx.text(id_left, margins.left);
    dx.min_max(margins.left, 0, paper.cx);
    dx.text(id_right, margins.right);
    dx.min_max(margins.right, 0, paper.cx);
    dx.text(id_top, margins.top);
    dx.min_max(margins.top, 0, paper.cy);
    dx.text(id_bottom, margins.bottom);
    dx.min_max(margins.bottom, 0, paper.cy);
}

} // namespace ui
