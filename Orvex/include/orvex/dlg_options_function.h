#pragma once

// "Field Variable": the function that colours the surface, or none.
#include "api/combo_box_name.h"
#include "api/field_master.h"
#include "api/xyz_vec.h"
#include "ui/dialog.h"

#include <string>

class dlgOptionsFunction : public ui::dialog {
  public:
    static constexpr int IDD = 168;
    static constexpr int IDC_FUNCTION = 1061;
    static constexpr int IDC_SURFACE = 1062;
    static constexpr int IDC_FIELD = 1063;
    static constexpr int IDC_PICTURE_FIELD = 1226;
    static constexpr int IDC_PICTURE_SURFACE = 1229;
    using master_type = qor::FieldMaster<qor::xyzVec<double>>;

    // The mode starts as "Field" for a name, else "Surface".
    dlgOptionsFunction(master_type &master, const std::string &name, ui::window *parent = nullptr);
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The chosen name: empty for the surface alone.
    void on_ok() override;
    // The shown picture drawn in its frame.
    void on_paint(ui::dc &dc) override;

    // The radio buttons, the combo and the pictures follow the mode.
    void UpdateControls();

    master_type &master;
    ComboBoxName function_list;
    int mode = 0; // 0 the surface alone, 1 a function
    std::string function_name;
};
