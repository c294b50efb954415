// The chart's 3-D options, the Appearance dialog and the pick records as far
// as the view needs them: the commands that show them come with their own
// windows.
#include "orvex/dlg_options_appearance.h"
#include "orvex/dlg_options_chart.h"
#include "orvex/pick_records.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

dlgOptionsChart::dlgOptionsChart()
    : dialog(ui::dialog_template{
          227, "Chart 3D Options", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgOptionsChart &chart_options() {
    static dlgOptionsChart options;
    return options;
}

// Until the dialog comes: accepted with the options as they are.
int show_appearance_dialog(dlgOptionsAppearance &) { return ui::IDOK; }

edit_point_record &edit_point_pick() {
    static edit_point_record pick;
    return pick;
}

std::vector<std::pair<int, int>> &filter_neighbours() {
    static std::vector<std::pair<int, int>> pairs;
    return pairs;
}
