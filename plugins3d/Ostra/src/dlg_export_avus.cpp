/*
 * Asks for the grid, field and boundary condition files of an AVUS export. Each path has an edit
 * box, a member and a browse function, which the constructor links through one table, and on_ok
 * copies the boxes to the members before closing. The browse functions for boundary condition and
 * field files also serve dlgAvus.
 */
#include "ostra/dlg_export_avus.h"

#include "api/file_dialogs.h"

namespace {

const ui::dialog_template &resource() {
    using D = dlgExportAvus;
    static const ui::dialog_template t{
        D::IDD,
        "Options",
        "MS Sans Serif",
        8,
        {ui::edit(D::IDC_GRID_FILE, "Grid file"), ui::button(D::IDC_GRID_BROWSE, "..."),
         ui::edit(D::IDC_FIELD_FILE, "Field file"), ui::button(D::IDC_FIELD_BROWSE, "..."),
         ui::edit(D::IDC_BC_FILE, "Boudary Conditions file"), ui::button(D::IDC_BC_BROWSE, "..."),
         ui::button(ui::IDOK, "Continue", 0, ui::style::default_button), ui::cancel_button()}};
    return t;
}

} // namespace

bool browse_grid_file(std::string &path) {
    return choose_file_of_types(true, {"Avus Grid"}, {"grd"}, path);
}

bool browse_bc_file(std::string &path) {
    // Labels and extensions pair up by position, so the two lists must stay equally long.
    return choose_file_of_types(true, {"Boundary Condition", "Boundary Condition"}, {"bc", "cbc"},
                                path);
}

bool browse_pix_file(std::string &path) {
    return choose_file_of_types(true, {"Avus Field"}, {"pix"}, path);
}

dlgExportAvus::dlgExportAvus() : dialog(resource(), nullptr) {
    grid_box_.attach(this, IDC_GRID_FILE);
    field_box_.attach(this, IDC_FIELD_FILE);
    bc_box_.attach(this, IDC_BC_FILE);
    const struct {
        EditName *box;
        std::string *member;
        bool (*browse)(std::string &);
        int browse_id;
    } boxes[] = {{&grid_box_, &grid_file, browse_grid_file, IDC_GRID_BROWSE},
                 {&field_box_, &field_file, browse_pix_file, IDC_FIELD_BROWSE},
                 {&bc_box_, &bc_file, browse_bc_file, IDC_BC_BROWSE}};
    for (const auto &b : boxes) {
        // b is copied into the handlers because the table is local to the constructor; its
        // pointers lead to members of the dialog, which remain.
        on(ui::event::kill_focus, b.box->id, [b] { *b.member = b.box->leave(false); });
        on(ui::event::clicked, b.browse_id, [b] {
            if (b.browse(*b.member))
                b.box->show(*b.member);
        });
    }
}

bool dlgExportAvus::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    grid_box_.show(grid_file);
    field_box_.show(field_file);
    bc_box_.show(bc_file);
    return focus;
}

void dlgExportAvus::on_ok() {
    // Read again here so that the result does not depend on a box having lost the focus first.
    grid_file = grid_box_.read();
    field_file = field_box_.read();
    bc_file = bc_box_.read();
    end_dialog(ui::IDOK);
}
