#pragma once

// The chart of a function along a line on the surface: one modeless window for
// the program, owned by the view.
#include "api/polyline.h"

#include <string>
#include <vector>

namespace ui {
class dialog;
class window;
} // namespace ui

class dlgFieldChart {
public:
    // Makes the window once, with the owner, and shows it.
    void Show(ui::window* owner);
    // When shown: remembers the place, hides and destroys the window.
    void Hide();
    bool IsShown() const { return shown_; }
    // A new value range for the axes when it differs from the present one.
    void SetValueRange(double minimum, double maximum);
    // The section polylines along the abscissa axis (0 to 2) and the function.
    void SetData(const std::vector<qor::FieldPolyline>& polylines, int axis,
                 const std::string& function_name);

    // The chart's 3-D options, reached from its window.
    ui::dialog* optionsDialog = nullptr;

private:
    bool shown_ = false;
};

dlgFieldChart& field_chart();
