#pragma once

// The chart window: a modeless window drawing the values along the chart tool's
// line as a line chart of its own (axes with labelled ticks, a title, up to 128
// series). Hiding destroys the window but keeps its place, title, ranges and
// data; showing makes it again where it was.
#include "pictra/chart_window.h"

#include "ui/dc.h"
#include "ui/dialog.h"

#include <climits>
#include <string>
#include <vector>

class dlgChart : public ui::dialog, public chart_window {
public:
    static constexpr int IDD = 205;
    static constexpr int IDR_MENU = 202; // popup 0: "&Save Chart As...", "E&xit Chart"
    static constexpr int max_series = 128;
    static constexpr int max_ticks = 500;
    static constexpr int max_labels = 50;
    // The y of a point that has none (a value that is not finite): never inside the
    // plot, so the line breaks there.
    static constexpr int no_point = INT_MIN;

    dlgChart();
    ~dlgChart() override;

    // Makes the window when it does not exist (the owner receives its commands)
    // and shows it; false when it could not be made.
    bool Show(ui::window* owner);
    // Remembers the window's place, then hides and destroys it.
    void Hide() override;
    bool HasData() const override { return point_count > 0; }

    // title = function name + "  ( " + axis name + " )".
    void SetTitle(const std::string& axis, const std::string& function);
    // Data x = column or row, physical x = x_scale * data x + x_offset (labels only).
    void SetRanges(double x_min, double x_max, double y_min, double y_max, double x_offset,
                   double x_scale);
    // Series one after another in x and y, counts[i] points each; the points are
    // mapped to window pixels and the ticks made anew.
    void SetData(const double* x, const double* y, const int* counts, int series);
    void SetSeries(const double* x, const double* y, int count);

    bool on_init_dialog() override;
    void on_paint(ui::dc& dc) override;
    // Popup 0 of menu 202 for the main window.
    void on_context_menu(ui::window* w, ui::point pt) override;
    // The close box ends the chart tool: "E&xit Chart" to the owner.
    void on_close() override;

    struct tick_label {
        int position;
        std::string text;
    };

    ui::window* owner_window = nullptr;
    std::string title, axis_name, function_name;
    // Screen place of the window, kept from the last hiding.
    ui::point position;
    bool placed = false;
    ui::size client{280, 250};
    ui::rect panel, plot;
    int tick_length = 5;
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
    double x_offset = 0.0, x_scale = 1.0;
    std::vector<int> series_counts;
    // Window pixels of the points of all series; they grow and never shrink.
    std::vector<int> point_x, point_y;
    int point_count = 0;
    std::vector<int> x_ticks, y_ticks;
    std::vector<tick_label> x_labels, y_labels;
    ui::font font{ui::log_font{"Arial", 12, 400, false}};

private:
    void make_ticks();
    void lay_out();
    void draw_axes(ui::dc& dc);
    void label(ui::dc& dc, ui::point at, unsigned alignment, const std::string& text);
};

// The pens of the series by index; series 12 and above take the first.
ui::colorref chart_pen_color(int series);
