#pragma once

// The chart's 3-D options: they live in the view and are written there in place.
#include "ui/dialog.h"

class OrvexView;

class dlgOptionsChart : public ui::dialog {
public:
    dlgOptionsChart();

    OrvexView* view = nullptr;
};

// The program's one options dialog of the chart, the view its owner.
dlgOptionsChart& chart_options();
