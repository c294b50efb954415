// The chart's 3-D options as far as the view needs them: the command that
// shows them comes with its own window.
#include "orvex/dlg_options_chart.h"

#include "ui/dialog_template.h"

dlgOptionsChart::dlgOptionsChart()
    : dialog(ui::dialog_template{
          227, "Chart 3D Options", "MS Sans Serif", 8, {ui::ok_button(), ui::cancel_button()}}) {}

dlgOptionsChart &chart_options() {
    static dlgOptionsChart options;
    return options;
}
