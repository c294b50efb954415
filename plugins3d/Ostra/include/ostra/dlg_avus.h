#pragma once

// The options of the AVUS import: what the values are drawn on (a section
// plate, a mesh file, the solid walls or every boundary), the plate, and the
// files. Nothing is stored between commands.
#include "api/edit_name.h"
#include "ostra/section_sampling.h"
#include "ui/dialog.h"

#include <string>

class dlgAvus : public ui::dialog {
  public:
    static constexpr int IDD = 1000;
    static constexpr int IDC_SECTION_PLATE = 1011;
    static constexpr int IDC_MESH_FILE_MODE = 1012;
    static constexpr int IDC_WALLS_MODE = 1013;
    static constexpr int IDC_ALL_BOUNDS = 1014;
    static constexpr int IDC_USE_FIELD_FILE = 1015;
    static constexpr int IDC_MESH_FILE = 1016;
    static constexpr int IDC_MESH_BROWSE = 1017;
    static constexpr int IDC_BC_FILE = 1018;
    static constexpr int IDC_BC_BROWSE = 1019;
    static constexpr int IDC_FIELD_FILE = 1020;
    static constexpr int IDC_FIELD_BROWSE = 1021;
    static constexpr int IDC_SECTION_POSITION = 1022;
    static constexpr int IDC_SECTION_AXIS = 1023;
    static constexpr int IDC_FIRST_MAX = 1024;
    static constexpr int IDC_FIRST_MIN = 1025;
    static constexpr int IDC_SECOND_MAX = 1026;
    static constexpr int IDC_SECOND_MIN = 1027;
    static constexpr int IDC_RESOLUTION = 1028;

    int mode = 3;
    std::string section_axis = "X";
    double section_position = 0.0;
    double first_axis_max = 1.0, first_axis_min = -1.0;
    double second_axis_max = 1.0, second_axis_min = -1.0;
    int resolution = 50;
    std::string mesh_file, bc_file, field_file;
    int use_field_file = 0;

    dlgAvus();

    // The plate the section options describe.
    section_plate plate() const;

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;

  private:
    void apply_mode_rule();
    void apply_field_rule();
    EditName mesh_box_, bc_box_, field_box_;
};
