// The paint type dialog of a single-paint project.
#include "tarnis/dialogs/paint_type_dialog.h"

#include "ui/dialog_template.h"

namespace {

constexpr int note_box = 9001;
constexpr int selection_box = 9002;

// Its only button is OK.
const ui::dialog_template &pt_select_template() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for later dialogs.
    static const ui::dialog_template t = {
        377,
        "SingleLayer Paint Type",
        "MS Sans Serif",
        8,
        {ui::group_box(note_box, ""),
         ui::static_text(-1, "You can use these data for PRESSURE or TEMPERATURE field calculation",
                         note_box),
         ui::group_box(selection_box, "Selection"), ui::radio(2007, "P", selection_box),
         ui::radio(2008, "T", selection_box), ui::ok_button()}};
    return t;
}

} // namespace

CPTselect::CPTselect(ui::window *parent)
    : operation_dialog(pt_select_template(), "PTselect", parent) {}

std::vector<tarnis::field> CPTselect::fields() {
    return {tarnis::radio("m_type", m_type, {2007, 2008}, 0)};
}

bool CPTselect::on_init_dialog() {
    operation_dialog::on_init_dialog();
    // Taken after the base class has initialised, so a cancel goes back to whatever value m_type
    // held once that was done.
    loaded_type_ = m_type;
    return true;
}

void CPTselect::on_cancel() {
    // Put back before the base class closes the dialog, so that nothing it does on the way out
    // sees a choice the user gave up.
    m_type = loaded_type_;
    operation_dialog::on_cancel();
}
