/*
 * Edits how vectors are drawn on the model and applies changes to the view's document while the
 * dialog is still open. The handlers change a field and then meet in UpdateControls, which reads
 * the controls, picks the picture, enables what makes sense, writes the controls back and ends in
 * Apply. Apply copies the fields into the document's field_draw and has the view redrawn. OK
 * stores the direction flag and the colour in the settings, from where the next opening reads
 * them.
 */
#include "orvex/dlg_vectors_field.h"

#include "orvex/body_pictures.h"
#include "orvex/colour_choice.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

#include "api/number_text.h"
#include "api/settings.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

namespace {

// on_init_dialog reads and on_ok writes under this section. The key strings are spelled out in
// both places and have to match.
const char *const section = "Vectors";
constexpr int vector_group = 1214;
constexpr int picture_side = 96;

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using C = dlgVectorsField;
        const unsigned sorted = ui::style::drop_down | ui::style::sort;
        const unsigned beside = ui::style::beside;
        // The three pictures share one place left of the controls.
        auto picture = [](int id) {
            ui::control_template c = ui::picture(id);
            c.x = 8;
            c.y = 8;
            c.width = c.height = picture_side;
            return c;
        };
        return ui::dialog_template{
            C::IDD,
            "Vectors",
            "MS Sans Serif",
            8,
            {picture(C::IDC_PICTURE_ALONG_NORMALS), picture(C::IDC_PICTURE_ALONG_SURFACE),
             picture(C::IDC_PICTURE_PLAIN), ui::check_box(C::IDC_DRAW_VECTORS, "Draw Vectors"),
             ui::check_box(C::IDC_ALONG_NORMALS, "Along Normals", 0, beside),
             ui::group_box(vector_group, "Vector"),
             ui::combo_box(C::IDC_VX, "Vx", vector_group, sorted),
             ui::combo_box(C::IDC_VY, "Vy", vector_group, sorted),
             ui::combo_box(C::IDC_VZ, "Vz", vector_group, sorted), ui::edit(C::IDC_SCALE, "Scale"),
             ui::edit(C::IDC_SPACING, "   Spacing\n(% max size)"),
             ui::check_box(C::IDC_DRAW_ARROWS, "Draw Arrows"),
             ui::edit(C::IDC_ARROW_SIZE, "  Arrow Size\n(% max size)"),
             ui::button(C::IDC_COLOR, "Vectors Color..."), ui::ok_button(),
             ui::button(C::IDC_APPLY, "Apply", 0, ui::style::in_button_row | ui::style::hidden)}};
    }();
    return t;
}

} // namespace

dlgVectorsField::dlgVectorsField(OrvexView &v, master_type &m, ui::window *parent)
    : dialog(resource(), parent), view(v), master(m) {
    set_window_styles(window_styles() | ui::window_style::own_paint);
    for (int id : {IDC_DRAW_VECTORS, IDC_ALONG_NORMALS, IDC_DRAW_ARROWS})
        on(ui::event::clicked, id, [this] { UpdateControls(); });
    // Member pointers pair each combo box with its list and its name field, so one handler body
    // serves all three axes.
    const struct {
        int id;
        ComboBoxName dlgVectorsField::*list;
        std::string dlgVectorsField::*name;
    } combos[] = {{IDC_VX, &dlgVectorsField::x_list, &dlgVectorsField::VxFunction},
                  {IDC_VY, &dlgVectorsField::y_list, &dlgVectorsField::VyFunction},
                  {IDC_VZ, &dlgVectorsField::z_list, &dlgVectorsField::VzFunction}};
    for (const auto &c : combos)
        on(ui::event::kill_focus, c.id, [this, list = c.list, name = c.name] {
            this->*name = (this->*list).selected_text();
            UpdateControls();
        });
    on(ui::event::kill_focus, IDC_SCALE, [this] { left_edit(scale, 6); });
    on(ui::event::kill_focus, IDC_SPACING, [this] { left_edit(spacing, 4); });
    on(ui::event::kill_focus, IDC_ARROW_SIZE, [this] { left_edit(arrow_size, 4); });
    on(ui::event::clicked, IDC_APPLY, [this] { UpdateControls(); });
    on(ui::event::clicked, IDC_COLOR, [this] { OnVectorsColor(); });
}

void dlgVectorsField::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_DRAW_VECTORS, draw_vectors);
    dx.check(IDC_ALONG_NORMALS, along_normal);
    dx.check(IDC_DRAW_ARROWS, draw_arrows);
    dx.text(IDC_SCALE, scale);
    dx.text(IDC_ARROW_SIZE, arrow_size);
    // Last, so that a refused spacing still lets the other fields through.
    dx.text(IDC_SPACING, spacing);
    dx.min_max(spacing, 0.0, 100.0);
}

bool dlgVectorsField::on_init_dialog() {
    // Direction and colour are read from the settings at each opening, whereas the scale, spacing,
    // arrow size and function names start from what the object holds.
    along_normal = read_int_setting(section, "AlongLocalNormal", along_normal);
    colour.red = read_double_setting(section, "VectorsRed", colour.red);
    colour.green = read_double_setting(section, "VectorsGreen", colour.green);
    colour.blue = read_double_setting(section, "VectorsBlue", colour.blue);
    ComboBoxName *lists[3] = {&x_list, &y_list, &z_list};
    std::string *names[3] = {&VxFunction, &VyFunction, &VzFunction};
    const int ids[3] = {IDC_VX, IDC_VY, IDC_VZ};
    // The lists are emptied at each opening, or names from an earlier one would stay beside those
    // added below.
    for (int k = 0; k < 3; ++k) {
        lists[k]->attach(item(ids[k]));
        lists[k]->clear();
    }
    // Without a user function there is nothing to draw. The names and both draw flags are cleared,
    // and the Apply at the end of UpdateControls carries that into the document.
    if (master.user_field_count() < 1) {
        for (std::string *name : names)
            name->clear();
        draw_vectors = 0;
        draw_arrows = 0;
    } else {
        for (int k = 0; k < 3; ++k) {
            for (int f = 0; f < int(master.fields.size()); ++f)
                if (qor::is_user_function(master, f))
                    lists[k]->add(master.fields[size_t(f)]->name());
            lists[k]->fill();
            lists[k]->set_name(*names[k]);
            lists[k]->select_current();
        }
    }
    spacing = to_precision<double>(spacing, 4);
    arrow_size = to_precision<double>(arrow_size, 4);
    scale = to_precision<double>(scale, 6);
    // Cleared before UpdateControls leads to Apply, so merely opening the dialog leaves the
    // document's vector colour alone even though colour was just read from the settings.
    colour_changed = 0;
    // The fields must reach the controls before UpdateControls runs, since that starts by reading
    // the controls back.
    update_data(false);
    UpdateControls();
    return true;
}

void dlgVectorsField::UpdateControls() {
    update_data(true);
    const bool on = draw_vectors != 0;
    // The three conditions exclude one another, so exactly one picture is shown. They share one
    // place in the window, where two at once would overlap.
    show_item(IDC_PICTURE_ALONG_NORMALS, on && along_normal != 0);
    show_item(IDC_PICTURE_ALONG_SURFACE, on && along_normal == 0);
    show_item(IDC_PICTURE_PLAIN, !on);
    invalidate();
    for (int id : {IDC_VX, IDC_VY, IDC_VZ, IDC_SCALE, IDC_SPACING, IDC_ALONG_NORMALS,
                   IDC_DRAW_ARROWS, IDC_COLOR})
        enable_item(id, on);
    enable_item(IDC_ARROW_SIZE, on && draw_arrows != 0);
    // Along the normals only the Vx list stays usable. This has to follow the loop above, which
    // has just enabled all three lists. With drawing off, the loop has already disabled them.
    if (on && along_normal != 0) {
        enable_item(IDC_VY, false);
        enable_item(IDC_VZ, false);
    }
    update_data(false);
    Apply();
}

void dlgVectorsField::Apply() {
    // Without a document nothing is copied, but the view is still invalidated below.
    if (OrvexDoc *doc = view.GetDocument()) {
        fieldDraw &fd = doc->field_draw;
        // Empties the box and function range held by field_draw and sets its range_reset flag, so
        // the next rebuild measures them afresh.
        fd.reset_extents();
        fd.draw_vectors = draw_vectors != 0;
        fd.vx_function = VxFunction;
        fd.vy_function = VyFunction;
        fd.vz_function = VzFunction;
        fd.vector_scale = scale;
        fd.vector_spacing = spacing;
        fd.along_normals = along_normal != 0;
        fd.draw_arrows = draw_arrows != 0;
        fd.arrow_size = arrow_size;
        // The colour is copied only after a choice in this dialog, and the flag is used up by the
        // copy. Later changes of other fields therefore leave the document's colour as it is.
        if (colour_changed) {
            fd.vectors_colour = colour;
            colour_changed = 0;
        }
    }
    view.invalidate(true);
}

// value refers to one of the fields that do_data_exchange fills, so the first update_data brings
// in the typed number. The rounded number is written back before UpdateControls, which reads the
// control again and would otherwise undo the rounding.
void dlgVectorsField::left_edit(double &value, int digits) {
    update_data(true);
    value = to_precision<double>(value, digits);
    update_data(false);
    UpdateControls();
}

void dlgVectorsField::OnVectorsColor() {
    if (choose_colour(colour, this))
        colour_changed = 1;
    // Ends in Apply, which consumes the flag set above. After a cancelled choice the flag stays
    // clear and the document keeps its colour.
    UpdateControls();
}

void dlgVectorsField::on_ok() {
    update_data(true);
    // A combo box normally hands over its name when it loses the focus, which need not have
    // happened when OK comes from the keyboard, so the names are read here directly.
    VxFunction = x_list.selected_text();
    VyFunction = y_list.selected_text();
    VzFunction = z_list.selected_text();
    write_int_setting(section, "AlongLocalNormal", along_normal);
    write_double_setting(section, "VectorsRed", colour.red);
    write_double_setting(section, "VectorsGreen", colour.green);
    write_double_setting(section, "VectorsBlue", colour.blue);
    end_dialog(ui::IDOK);
}

void dlgVectorsField::on_paint(ui::dc &dc) {
    orvex::paint_body_pictures(*this, dc,
                               {{IDC_PICTURE_ALONG_NORMALS, orvex::body_picture::along_normals},
                                {IDC_PICTURE_ALONG_SURFACE, orvex::body_picture::along_surface},
                                {IDC_PICTURE_PLAIN, orvex::body_picture::plain}});
}
