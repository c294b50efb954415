#pragma once

// The program's one set of drawing options: colours, face modes and the colour
// palette of field values, kept in the settings section "Appearance". The
// drawing reads the members directly at every frame.
#include "api/palette.h"

#include <string>

class dlgOptionsAppearance {
public:
    // Every colour component 1.0, no palette file, the default palette, both
    // flags and both face modes 0.
    dlgOptionsAppearance();

    RGBA background;
    RGBA model;
    RGBA mesh;
    int front = 0; // 0 Solid, 1 Mesh, 2 Both
    int back = 0;  // 0 Solid, 1 Mesh
    std::string palette_file;
    ::palette palette; // the global palette of field values
    int no_shade_field = 0;
    int field_from_family = 0; // never stored

    // One colour component and its settings key; the alphas are not stored.
    struct colour_key {
        const char* key;
        RGBA dlgOptionsAppearance::*colour;
        double RGBA::*component;
    };
    static const colour_key colour_keys[9];
};

// The built-in colours, then what the section "Appearance" holds, then the
// palette file's colours over the default palette.
void init_draw_options(dlgOptionsAppearance& options);

// The program's options, made before the main window and kept for the run.
dlgOptionsAppearance& appearance_options();

// The Appearance dialog over the options, modal: IDOK or IDCANCEL.
int show_appearance_dialog(dlgOptionsAppearance& options);
