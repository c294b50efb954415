#pragma once

// "Vectors": the vector settings of the document's drawing, applied to it at
// every change; the along-normal choice and the colour are kept in the
// settings.
#include "api/combo_box_name.h"
#include "api/field_master.h"
#include "api/palette.h"
#include "api/xyz_vec.h"
#include "ui/dialog.h"

#include <string>

class OrvexView;

class dlgVectorsField : public ui::dialog {
  public:
    static constexpr int IDD = 206;
    static constexpr int IDC_PICTURE_ALONG_SURFACE = 1207;
    static constexpr int IDC_DRAW_VECTORS = 1208;
    static constexpr int IDC_ALONG_NORMALS = 1209;
    static constexpr int IDC_VX = 1211;
    static constexpr int IDC_VY = 1212;
    static constexpr int IDC_VZ = 1213;
    static constexpr int IDC_SCALE = 1217;
    static constexpr int IDC_DRAW_ARROWS = 1219;
    static constexpr int IDC_COLOR = 1220;
    static constexpr int IDC_ARROW_SIZE = 1221;
    static constexpr int IDC_PICTURE_PLAIN = 1224;
    static constexpr int IDC_SPACING = 1230;
    static constexpr int IDC_PICTURE_ALONG_NORMALS = 1233;
    static constexpr int IDC_APPLY = 1325;
    using master_type = qor::FieldMaster<qor::xyzVec<double>>;

    // White, no names, every flag off, scale 1, arrow size 3, spacing 0.
    dlgVectorsField(OrvexView &view, master_type &master, ui::window *parent = nullptr);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The names from the combos; the along-normal choice and the colour stored.
    void on_ok() override;
    // The shown picture drawn in its frame.
    void on_paint(ui::dc &dc) override;

    // The pictures and the enabled controls follow the flags; then applied.
    void UpdateControls();
    // The settings into the drawing (its extents to be found anew), repainted.
    void Apply();
    void OnVectorsColor();

    ComboBoxName x_list, y_list, z_list;
    int along_normal = 0;
    int draw_vectors = 0;
    int draw_arrows = 0;
    double scale = 1.0;
    double arrow_size = 3.0; // percent of the drawing's largest size
    double spacing = 0;      // the same, 0 to 100
    RGBA colour{1, 1, 1, 1};
    int colour_changed = 0;
    OrvexView &view;
    master_type &master;
    std::string VxFunction, VyFunction, VzFunction;

  private:
    void left_edit(double &value, int digits);
};
