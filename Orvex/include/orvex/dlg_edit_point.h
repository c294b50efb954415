#pragma once

// "Point": the coordinates and the current function's value of the node picked
// in the view's point mode, for reading and editing. One object for the
// program's run; the view keeps the point-mode flag itself.
#include "ui/dialog.h"

class dlgEditPoint : public ui::dialog {
  public:
    static constexpr int IDD = 164;
    static constexpr int IDC_X = 1025;
    static constexpr int IDC_Y = 1026;
    static constexpr int IDC_Z = 1027;
    static constexpr int IDC_F = 1028;
    // "View": ends the dialog with this code, nothing exchanged.
    static constexpr int IDC_VIEW = 1052;

    dlgEditPoint();
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;

    double x = 0.0, y = 0.0, z = 0.0;
    double functionValue = 0.0;
    // The node last picked in the view; -1 until the first pick.
    int pickedBlock = -1;
    int pickedNode = -1;
    // 1 when a current function exists: only then is "F" enabled.
    int hasFunction = 1;
};

dlgEditPoint &edit_point();
