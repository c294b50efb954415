#pragma once

// The faces size of "Destruct Mesh", kept between runs under "DestructMesh" /
// "FacesSize". Only the radio clicks change it; OK stores it.
#include "ui/dialog.h"

class dlgEditDestruct : public ui::dialog {
  public:
    static constexpr int IDD = 2500;
    static constexpr int IDC_TRIANGLES = 1050;
    static constexpr int IDC_QUADRILATERALS = 1051;

    int faces_size = 3;

    explicit dlgEditDestruct(ui::window *parent = nullptr);

    void get_settings();
    void write_settings();

    bool on_init_dialog() override;
    void on_ok() override;
};
