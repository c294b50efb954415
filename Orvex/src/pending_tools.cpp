// The chart window and its 3-D options as far as the view needs them: the
// commands that show them come with their own windows.
#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/pick_records.h"
#include "orvex/dlg_options_chart.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

void dlgFieldChart::Show(ui::window*) { shown_ = true; }

void dlgFieldChart::Hide() { shown_ = false; }

void dlgFieldChart::SetValueRange(double, double) {}

void dlgFieldChart::SetData(const std::vector<qor::FieldPolyline>&, int, const std::string&) {}

dlgFieldChart& field_chart() {
    static dlgFieldChart chart;
    return chart;
}

dlgOptionsChart::dlgOptionsChart()
    : dialog(ui::dialog_template{227, "Chart 3D Options", "MS Sans Serif", 8,
                                 {ui::ok_button(), ui::cancel_button()}}) {}

dlgOptionsChart& chart_options() {
    static dlgOptionsChart options;
    return options;
}

// Until the dialog comes: accepted with the options as they are.
int show_appearance_dialog(dlgOptionsAppearance&) { return ui::IDOK; }

edit_point_record& edit_point_pick() {
    static edit_point_record pick;
    return pick;
}

std::vector<std::pair<int, int>>& filter_neighbours() {
    static std::vector<std::pair<int, int>> pairs;
    return pairs;
}
