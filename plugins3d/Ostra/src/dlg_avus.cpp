/*
 * Runs the options dialog that chooses where a field is drawn (a section plate, a mesh file, the
 * solid walls of a boundary condition file, or all bounds) and, if wanted, a field file. The
 * constructor ties controls to handlers, on_init_dialog fills the controls from the members, and
 * do_data_exchange moves values in both directions. The two apply functions enable only the
 * controls that suit the current choice. After on_ok the members hold the result, with plate()
 * bundling the section values.
 */
#include "ostra/dlg_avus.h"

#include "api/file_dialogs.h"
#include "ostra/dlg_export_avus.h"
#include "ui/data_exchange.h"

namespace {

constexpr int IDC_MESH_GROUP = 1030;
constexpr int IDC_SECTION_GROUP = 1031;
constexpr int IDC_FIELD_GROUP = 1032;

const ui::dialog_template &resource() {
    using D = dlgAvus;
    // Built on the first call and kept for the life of the program, so the reference handed to the
    // base class stays valid.
    static const ui::dialog_template t{
        D::IDD,
        "Options",
        "MS Sans Serif",
        8,
        {ui::group_box(IDC_MESH_GROUP, "Mesh"),
         ui::radio(D::IDC_SECTION_PLATE, "Use Section plate for drawing field at mesh",
                   IDC_MESH_GROUP, ui::style::group),
         ui::group_box(IDC_SECTION_GROUP, ""),
         ui::combo_box(D::IDC_SECTION_AXIS, "section:", IDC_SECTION_GROUP,
                       ui::style::drop_down | ui::style::sort),
         ui::edit(D::IDC_SECTION_POSITION, "section position:", IDC_SECTION_GROUP),
         ui::edit(D::IDC_FIRST_MAX, "first axis maximum", IDC_SECTION_GROUP),
         ui::edit(D::IDC_FIRST_MIN, "minimum", IDC_SECTION_GROUP),
         ui::edit(D::IDC_SECOND_MAX, "second axis maximum", IDC_SECTION_GROUP),
         ui::edit(D::IDC_SECOND_MIN, "minimum", IDC_SECTION_GROUP),
         ui::edit(D::IDC_RESOLUTION, "resolution N x N :    N = ", IDC_SECTION_GROUP),
         ui::radio(D::IDC_MESH_FILE_MODE, "Use Mesh file for drawing field at mesh",
                   IDC_MESH_GROUP),
         ui::edit(D::IDC_MESH_FILE, "", IDC_MESH_GROUP),
         ui::button(D::IDC_MESH_BROWSE, "...", IDC_MESH_GROUP),
         ui::radio(D::IDC_WALLS_MODE,
                   "Use Boudary Conditions file for drawing field at 'Solid Walls'",
                   IDC_MESH_GROUP),
         ui::edit(D::IDC_BC_FILE, "", IDC_MESH_GROUP),
         ui::button(D::IDC_BC_BROWSE, "...", IDC_MESH_GROUP),
         ui::radio(D::IDC_ALL_BOUNDS, "Draw field at all bounds", IDC_MESH_GROUP),
         ui::group_box(IDC_FIELD_GROUP, "Field"),
         ui::check_box(D::IDC_USE_FIELD_FILE, "Use Field file", IDC_FIELD_GROUP),
         ui::edit(D::IDC_FIELD_FILE, "", IDC_FIELD_GROUP),
         ui::button(D::IDC_FIELD_BROWSE, "...", IDC_FIELD_GROUP),
         ui::button(ui::IDOK, "Continue", 0, ui::style::default_button),
         ui::cancel_button()}};
    return t;
}

// Switched on and off together; a new section control must be listed here to follow the mode.
const int section_controls[] = {dlgAvus::IDC_SECTION_POSITION, dlgAvus::IDC_SECTION_AXIS,
                                dlgAvus::IDC_FIRST_MAX,        dlgAvus::IDC_FIRST_MIN,
                                dlgAvus::IDC_SECOND_MAX,       dlgAvus::IDC_SECOND_MIN,
                                dlgAvus::IDC_RESOLUTION};

} // namespace

dlgAvus::dlgAvus() : dialog(resource(), nullptr) {
    mesh_box_.attach(this, IDC_MESH_FILE);
    bc_box_.attach(this, IDC_BC_FILE);
    field_box_.attach(this, IDC_FIELD_FILE);
    // The place in this array is the value stored in mode: 0 plate, 1 mesh file, 2 walls, 3 all
    // bounds. on_init_dialog repeats the array and apply_mode_rule tests the numbers, so all three
    // must change together.
    const int modes[] = {IDC_SECTION_PLATE, IDC_MESH_FILE_MODE, IDC_WALLS_MODE, IDC_ALL_BOUNDS};
    // m is captured by value because the handler runs long after the loop has ended.
    for (int m = 0; m < 4; ++m)
        on(ui::event::clicked, modes[m], [this, m] {
            mode = m;
            apply_mode_rule();
        });
    on(ui::event::clicked, IDC_USE_FIELD_FILE, [this] { apply_field_rule(); });
    on(ui::event::kill_focus, IDC_MESH_FILE, [this] { mesh_file = mesh_box_.leave(true); });
    on(ui::event::kill_focus, IDC_BC_FILE, [this] { bc_file = bc_box_.leave(true); });
    on(ui::event::kill_focus, IDC_FIELD_FILE, [this] { field_file = field_box_.leave(true); });
    on(ui::event::clicked, IDC_MESH_BROWSE, [this] {
        std::vector<std::string> paths;
        // The chooser can return several paths, but only the first is used. When it returns false
        // or an empty list, the earlier path stays.
        if (choose_field_files(2, paths, "", false) && !paths.empty()) {
            mesh_file = paths.front();
            mesh_box_.show(mesh_file);
        }
    });
    on(ui::event::clicked, IDC_BC_BROWSE, [this] {
        if (browse_bc_file(bc_file))
            bc_box_.show(bc_file);
    });
    on(ui::event::clicked, IDC_FIELD_BROWSE, [this] {
        if (browse_pix_file(field_file))
            field_box_.show(field_file);
    });
}

section_plate dlgAvus::plate() const {
    // Takes the members as they are; text still in the controls counts only after an exchange has
    // read it.
    section_plate p;
    p.axis = section_axis;
    p.position = section_position;
    p.first_max = first_axis_max;
    p.first_min = first_axis_min;
    p.second_max = second_axis_max;
    p.second_min = second_axis_min;
    p.resolution = resolution;
    return p;
}

void dlgAvus::do_data_exchange(ui::data_exchange &dx) {
    // mode is not exchanged here; the click handlers alone keep it up to date.
    dx.cb_string(IDC_SECTION_AXIS, section_axis);
    dx.text(IDC_SECTION_POSITION, section_position);
    // Each range check comes straight after the transfer of its field, since it tests the member
    // just transferred.
    dx.min_max(section_position, -1000000.0, 1000000.0);
    dx.text(IDC_FIRST_MAX, first_axis_max);
    dx.min_max(first_axis_max, -1000000.0, 1000000.0);
    dx.text(IDC_FIRST_MIN, first_axis_min);
    dx.min_max(first_axis_min, -1000000.0, 1000000.0);
    dx.text(IDC_SECOND_MAX, second_axis_max);
    dx.min_max(second_axis_max, -1000000.0, 1000000.0);
    dx.text(IDC_SECOND_MIN, second_axis_min);
    dx.min_max(second_axis_min, -1000000.0, 1000000.0);
    dx.text(IDC_RESOLUTION, resolution);
    dx.min_max(resolution, 2, 1000);
    dx.text(IDC_MESH_FILE, mesh_file);
    dx.text(IDC_BC_FILE, bc_file);
    dx.check(IDC_USE_FIELD_FILE, use_field_file);
    dx.text(IDC_FIELD_FILE, field_file);
}

bool dlgAvus::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    if (ui::control *axis = item(IDC_SECTION_AXIS)) {
        // The axis names must be in the list before anything can be selected, both here and in the
        // exchange further down.
        for (const char *a : {"X", "Y", "Z"})
            axis->add_string(a);
        axis->select_string(-1, section_axis);
    }
    const int modes[] = {IDC_SECTION_PLATE, IDC_MESH_FILE_MODE, IDC_WALLS_MODE, IDC_ALL_BOUNDS};
    // A mode outside 0 to 3 checks no button, and apply_mode_rule then leaves all the controls it
    // governs disabled.
    if (mode >= 0 && mode < 4)
        check_radio_button(IDC_SECTION_PLATE, IDC_ALL_BOUNDS, modes[mode]);
    apply_mode_rule();
    // Must come before apply_field_rule, which begins by reading the controls back; with the
    // controls still unfilled, that would overwrite the members.
    update_data(false);
    apply_field_rule();
    return focus;
}

void dlgAvus::apply_mode_rule() {
    // In mode 3 everything governed here is off, as drawing at all bounds needs no further input.
    // The field file controls do not depend on the mode.
    for (int id : section_controls)
        enable_item(id, mode == 0);
    enable_item(IDC_MESH_FILE, mode == 1);
    enable_item(IDC_MESH_BROWSE, mode == 1);
    enable_item(IDC_BC_FILE, mode == 2);
    enable_item(IDC_BC_BROWSE, mode == 2);
}

void dlgAvus::apply_field_rule() {
    // Reads every exchanged control, not only the check box, so the other members are refreshed
    // too.
    update_data(true);
    enable_item(IDC_FIELD_FILE, use_field_file != 0);
    enable_item(IDC_FIELD_BROWSE, use_field_file != 0);
}

void dlgAvus::on_ok() {
    // When the exchange refuses an entry the dialog stays open, so that the user can correct it.
    if (!update_data())
        return;
    end_dialog(ui::IDOK);
}
