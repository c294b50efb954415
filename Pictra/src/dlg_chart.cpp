/*
 * Shows one or more series as line charts in a dialog window, with ticks and labels on both axes.
 * SetData turns values into window pixels and rebuilds the ticks, and painting works from those
 * stored results. SetRanges therefore has to come before SetData, since a new range alone moves
 * nothing already stored. The plot rectangle from lay_out is shared by conversion, ticks and
 * painting. Hide destroys the window but keeps its position for the next Show.
 */
#include "pictra/dlg_chart.h"
#include "pictra/resources.h"
#include "pictra/tick_walk.h"
#include "pictra/view_geometry.h"

#include "orvex/chart_text.h"

#include "api/number_text.h"
#include "ui/framework.h"
#include "ui/menu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

const ui::dialog_template& resource() {
    static const ui::dialog_template t{dlgChart::IDD, "Chart", "MS Sans Serif", 8, {}};
    return t;
}

std::unique_ptr<ui::menu> load_chart_menu() {
    auto chart = std::make_unique<ui::menu>();
    chart->add("&Save Chart As...", pictra::ID_CHART_SAVE_AS)
        .add("E&xit Chart", pictra::ID_CHART_EXIT);
    auto m = std::make_unique<ui::menu>();
    m->popup("Chart", std::move(chart));
    return m;
}

// A window pixel of a value on an axis from lo (at `from`) to hi (at `to`); 0 for
// an empty range.
double to_window(double v, double lo, double hi, int from, int to) {
    if (hi - lo == 0.0)
        return 0.0;
    // For x, 2 on 0 to 10 between pixels 50 and 250 gives 90. For y the callers pass the bottom as
    // `from`, so larger values lie higher.
    return double(to - from) * (v - lo) / (hi - lo) + from;
}

} // namespace

ui::colorref chart_pen_color(int series) {
    static const ui::colorref pens[12] = {
        ui::rgb(0, 0, 0),       ui::rgb(255, 0, 0),     ui::rgb(0, 255, 0),
        ui::rgb(0, 0, 255),     ui::rgb(255, 255, 0),   ui::rgb(255, 0, 255),
        ui::rgb(0, 255, 255),   ui::rgb(255, 170, 0),   ui::rgb(170, 0, 0),
        ui::rgb(0, 170, 0),     ui::rgb(0, 0, 170),     ui::rgb(170, 170, 170)};
    // Series numbers outside 0 to 11 are not wrapped; they take the first pen, black.
    return pens[series >= 0 && series < 12 ? series : 0];
}

dlgChart::dlgChart() : dialog(resource(), nullptr) {
    set_window_styles(ui::window_style::own_paint | ui::window_style::topmost);
    // Needed before any window exists, because SetData may run before Show and maps into the plot
    // rectangle.
    lay_out();
}

dlgChart::~dlgChart() {
    destroy_window();
}

void dlgChart::lay_out() {
    panel = {0, 0, client.cx, client.cy};
    // Leaves a 5 pixel border, plus 45 at the left for y labels and 15 above and below for the
    // title and x labels. A 400 by 300 client gives 50, 20, 395, 280.
    plot = {panel.left + 5 + 45, panel.top + 5 + 15, panel.right - 5, panel.bottom - 5 - 15};
}

// The owner is recorded only when a window is created; while one exists, a different owner passed
// here is ignored.
bool dlgChart::Show(ui::window* owner) {
    if (!created()) {
        owner_window = owner;
        if (!create(owner))
            return false;
    }
    show_window(true);
    return true;
}

void dlgChart::Hide() {
    if (!created())
        return;
    // Read before the window is destroyed; `placed` then makes on_init_dialog reuse it.
    position = {window_rect().left, window_rect().top};
    placed = true;
    show_window(false);
    destroy_window();
}

void dlgChart::SetTitle(const std::string& axis, const std::string& function) {
    if (axis == axis_name && function == function_name)
        return;
    axis_name = axis;
    function_name = function;
    title = function_name + "  ( " + axis_name + " )";
}

// Offset and scale affect only the ticks and labels; points are mapped by x_min and x_max alone.
// x_scale must not be zero, because make_ticks divides by it.
void dlgChart::SetRanges(double x_min_, double x_max_, double y_min_, double y_max_,
                         double x_offset_, double x_scale_) {
    if (x_min_ != x_min || x_max_ != x_max || x_offset_ != x_offset || x_scale_ != x_scale) {
        x_min = x_min_;
        x_max = x_max_;
        x_offset = x_offset_;
        x_scale = x_scale_;
    }
    if (y_min_ != y_min || y_max_ != y_max) {
        y_min = y_min_;
        y_max = y_max_;
    }
}

// x and y hold the series end to end: counts of 3 and 2 mean five points, the second series
// starting at index 3. Negative counts are taken as 0.
void dlgChart::SetData(const double* x, const double* y, const int* counts, int series) {
    series = std::clamp(series, 0, max_series);
    series_counts.assign(counts, counts + series);
    long long total = 0;
    for (int& n : series_counts) {
        n = std::max(n, 0);
        total += n;
    }
    // The buffers only grow, so point_count, not their size, tells how many entries are current.
    if (std::size_t(total) > point_x.size()) {
        point_x.resize(std::size_t(total));
        point_y.resize(std::size_t(total));
    }
    point_count = int(total);
    int* px = point_x.data();
    int* py = point_y.data();
    for (int i = 0; i < point_count; ++i) {
        // A non-finite point keeps its slot, so the series counts still match, and is marked to
        // break the line in on_paint.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            px[i] = 0;
            py[i] = no_point;
            continue;
        }
        px[i] = trunc_int(to_window(x[i], x_min, x_max, plot.left, plot.right));
        py[i] = trunc_int(to_window(y[i], y_min, y_max, plot.bottom, plot.top));
    }
    make_ticks();
}

void dlgChart::SetSeries(const double* x, const double* y, int count) {
    SetData(x, y, &count, 1);
}

void dlgChart::make_ticks() {
    x_ticks.clear();
    y_ticks.clear();
    x_labels.clear();
    y_labels.clear();

    // Ticks are walked in axis units and mapped back to data x. With x from 0 to 10, scale 0.5 and
    // offset 1, the walk covers 1 to 6, and tick 2 sits at data x 2.
    double c = x_scale * x_min + x_offset, d = x_scale * x_max + x_offset;
    // A negative scale reverses the ends; the walk needs them ascending, while pixel positions
    // still follow the data range.
    if (c > d)
        std::swap(c, d);
    walk_ticks(c, d, to_precision((d - c) / 10, 1), [&](double g, long long count) {
        const int p = trunc_int(to_window((g - x_offset) / x_scale, x_min, x_max, plot.left,
                                          plot.right));
        x_ticks.push_back(p);
        if (p >= plot.left && p <= plot.right && count % 10 == 0)
            x_labels.push_back({p, to_string(to_precision(g, 6), 0)});
        // False ends the walk, so a very small step cannot fill the lists without limit.
        return x_ticks.size() < std::size_t(max_ticks) && x_labels.size() < std::size_t(max_labels);
    });

    const double lo = std::min(y_min, y_max), hi = std::max(y_min, y_max);
    walk_ticks(lo, hi, to_precision((hi - lo) / 10, 1), [&](double g, long long count) {
        const int p = trunc_int(to_window(g, y_min, y_max, plot.bottom, plot.top));
        y_ticks.push_back(p);
        if (p >= plot.top && p <= plot.bottom && count % 5 == 0)
            y_labels.push_back({p, to_string(to_precision(g, 6), 0)});
        return y_ticks.size() < std::size_t(max_ticks) && y_labels.size() < std::size_t(max_labels);
    });
}

bool dlgChart::on_init_dialog() {
    lay_out();
    set_client_size(client);
    if (placed) {
        set_position(position);
    } else {
        const ui::size screen = ui::screen_size();
        // Without a remembered position, the window goes to the lower right of the screen.
        set_position({screen.cx - client.cx, screen.cy - client.cy});
    }
    return false;
}

void dlgChart::label(ui::dc& dc, ui::point at, unsigned alignment, const std::string& text) {
    chart_text(dc, at, alignment, text);
}

void dlgChart::on_paint(ui::dc& dc) {
    if (!HasData())
        return;
    const ui::font old_font = dc.select_object(font);
    const ui::rect right_margin{plot.right, plot.top, panel.right, plot.bottom};
    // This mode paints white whatever pen and brush are selected, so the rectangles erase the old
    // drawing.
    dc.set_rop2(ui::R2_WHITE);
    dc.rectangle(plot);
    dc.rectangle(right_margin);

    const ui::pen old_pen = dc.current_pen();
    dc.set_rop2(ui::R2_COPYPEN);
    const int* px = point_x.data();
    const int* py = point_y.data();
    auto inside = [&](int y) { return y >= plot.top && y <= plot.bottom; };
    int first = 0;
    for (std::size_t s = 0; s < series_counts.size(); ++s) {
        const int n = series_counts[s];
        if (n > 0) {
            dc.select_object(ui::pen{ui::PS_SOLID, 1, chart_pen_color(int(s))});
            dc.move_to(px[first], py[first]);
            for (int i = first + 1; i < first + n; ++i) {
                // A segment is drawn only if both ends lie within the plot's height; otherwise the
                // pen just moves on. Gaps at marked points rely on no_point lying outside that
                // height.
                if (inside(py[i]) && inside(py[i - 1]))
                    dc.line_to(px[i], py[i]);
                else
                    dc.move_to(px[i], py[i] == no_point ? 0 : py[i]);
            }
        }
        // Advances for each series, drawn or not, to keep in step with the end-to-end layout.
        first += n;
    }
    dc.select_object(old_pen);

    // Comes after the lines because it whitens the left strip, where points below the x range may
    // have drawn.
    draw_axes(dc);

    dc.set_rop2(ui::R2_WHITE);
    dc.rectangle(ui::rect{panel.left, panel.top, panel.right, plot.top});
    label(dc, {(plot.left + plot.right) / 2, plot.top}, ui::TA_CENTER | ui::TA_BOTTOM, title);
    dc.select_object(old_font);
}

void dlgChart::draw_axes(ui::dc& dc) {
    const int half = tick_length / 2;
    dc.set_rop2(ui::R2_WHITE);
    dc.rectangle(ui::rect{panel.left, plot.bottom, panel.right, panel.bottom});
    dc.set_rop2(ui::R2_BLACK);
    const int axis = plot.bottom;
    dc.move_to(plot.left, axis);
    dc.line_to(plot.right, axis);
    for (int x : x_ticks) {
        dc.move_to(x, axis);
        dc.line_to(x, axis + half);
    }
    // Labelled ticks are drawn again at full length, across the axis.
    for (const tick_label& l : x_labels) {
        dc.move_to(l.position, axis + half);
        dc.line_to(l.position, axis - half);
        label(dc, {l.position, axis + half}, ui::TA_CENTER | ui::TA_TOP, l.text);
    }

    dc.set_rop2(ui::R2_WHITE);
    dc.rectangle(ui::rect{panel.left, plot.top, plot.left, plot.bottom});
    dc.set_rop2(ui::R2_BLACK);
    const int y_axis = plot.left - 1;
    dc.move_to(y_axis, plot.bottom);
    dc.line_to(y_axis, plot.top);
    for (int y : y_ticks) {
        dc.move_to(y_axis - half, y);
        dc.line_to(y_axis, y);
    }
    for (const tick_label& l : y_labels) {
        dc.move_to(y_axis + half, l.position);
        dc.line_to(y_axis - half, l.position);
        label(dc, {plot.left - half, l.position + 3}, ui::TA_RIGHT | ui::TA_BOTTOM, l.text);
    }
}

void dlgChart::on_context_menu(ui::window*, ui::point pt) {
    const auto menu = load_chart_menu();
    // The popup belongs to `menu`, which must outlive the tracking call.
    if (ui::menu* popup = menu->get_sub_menu(0))
        popup->track_popup_menu(ui::TPM_RIGHTBUTTON, pt, ui::main_window());
    if (owner_window)
        owner_window->invalidate(false);
}

// Leaves the window open and posts the exit command, so the owner decides when to hide the chart.
// Without an owner nothing happens.
void dlgChart::on_close() {
    if (owner_window) {
        owner_window->post_command(pictra::ID_CHART_EXIT);
        owner_window->invalidate(false);
    }
}
