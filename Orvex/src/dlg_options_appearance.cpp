#include "orvex/dlg_options_appearance.h"

#include "api/settings.h"

namespace {

const char* const section = "Appearance";

} // namespace

const dlgOptionsAppearance::colour_key dlgOptionsAppearance::colour_keys[9] = {
    {"BkgrRed", &dlgOptionsAppearance::background, &RGBA::red},
    {"BkgrGreen", &dlgOptionsAppearance::background, &RGBA::green},
    {"BkgrBlue", &dlgOptionsAppearance::background, &RGBA::blue},
    {"ModelRed", &dlgOptionsAppearance::model, &RGBA::red},
    {"ModelGreen", &dlgOptionsAppearance::model, &RGBA::green},
    {"ModelBlue", &dlgOptionsAppearance::model, &RGBA::blue},
    {"MeshRed", &dlgOptionsAppearance::mesh, &RGBA::red},
    {"MeshGreen", &dlgOptionsAppearance::mesh, &RGBA::green},
    {"MeshBlue", &dlgOptionsAppearance::mesh, &RGBA::blue},
};

dlgOptionsAppearance::dlgOptionsAppearance() = default;

void init_draw_options(dlgOptionsAppearance& o) {
    o.no_shade_field = 0;
    o.background = {0, 0.2, 0.45, 1};
    o.model = {0.95, 0.85, 0.45, 1};
    o.mesh = {0.35, 0.35, 0.35, 1};
    // An absent key keeps the member's value.
    o.front = read_int_setting(section, "Front", o.front);
    o.back = read_int_setting(section, "Back", o.back);
    o.palette_file = read_string_setting(section, "File", o.palette_file);
    for (const auto& k : dlgOptionsAppearance::colour_keys) {
        double& v = (o.*k.colour).*k.component;
        v = read_double_setting(section, k.key, v);
    }
    o.no_shade_field = read_int_setting(section, "FieldLight", o.no_shade_field);
    o.palette.reset();
    o.palette.load_lut(o.palette_file);
}

dlgOptionsAppearance& appearance_options() {
    static dlgOptionsAppearance options;
    return options;
}
