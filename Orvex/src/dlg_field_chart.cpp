/*
 * Shows a chart of a field function along one axis in a small topmost window. Changing the
 * function or the axis calls Recompute, and painting then draws the prepared pixel lists, ticks
 * and labels. Show creates the window and Hide destroys it, but the chart object lives on and
 * remembers the position. Closing is left to the owner, which gets a command instead of the window
 * hiding itself.
 */
#include "orvex/dlg_field_chart.h"
#include "orvex/chart_text.h"
#include "orvex/resources.h"

#include "ui/framework.h"
#include "ui/menu.h"

namespace {

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        const unsigned list = ui::style::drop_down | ui::style::sort;
        ui::control_template axes = ui::combo_box(dlgFieldChart::IDC_AXES, "", 0, list);
        axes.x = 2;
        axes.y = 2;
        axes.width = 45;
        ui::control_template functions =
            ui::combo_box(dlgFieldChart::IDC_FUNCTIONS, "", 0, list | ui::style::hidden);
        functions.x = 69;
        functions.y = 2;
        functions.width = 90;
        ui::control_template options =
            ui::button(dlgFieldChart::IDC_OPTIONS, "3D Graph opt...", 0, ui::style::hidden);
        options.x = 197;
        options.y = 2;
        options.width = 74;
        return ui::dialog_template{
            dlgFieldChart::IDD, "", "MS Sans Serif", 8, {axes, functions, options}};
    }();
    return t;
}

// Pixel rows grow downwards, so top is the smaller number; both border rows count as inside.
bool row_inside(int row) {
    return row >= chart_model::plot.top && row <= chart_model::plot.bottom;
}

void text(ui::dc &dc, int x, int y, unsigned alignment, const std::string &s) {
    dc.set_text_align(alignment);
    dc.set_text_color(ui::get_sys_color(ui::COLOR_WINDOWTEXT));
    dc.set_bk_mode(ui::TRANSPARENT);
    dc.text_out(x, y, s);
}

void line(ui::dc &dc, int x0, int y0, int x1, int y1) {
    dc.move_to(x0, y0);
    dc.line_to(x1, y1);
}

} // namespace

dlgFieldChart::dlgFieldChart() : dialog(resource(), nullptr) {
    set_window_styles(ui::window_style::own_paint | ui::window_style::topmost);
    on(ui::event::sel_change, IDC_FUNCTIONS, [this] {
        functionName = functionList.selected_text();
        Recompute();
    });
    on(ui::event::sel_change, IDC_AXES, [this] {
        axisName = axisList.selected_text();
        // The abscissa has to be rebuilt for the new axis before the chart is recomputed on it.
        BuildAbscissa(axis_index_of(axisName));
        Recompute();
    });
    on(ui::event::clicked, IDC_OPTIONS, [this] {
        if (optionsDialog)
            optionsDialog->do_modal();
    });
}

dlgFieldChart::~dlgFieldChart() {
    // Done in the destructor's body, while the members are still alive.
    destroy_window();
}

bool dlgFieldChart::Show(ui::window *owner_window) {
    // A window that is already open counts as success and keeps its first owner.
    if (created())
        return true;
    if (!create(owner_window))
        return false;
    owner = owner_window;
    show_window(true);
    return true;
}

void dlgFieldChart::Hide() {
    if (!created())
        return;
    // With the lists empty, Draw paints nothing after a reopening until new points are computed.
    xPixels.clear();
    yPixels.clear();
    captionShown = xLabelsShown = yLabelsShown = false;
    // The position must be read before the window is destroyed; PlaceWindow uses it at the next
    // opening.
    position = {window_rect().left, window_rect().top};
    show_window(false);
    destroy_window();
}

bool dlgFieldChart::on_init_dialog() {
    dialog::on_init_dialog();
    functionList.attach(item(IDC_FUNCTIONS));
    axisList.attach(item(IDC_AXES));
    PlaceWindow();
    return true;
}

void dlgFieldChart::PlaceWindow() {
    // The framework's windows have no frame: the window is its client area.
    set_client_size({clientWidth, chartHeight});
    // Position (0, 0) stands for not yet placed and gives the lower right corner with a margin of
    // 20. A 300 by 200 window on a 1920 by 1080 screen would go to (1600, 860).
    if (position.x == 0 && position.y == 0) {
        const ui::size screen = ui::screen_size();
        position = {screen.cx - clientWidth - 20, screen.cy - chartHeight - 20};
    }
    set_position(position);
}

void dlgFieldChart::on_paint(ui::dc &dc) {
    Draw(dc);
}

void dlgFieldChart::Draw(ui::dc &dc) {
    if (xPixels.empty() || yPixels.empty())
        return;
    const ui::font old_font = dc.select_object(font);
    // In this mode everything drawn comes out white whatever the pen and brush, so the rectangles
    // wipe the old curve.
    dc.set_rop2(ui::R2_WHITE);
    dc.rectangle(plot);
    dc.rectangle(right_strip);
    DrawAxes(dc);
    if (captionShown) {
        dc.set_rop2(ui::R2_WHITE);
        dc.rectangle(caption_strip);
        dc.set_rop2(ui::R2_BLACK);
        chart_text(dc, {(plot.left + plot.right) / 2, plot.top}, ui::TA_CENTER | ui::TA_BOTTOM,
                   caption);
    }
    const ui::pen old_pen = dc.select_object(ui::pen{ui::PS_SOLID, 1, ui::rgb(255, 0, 0)});
    // The black and white modes ignore the pen's colour, so the red curve needs the copy mode.
    dc.set_rop2(ui::R2_COPYPEN);
    // The two lists may differ in length; only points with both coordinates are drawn.
    const std::size_t n = std::min(xPixels.size(), yPixels.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        dc.move_to(xPixels[i], yPixels[i]);
        // A segment with either end outside the plot's rows is left out whole, not cut at the
        // border, so the curve shows a gap there.
        if (row_inside(yPixels[i]) && row_inside(yPixels[i + 1]))
            dc.line_to(xPixels[i + 1], yPixels[i + 1]);
        else
            dc.move_to(xPixels[i + 1], yPixels[i + 1]);
    }
    // The previous pen and font go back into the device context, which outlives this call.
    dc.select_object(old_pen);
    dc.select_object(old_font);
    FillFunctionList();
    FillAxisList(axis_index_of(axisName));
}

// Draws both axes. Plain ticks reach out on one side only, while labelled ones cross the axis: a
// tickLength of 6 gives h = 3, so 3 pixels to each side. The strips are wiped only when labels are
// drawn afresh.
void dlgFieldChart::DrawAxes(ui::dc &dc) {
    const int h = tickLength / 2;
    if (xLabelsShown) {
        dc.set_rop2(ui::R2_WHITE);
        dc.rectangle(abscissa_strip);
        dc.set_rop2(ui::R2_BLACK);
    }
    line(dc, plot.left, plot.bottom, plot.right, plot.bottom);
    for (int p : xTicks)
        line(dc, p, plot.bottom + h, p, plot.bottom);
    for (const tick_label &l : xLabels) {
        line(dc, l.position, plot.bottom + h, l.position, plot.bottom - h);
        if (xLabelsShown)
            chart_text(dc, {l.position, plot.bottom + h}, ui::TA_CENTER | ui::TA_TOP, l.text);
    }
    if (yLabelsShown) {
        dc.set_rop2(ui::R2_WHITE);
        dc.rectangle(ordinate_strip);
        dc.set_rop2(ui::R2_BLACK);
    }
    line(dc, plot.left - 1, plot.bottom, plot.left - 1, plot.top);
    for (int r : yTicks)
        line(dc, plot.left - h, r, plot.left, r);
    for (const tick_label &l : yLabels) {
        line(dc, plot.left + h, l.position, plot.left - h, l.position);
        // A label this close below the plot's top would stick out of it.
        if (yLabelsShown && l.position > plot.top + 2 * h)
            chart_text(dc, {plot.left - h, l.position + 3}, ui::TA_RIGHT | ui::TA_BOTTOM, l.text);
    }
}

void dlgFieldChart::on_context_menu(ui::window *, ui::point pt) {
    // The menu's commands go to the main window, not to the chart.
    if (ui::menu *popup = orvex::chart_menu().get_sub_menu(0))
        popup->track_popup_menu(ui::TPM_RIGHTBUTTON, pt, ui::main_window());
    if (owner)
        owner->invalidate(false);
}

void dlgFieldChart::on_close() {
    // Takes the same path as the system command, so both ways of closing behave alike.
    OnSysCommand(SC_CLOSE);
}

void dlgFieldChart::OnSysCommand(int command) {
    if (command != SC_CLOSE)
        return; // the framework has no other system command for this window
    if (owner) {
        // The command is posted, not run here, so this handler has returned before the owner acts
        // on it. Without an owner the window stays open.
        owner->post_command(orvex::ID_TOOLS_CHART);
        owner->invalidate(true);
    }
}

void dlgFieldChart::FillFunctionList() {
    functionList.attach(item(IDC_FUNCTIONS));
    functionList.clear();
    // With no polylines there is nothing to choose from, so the remembered name is dropped too.
    if (polylines.empty()) {
        functionName.clear();
        return;
    }
    // The first polyline's names stand for all of them.
    for (const std::string &name : polylines.front().names)
        functionList.add(name);
    functionList.fill();
    functionList.set_name(functionName);
    functionList.select_current();
}

void dlgFieldChart::FillAxisList(int axis_index) {
    // The name is derived again from the index, so the selected entry matches the axis in use.
    axisName = axis_name_of(axis_index);
    axisList.attach(item(IDC_AXES));
    axisList.clear();
    for (const char *name : {"X", "Y", "Z"})
        axisList.add(name);
    axisList.fill();
    axisList.set_name(axisName);
    axisList.select_current();
}

void dlgFieldChart::fill_lists(int axis_index) {
    FillFunctionList();
    FillAxisList(axis_index);
}

void dlgFieldChart::repaint() {
    // Does nothing while no window exists. The background need not be erased, because Draw wipes
    // the areas it redraws.
    if (created())
        invalidate(false);
}

dlgFieldChart &field_chart() {
    static dlgFieldChart chart;
    return chart;
}
