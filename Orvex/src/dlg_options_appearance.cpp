/*
 * Lets the user choose how surfaces are drawn and keeps the choices in the settings.
 * init_draw_options fills an appearance_settings with defaults and stored values; the dialog edits
 * the settings it inherits, and on_ok writes them back under the same keys. Face modes and colours
 * go straight into the members, while the check boxes travel through do_data_exchange.
 * appearance_options hands out one shared dialog object, so its values outlive a single showing.
 */
#include "orvex/dlg_options_appearance.h"

#include "orvex/colour_choice.h"

#include "api/settings.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

namespace {

const char *const section = "Appearance";
constexpr int front_group = 1072, back_group = 1073;

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using C = dlgOptionsAppearance;
        using ui::radio;
        const unsigned first = ui::style::group;
        return ui::dialog_template{
            C::IDD,
            "Appearance",
            "MS Sans Serif",
            8,
            {ui::group_box(front_group, "Front Surface"),
             radio(C::IDC_FRONT_SOLID, "Solid", front_group, first),
             radio(C::IDC_FRONT_MESH, "Mesh", front_group),
             radio(C::IDC_FRONT_BOTH, "Both", front_group),
             ui::group_box(back_group, "Back Surface"),
             radio(C::IDC_BACK_SOLID, "Solid", back_group, first),
             radio(C::IDC_BACK_MESH, "Mesh", back_group),
             ui::button(C::IDC_MODEL_COLOR, "Model Color..."),
             ui::button(C::IDC_BKGR_COLOR, "Bkgr Color..."),
             ui::check_box(C::IDC_NO_SHADE_FIELD, "No Shade Field"),
             // Nothing else sets the family flag, so it stays 0.
             ui::check_box(C::IDC_FIELD_FROM_FAMILY, "Field from Family", 0, ui::style::hidden),
             ui::ok_button(), ui::cancel_button()}};
    }();
    return t;
}

} // namespace

// on_ok and init_draw_options both walk this table, so a key added here is saved and loaded alike.
// Alpha has no key and keeps the 1 given in init_draw_options.
const appearance_settings::colour_key appearance_settings::colour_keys[9] = {
    {"BkgrRed", &appearance_settings::background, &RGBA::red},
    {"BkgrGreen", &appearance_settings::background, &RGBA::green},
    {"BkgrBlue", &appearance_settings::background, &RGBA::blue},
    {"ModelRed", &appearance_settings::model, &RGBA::red},
    {"ModelGreen", &appearance_settings::model, &RGBA::green},
    {"ModelBlue", &appearance_settings::model, &RGBA::blue},
    {"MeshRed", &appearance_settings::mesh, &RGBA::red},
    {"MeshGreen", &appearance_settings::mesh, &RGBA::green},
    {"MeshBlue", &appearance_settings::mesh, &RGBA::blue},
};

dlgOptionsAppearance::dlgOptionsAppearance(ui::window *parent) : dialog(resource(), parent) {
    map_controls();
}

// The handlers capture this, so the copy must map its own instead of sharing those of other. It
// gets no parent window.
dlgOptionsAppearance::dlgOptionsAppearance(const dlgOptionsAppearance &other)
    : dialog(resource(), nullptr), appearance_settings(other) {
    map_controls();
}

// Only the settings are assigned; the window and its handlers stay bound to this object.
dlgOptionsAppearance &dlgOptionsAppearance::operator=(const dlgOptionsAppearance &other) {
    appearance_settings::operator=(other);
    return *this;
}

void dlgOptionsAppearance::map_controls() {
    // Face modes and colours change at once, also when the dialog is cancelled.
    const int fronts[] = {IDC_FRONT_SOLID, IDC_FRONT_MESH, IDC_FRONT_BOTH};
    // The loop index is the stored face mode: 0 solid, 1 mesh and, for the front only, 2 both.
    // check_face_modes counts on the same order of ids.
    for (int k = 0; k < 3; ++k)
        on(ui::event::clicked, fronts[k], [this, k] {
            front = k;
            check_face_modes();
        });
    const int backs[] = {IDC_BACK_SOLID, IDC_BACK_MESH};
    for (int k = 0; k < 2; ++k)
        on(ui::event::clicked, backs[k], [this, k] {
            back = k;
            check_face_modes();
        });
    on(ui::event::clicked, IDC_MODEL_COLOR, [this] { choose_colour(model, this); });
    on(ui::event::clicked, IDC_BKGR_COLOR, [this] { choose_colour(background, this); });
}

void dlgOptionsAppearance::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_NO_SHADE_FIELD, no_shade_field);
    dx.check(IDC_FIELD_FROM_FAMILY, field_from_family);
}

bool dlgOptionsAppearance::on_init_dialog() {
    update_data(false);
    // The radio buttons have no part in do_data_exchange, so update_data(false) leaves them
    // unmarked.
    check_face_modes();
    return true;
}

// A stored value outside the range, such as front = 5, matches no k and leaves its row without a
// mark.
void dlgOptionsAppearance::check_face_modes() {
    const int fronts[] = {IDC_FRONT_SOLID, IDC_FRONT_MESH, IDC_FRONT_BOTH};
    for (int k = 0; k < 3; ++k)
        check_dlg_button(fronts[k], front == k ? 1 : 0);
    const int backs[] = {IDC_BACK_SOLID, IDC_BACK_MESH};
    for (int k = 0; k < 2; ++k)
        check_dlg_button(backs[k], back == k ? 1 : 0);
}

void dlgOptionsAppearance::on_ok() {
    // A failed exchange keeps the dialog open and writes nothing.
    if (!update_data(true))
        return;
    write_int_setting(section, "Front", front);
    write_int_setting(section, "Back", back);
    write_string_setting(section, "File", palette_file);
    for (const auto &k : colour_keys)
        write_double_setting(section, k.key, (this->*k.colour).*k.component);
    // The key holds no_shade_field itself, without inversion, and init_draw_options reads it the
    // same way.
    write_int_setting(section, "FieldLight", no_shade_field);
    end_dialog(ui::IDOK);
}

// front, back and palette_file get no default here, so the caller must bring them in with usable
// values.
void init_draw_options(appearance_settings &o) {
    o.no_shade_field = 0;
    o.background = {0, 0.2, 0.45, 1};
    o.model = {0.95, 0.85, 0.45, 1};
    o.mesh = {0.35, 0.35, 0.35, 1};
    // An absent key keeps the member's value.
    o.front = read_int_setting(section, "Front", o.front);
    o.back = read_int_setting(section, "Back", o.back);
    o.palette_file = read_string_setting(section, "File", o.palette_file);
    for (const auto &k : appearance_settings::colour_keys) {
        double &v = (o.*k.colour).*k.component;
        v = read_double_setting(section, k.key, v);
    }
    o.no_shade_field = read_int_setting(section, "FieldLight", o.no_shade_field);
    // This has to follow the reading of palette_file, which names the table to load.
    o.palette.reset();
    o.palette.load_lut(o.palette_file);
}

dlgOptionsAppearance &appearance_options() {
    static dlgOptionsAppearance options;
    return options;
}
