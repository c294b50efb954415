/*
 * Runs the modal choice between 3 and 4 corners per face. The constructor loads the stored size,
 * on_init_dialog turns it into a checked button, a radio click writes faces_size at once, and
 * on_ok saves it before closing, so a cancelled run leaves the stored value as it was.
 */
#include "klaro/dlg_edit_destruct.h"

#include "api/settings.h"

namespace {

constexpr int IDC_FACES_GROUP = 1052;
const char *const section = "DestructMesh";

const ui::dialog_template &resource() {
    static const ui::dialog_template t{
        dlgEditDestruct::IDD,
        "Destruct Mesh",
        "MS Sans Serif",
        8,
        {ui::group_box(IDC_FACES_GROUP, "Faces Size"),
         ui::radio(dlgEditDestruct::IDC_TRIANGLES, "3 Vertexes", IDC_FACES_GROUP, ui::style::group),
         ui::radio(dlgEditDestruct::IDC_QUADRILATERALS, "4 Vertexes", IDC_FACES_GROUP),
         ui::ok_button(), ui::cancel_button()}};
    return t;
}

} // namespace

dlgEditDestruct::dlgEditDestruct(ui::window *parent) : dialog(resource(), parent) {
    get_settings();
    on(ui::event::clicked, IDC_TRIANGLES, [this] { faces_size = 3; });
    on(ui::event::clicked, IDC_QUADRILATERALS, [this] { faces_size = 4; });
}

void dlgEditDestruct::get_settings() {
    faces_size = read_int_setting(section, "FacesSize", 3);
}

void dlgEditDestruct::write_settings() {
    write_int_setting(section, "FacesSize", faces_size);
}

// A stored size other than 3 or 4 checks neither button.
bool dlgEditDestruct::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    // Without this test a stored 7 would check the 4-vertex button, since the choice below asks
    // only whether the size is 3.
    if (faces_size == 3 || faces_size == 4)
        check_radio_button(IDC_TRIANGLES, IDC_QUADRILATERALS,
                           faces_size == 3 ? IDC_TRIANGLES : IDC_QUADRILATERALS);
    return focus;
}

void dlgEditDestruct::on_ok() {
    // When update_data fails the dialog stays open and nothing is stored.
    if (!update_data())
        return;
    write_settings();
    end_dialog(ui::IDOK);
}
