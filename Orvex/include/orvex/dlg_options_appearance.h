#pragma once

// The program's one set of drawing options: colours, face modes and the colour
// palette of field values, kept in the settings section "Appearance". The
// drawing reads the members directly at every frame; the same object is the
// "Appearance" dialog that edits them.
#include "api/palette.h"
#include "ui/dialog.h"

#include <string>

// The options themselves, copyable (the dialog's window state is not).
struct appearance_settings {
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
        const char *key;
        RGBA appearance_settings::*colour;
        double RGBA::*component;
    };
    static const colour_key colour_keys[9];
};

class dlgOptionsAppearance : public ui::dialog, public appearance_settings {
  public:
    static constexpr int IDD = 171;
    static constexpr int IDC_FRONT_SOLID = 1064;
    static constexpr int IDC_FRONT_MESH = 1065;
    static constexpr int IDC_FRONT_BOTH = 1066;
    static constexpr int IDC_BACK_SOLID = 1067;
    static constexpr int IDC_BACK_MESH = 1068;
    static constexpr int IDC_MODEL_COLOR = 1070;
    static constexpr int IDC_BKGR_COLOR = 1071;
    static constexpr int IDC_NO_SHADE_FIELD = 1326;
    static constexpr int IDC_FIELD_FROM_FAMILY = 1354;

    // Every colour component 1.0, no palette file, the default palette, both
    // flags and both face modes 0.
    explicit dlgOptionsAppearance(ui::window *parent = nullptr);
    // Copies carry the options only: a new, unshown dialog over them.
    dlgOptionsAppearance(const dlgOptionsAppearance &other);
    dlgOptionsAppearance &operator=(const dlgOptionsAppearance &other);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The check boxes become the flags, every stored member is written.
    void on_ok() override;

    // The radio groups show the face modes; a mode out of range checks none.
    void check_face_modes();

  private:
    void map_controls();
};

// The built-in colours, then what the section "Appearance" holds, then the
// palette file's colours over the default palette.
void init_draw_options(appearance_settings &options);

// The program's options, made before the main window and kept for the run.
dlgOptionsAppearance &appearance_options();
