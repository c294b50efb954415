#pragma once

// "Field Quick Filtering": the window, the value range, the darning share, the
// passes and the method of the quick filter. One object for the program's run:
// its values stay between uses and are never stored; the view presets Min and
// Max from the shown range each time.
#include "orvex/quick_filter.h"
#include "ui/dialog.h"

class dlgEditQuickFilter : public ui::dialog, public QuickFilterParams {
  public:
    static constexpr int IDD = 239;
    static constexpr int IDC_DX = 1355;
    static constexpr int IDC_DY = 1356;
    static constexpr int IDC_MIN = 1357;
    static constexpr int IDC_MAX = 1358;
    static constexpr int IDC_DARNING = 1359;
    static constexpr int IDC_COUNT = 1360;
    static constexpr int IDC_FLAT = 1155;
    static constexpr int IDC_GAUSS = 1156;
    static constexpr int IDC_METHOD = 1361;

    dlgEditQuickFilter();
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
};

dlgEditQuickFilter &edit_quick_filter();
