#pragma once

// The files of the AVUS export: the grid, an optional solution to start from
// and an optional boundary-conditions file. The export checks them afterwards.
#include "api/edit_name.h"
#include "ui/dialog.h"

#include <string>

class dlgExportAvus : public ui::dialog {
  public:
    static constexpr int IDD = 1001;
    static constexpr int IDC_BC_FILE = 1018;
    static constexpr int IDC_BC_BROWSE = 1019;
    static constexpr int IDC_FIELD_FILE = 1020;
    static constexpr int IDC_FIELD_BROWSE = 1021;
    static constexpr int IDC_GRID_FILE = 1022;
    static constexpr int IDC_GRID_BROWSE = 1023;

    std::string grid_file, field_file, bc_file;

    dlgExportAvus();

    bool on_init_dialog() override;
    void on_ok() override;

  private:
    EditName grid_box_, field_box_, bc_box_;
};

// The file types of the browse buttons of both dialogs.
bool browse_grid_file(std::string &path);
bool browse_bc_file(std::string &path);
bool browse_pix_file(std::string &path);
