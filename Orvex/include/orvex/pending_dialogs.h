#pragma once

// The dialogs the view's commands open whose own windows come later: each
// holds the record the command presets and reads back, and runs modally so a
// script can answer it.
#include "api/field_master.h"
#include "api/palette.h"
#include "api/xyz_vec.h"
#include "ui/dialog.h"

#include <string>

// "Field Quick Filtering": the window and the value limits of the quick filter.
struct QuickFilterParams {
    int windowX = 3, windowY = 3;
    double minValue = 0, maxValue = 0;
    int darningPercent = 0;
    int passCount = 1;
    int method = 0; // 0 flat, 1 Gauss
};
class dlgEditQuickFilter : public ui::dialog, public QuickFilterParams {
  public:
    static constexpr int IDD = 239;
    dlgEditQuickFilter();
};
dlgEditQuickFilter &edit_quick_filter();


// The filters of a function (every block for block -1): false, with the
// reason shown, while they are not part of the program.
bool quick_filter(qor::FieldMaster<qor::xyzVec<double>> &master, int function,
                  const QuickFilterParams &p);

// The view's placement: "Viewport Options" and the pages of "Manual Viewing".
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_view_angle.h"
#include "orvex/dlg_viewing.h"
