#pragma once

// The image program's view of the active image: the document's display bitmap
// drawn through the zoom rectangle with square pixels, image row 0 at the
// bottom, the decorations, polygon and markers over it, the pixel under the
// mouse in the status bar; the mouse tools (zoom, pan and the tools of the ROI,
// chart and marker commands) share one tool state.
#include "pictra/chart_window.h"
#include "pictra/tool_state.h"
#include "pictra/view_geometry.h"

#include "ui/cursor.h"
#include "ui/view.h"

#include <memory>
#include <string>
#include <vector>

class ImageDoc;
class dlgChart;
class log_window;

// The state that drawing and the tools share.
class QorView : public ui::view {
public:
    ~QorView() override;

    view_geometry geometry;
    // "M=..,Alpha=..,Beta=.." of the current image, made at every layout.
    std::string info_text;
    // " X=..,Y=.." and the value, made at every status update.
    std::string status_text;
    // Of the text "0" when the last screen drawing began; printing scales it.
    ui::size char_extent;
    // The layout rectangle's size at the last screen drawing.
    double last_layout_width = 0.0, last_layout_height = 0.0;
    // The display font scaled for the printer of the drawing under way.
    ui::font print_font;

    tool_state tools;

    ui::cursor arrow_cursor, pan_cursor, zoom_cursor, line_cursor, box_cursor, polygon_close_cursor;
    ui::cursor mark_cursors[6]; // the cap areas 1x1 .. 24x24
    ui::cursor current_cursor, saved_cursor;
    // The mouse was last seen inside the destination rectangle.
    bool inside = false;
    // What show_cursor last returned.
    int cursor_count = 0;

    // The chart tool's window; an empty one until a chart is given.
    chart_window* chart = &no_chart();

protected:
    QorView();
};

class ImageView : public QorView {
public:
    ImageView();
    ~ImageView() override;

    ImageDoc* GetDocument() const;

    // The layout of one drawing (false: nothing to draw), the image, the status line.
    bool ComputeLayout(ui::dc& dc);
    virtual void DrawImage(ui::dc& dc, const ui::rect& destination, const ui::rect& source);
    virtual void UpdateStatus();
    void RealizeDocumentPalette(ui::window* w);

    // Zooms and pans the document's zoom rectangle (refused when the destination
    // would get smaller than 10 pixels), then ends the tool without reset.
    virtual void ZoomBy(double factor, double dx, double dy);
    // Releases the cursor and shows it again; reset: no tool and the arrow,
    // otherwise back to the previous tool. An open chart is closed.
    void EndTool(bool reset);
    // Moves the cursor into the window rectangle and keeps it there.
    void ConfineCursor(const ui::rect& r);
    void SwapCursor();
    // An inverted line: drawn twice, it is gone.
    void XorLine(ui::point from, ui::point to);

    // Drawn over the image by on_draw when switched on; the tools and
    // decorations that draw them give the bodies.
    virtual void DrawAxes(ui::dc& dc);
    virtual void DrawBar(ui::dc& dc);
    virtual void DrawTitle(ui::dc& dc);
    virtual void DrawLattice(ui::dc& dc);
    virtual void DrawPolygonInProgress(ui::dc& dc);
    virtual void DrawMarkers(ui::dc& dc, bool with_numbers);
    // Text of the decorations and the marker numbers: the alignment, the window
    // text colour, a transparent background.
    virtual void DrawLabel(ui::dc& dc, ui::point at, unsigned alignment, const std::string& text);

    // The tools' share of the mouse: a click of the polygon tool, and the button
    // going up in the chart, ROI box and marking tools.
    virtual void PolygonClick(unsigned flags, ui::point pt);
    virtual void ChartLineUp();
    virtual void RoiBoxUp();
    virtual void MarkUp();

    void on_draw(ui::dc& dc) override;
    void on_activate_view(bool activate, ui::view* activated, ui::view* deactivated) override;
    bool on_set_cursor(ui::window* w, int hit_test, unsigned message) override;
    void on_mouse_move(unsigned flags, ui::point pt) override;
    void on_lbutton_down(unsigned flags, ui::point pt) override;
    void on_lbutton_up(unsigned flags, ui::point pt) override;
    void on_key_down(int key, int repeat, unsigned flags) override;
    void on_context_menu(ui::window* w, ui::point pt) override;

    // The commands of the view.
    void OnZoomIn();
    void OnZoomPrevious();
    void OnZoomOut();
    void OnFilePageSetup();

    // The ROI tools and commands.
    void OnRoiBoxes();
    void OnRoiPolygon();
    void OnRoiAll();
    void OnRoiInvert();

    // Markers, chart, decorations, fonts, export and the log window.
    void OnMark();
    void OnHideMarkers();
    void OnChart();
    void OnSaveChartAs();
    void OnExitChart();
    void OnDecorations();
    void OnFonts();
    void OnExport();
    void OnLog();
    // The log window's collector is made with the window and goes with it.
    int on_create() override;
    void on_destroy() override;

    // The chart window behind `chart`, one for the program's view.
    std::unique_ptr<dlgChart> chart_dialog;
    // The chart line's ends in image pixels, and its samples (grown to the
    // longest line charted).
    ui::point chart_from, chart_to;
    std::vector<double> chart_positions, chart_values;
    std::unique_ptr<log_window> log_collector;

    // Claims the plug-in operations' identifiers, runs and updates them, and
    // closes an open chart before the program's own commands.
    bool on_cmd_msg(int id, int code, ui::cmd_ui* ui, ui::handler_info* info) override;
    // Runs a plug-in operation on the images list, reports its errors, then
    // shows the list's current image again.
    void run_2dare_command(int id);

private:
    // Shows or hides the cursor, keeping the count.
    void show_cursor(bool show);
    // Rubber band of the box tools from the down point to the point.
    void xor_box(ui::point to);
    void AddRoiCommands();
    void AddMarkerCommands();
    void AddChartCommands();
    void AddDecorCommands();
    void StartRoiTool(int tool, const ui::cursor& cursor);
};

// The class the document template names.
class PictraView : public ImageView {};
