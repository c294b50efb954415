#pragma once

// "Select": the selector type of the view's selection mouse modes and whether
// only visible nodes are taken; both kept in the settings under "Select". One
// object for the program's run: region selection reads its members.
#include "ui/dialog.h"

class dlgEditSelect : public ui::dialog {
  public:
    static constexpr int IDD = 166;
    static constexpr int IDC_POINTER = 1054; // shape 0, then line, rectangle, free-form
    static constexpr int IDC_FREE_FORM = 1057;
    static constexpr int IDC_SELECT_VISIBLE = 1058;

    dlgEditSelect();
    bool on_init_dialog() override;
    void on_ok() override;

    int selectVisible = 1;
    int shape = 0; // 0 pointer, 1 line, 2 rectangle, 3 free-form
};

dlgEditSelect &edit_select();
