#pragma once

// The dialogs the view's commands open whose own windows come later: each
// holds the record the command presets and reads back, and runs modally so a
// script can answer it.
#include "api/field_master.h"
#include "api/palette.h"
#include "api/xyz_vec.h"
#include "ui/dialog.h"

#include <string>

// "Field Filtering": how far and how many neighbours smooth a node.
struct FilterParams {
    int maxNeighbours = 10;
    double radius = 0;
    double functionMax = 0, functionMin = 0;
    int method = 0; // 0 flat, 1 Gauss
    double cosAngle = 0;
    bool acrossBlocks = false;
};
class dlgEditFilter : public ui::dialog, public FilterParams {
  public:
    static constexpr int IDD = 167;
    static constexpr int IDC_VIEW_TEMPLATE = 1152; // also its result
    dlgEditFilter();

    double angleDeg = 90;
    int acrossBlocksCheck = 0;
};
dlgEditFilter &edit_filter();

// The filters of a function (every block for block -1): false, with the
// reason shown, while they are not part of the program.
bool filter_field(qor::FieldMaster<qor::xyzVec<double>> &master, int function,
                  const FilterParams &p, int block);

// The view's placement: "Viewport Options" and the pages of "Manual Viewing".
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_view_angle.h"
#include "orvex/dlg_viewing.h"

// "Families": the families of the document's field master.
class dlgFamily : public ui::dialog {
  public:
    static constexpr int IDD = 231;
    dlgFamily();

    OrvexView *view = nullptr; // the command target
    qor::FieldMaster<qor::xyzVec<double>> *master = nullptr;
};
dlgFamily &family_dialog();
