// The chart tool of the image view: "&Chart", the line dragged over the image,
// "&Save Chart As..." and "E&xit Chart".
#include "pictra/chart_line.h"
#include "pictra/dlg_chart.h"
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/log_window.h"
#include "pictra/resources.h"

#include "api/file_dialogs.h"
#include "api/path_utils.h"
#include "daxo/images.h"
#include "ui/command.h"
#include "ui/cursor.h"
#include "ui/window.h"

#include <cstdlib>

ImageView::~ImageView() {
    // The dialog dies with this view, so chart must not go on pointing to it. If chart points to
    // another dialog by now, it is left alone.
    if (chart == chart_dialog.get())
        chart = &no_chart();
}

void ImageView::AddChartCommands() {
    // The dialog is created together with the view but stays unshown until OnChart.
    chart_dialog = std::make_unique<dlgChart>();
    chart = chart_dialog.get();
    on_command(pictra::ID_CHART, [this] { OnChart(); });
    on_command(pictra::ID_CHART_SAVE_AS, [this] { OnSaveChartAs(); });
    on_command(pictra::ID_CHART_EXIT, [this] { OnExitChart(); });
    cmd_target::on_update(pictra::ID_CHART, [this](ui::cmd_ui& ui) {
        ui.enable(qor::get_images().count() > 0);
        ui.set_check(tools.state == tool_chart ? 1 : 0);
    });
}

// Works as a switch: choosing the command while the chart is open closes it. chart_open is cleared
// before EndTool, which would otherwise hide the chart a second time.
void ImageView::OnChart() {
    if (tools.chart_open) {
        tools.menu_index = 0;
        tools.chart_open = false;
        chart->Hide();
        EndTool(true);
        return;
    }
    // Must run before chart_open is set, because EndTool closes an open chart and resets the state
    // and cursors assigned below.
    EndTool(true);
    tools.chart_open = true;
    invalidate(false);
    tools.state = tool_chart;
    // Index of the submenu that on_context_menu shows while the chart is open.
    tools.menu_index = 1;
    current_cursor = line_cursor;
    saved_cursor = ui::set_cursor(current_cursor);
    chart_dialog->Show(ui::main_window());
    const ImageDoc* doc = GetDocument();
    chart_dialog->set_window_text(file_name(doc ? doc->get_path_name() : std::string()));
}

void ImageView::ChartLineUp() {
    const ui::point from = tools.down, to = tools.current;
    // A drag of less than 4 window pixels on both axes counts as a plain click: (3, 3) is ignored,
    // (4, 0) draws a chart.
    if (std::abs(from.x - to.x) < 4 && std::abs(from.y - to.y) < 4)
        return;
    const qor::image* im = qor::get_images().current();
    if (!im)
        return;
    const double bg = im->min_value();
    // Kept as members because OnSaveChartAs writes the file along this same line later.
    chart_from = geometry.pixel_of(from);
    chart_to = geometry.pixel_of(to);
    bool steep = false;
    const int n = sample_chart_line(*im, chart_from, chart_to, bg, chart_positions, chart_values,
                                    steep);
    dlgChart& c = *chart_dialog;
    // A steep line is plotted along Y, so the title, offset and scale must all follow the same
    // flag.
    c.SetTitle(steep ? "Y" : "X", im->data_store ? im->data_store->name : std::string());
    const ImageDoc* doc = GetDocument();
    c.SetRanges(chart_positions[0], chart_positions[std::size_t(n - 1)],
                doc ? doc->display_min : 0.0, doc ? doc->display_max : 0.0,
                steep ? geometry.y_offset : geometry.x_offset,
                steep ? geometry.y_scale : geometry.x_scale);
    c.SetSeries(chart_positions.data(), chart_values.data(), n);
    c.invalidate(false);
}

void ImageView::OnSaveChartAs() {
    std::string path = next_chart_file_name();
    // Raises the cursor's display count for the dialog. The call below lowers it again on cancel
    // too, so the count stays balanced.
    show_cursor(true);
    if (choose_file(false, "Chart", "dat", path))
        if (const qor::image* im = qor::get_images().current())
            write_chart_file(path, *im, chart_from, chart_to, geometry);
    show_cursor(false);
    invalidate(false);
}

void ImageView::OnExitChart() {
    tools.menu_index = 0;
    // The chart is hidden here and the flag cleared, so EndTool finds no open chart and only
    // resets the tool.
    if (tools.chart_open) {
        tools.chart_open = false;
        chart->Hide();
    }
    EndTool(true);
}

int ImageView::on_create() {
    if (QorView::on_create() == -1)
        return -1;
    // Created only after the base class has succeeded, since it takes this view as an argument.
    log_collector = std::make_unique<log_window>(false, 200, this);
    return 0;
}

void ImageView::on_destroy() {
    // Released before the base class tears down the view it was given.
    log_collector.reset();
    QorView::on_destroy();
}

void ImageView::OnLog() {
    if (!log_collector)
        return;
    log_collector->show(!log_collector->shown);
}
