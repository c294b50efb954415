#pragma once

// The field viewer's only view: an OpenGL view over the document. It claims the
// commands of the 3-D operations and runs them on the document's field data.
#include "orvex/field_filter.h"
#include "orvex/opengl_view.h"
#include "orvex/section_join.h"
#include "orvex/view_interaction.h"

#include "api/field_viewing.h"
#include "api/palette.h"
#include "ui/cursor.h"

#include <functional>
#include <map>
#include <vector>
#include <string>

class OrvexDoc;

class OrvexView : public OpenGLView {
public:
    static constexpr MouseMode idle_mode = MouseMode::Idle;
    static constexpr MouseMode chart_mode = MouseMode::Chart;

    OrvexView();
    ~OrvexView() override;
    using ui::cmd_target::on_update; // the command updates beside the view's

    OrvexDoc* GetDocument() const;

    // Claims 34000 + i for the i-th record of the operations' table: the command
    // runs the operation, the update asks the record's enable test.
    bool on_cmd_msg(int id, int code, ui::cmd_ui* ui, ui::handler_info* info) override;

    // Leaves the current mouse interaction: the confinement released, the
    // pointer shown, the spin stopped (to_idle: back to the idle mode).
    void EndInteraction(bool to_idle);
    // Enters the mode with its cursor; the mode it is in already ends.
    void SetMode(MouseMode mode, int cursor);
    void SetMouseCursor(int cursor);

    void OnUndo();
    void OnSelect();
    void OnPoint();
    void OnFilter();
    void OnQuickFilter();
    void OnFieldVariable();
    void OnFashion();
    void OnVectors();
    void OnManualViewing();
    void OnViewportOptions();
    // The frame as a BMP under a name the user chooses; a path that cannot be
    // written is shown.
    void OnImageExport();
    // Empties the chart and closes its window.
    void ClearChart();

    // Block exchange through the clipboard: Copy answers whether the record
    // reached the clipboard; Cut erases only then.
    void install_clipboard_commands();
    bool blocks_wholly_selected();
    bool OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    // The camera follows the view's size.
    void on_size(int cx, int cy) override;
    // The background colour.
    bool PrepareFrame() override;
    // The image behind the model, cut to the viewport, and its markers.
    void DrawBackdrop() override;
    // The field's lists, the mouse's overlays, tripod, vectors, spectrum bar
    // and chart line.
    bool RenderScene() override;
    // The spectrum bar and the chart line over the frame.
    void DrawSpectrumBar();
    void DrawChart();

    // The current view drawn offscreen at the size (0: the client's) into a
    // PNG, or a BMP for ".bmp"; throws the core's errors when it cannot.
    void export_picture(const std::string& path, int width = 0, int height = 0);

    // Off: the lists are rebuilt after every frame that shows the spectrum bar
    // (the plain form); on: only when the global palette changed since.
    bool skip_unchanged_rebuild = true;
    int rebuilds_for_bar = 0; // lists rebuilt by the bar's step

    unsigned clipboard_format = 0; // "QOR_GEO_FORMAT"
    ui::cursor arrow_cursor;
    std::map<int, ui::cursor> cursors; // by resource
    ui::cursor current_cursor, default_cursor, replaced_cursor;
    MouseMode mouse_mode = idle_mode;
    // The filter preview's neighbours of the node under the mouse (the first
    // is drawn larger).
    std::vector<FilterNeighbour> filter_preview;
    std::string chart_function; // the function the chart shows
    // How the chart's cut and graph are drawn in the view (the chart options
    // dialog writes them).
    ::palette chart_palette;
    bool only_visible = true;
    bool cut_line = true;
    bool outline = false;
    bool vectors = false;
    bool arrows = false;
    bool triangle_graph = false;
    bool rectangular_graph = false;
    double graph_size = 0.5; // percent
    double arrow_size = 3.0; // percent

    // Mouse interaction and picking (orvex_view_mouse.cpp).
    void on_lbutton_down(unsigned flags, ui::point pt) override;
    void on_mouse_move(unsigned flags, ui::point pt) override;
    void on_lbutton_up(unsigned flags, ui::point pt) override;
    void on_rbutton_down(unsigned flags, ui::point pt) override;
    void on_mbutton_down(unsigned flags, ui::point pt) override;
    void on_lbutton_dbl_clk(unsigned flags, ui::point pt) override;
    bool on_set_cursor(ui::window* w, int hit_test, unsigned message) override;
    void on_context_menu(ui::window* w, ui::point pt) override;
    void on_timer(int id) override; // the spin's ticks
    void ConfineCursor();
    // The visible node nearest to the pick ray of the point, facing the viewer.
    bool PickNode(ui::point pt, int& block, int& node);
    void EditPickedPoint();
    void ApplySelection(bool select);
    bool IsAxisAlignedView();
    bool ScreenToModel(ui::point pt, double& x, double& y);
    void ShowScreenPosition(ui::point pt);
    void ShowModelPosition(ui::point pt);
    // Milliseconds of a monotonic clock, read at each processed move and at the
    // release that may start the spin; tests put their own clock here.
    std::function<int()> spin_clock;

    // The chart along a line drawn across the model (orvex_view_chart.cpp).
    struct chart_axis_flags {
        bool x = false, y = false, z = false;
    };
    using section_end = ::section_end;
    // Opens the chart window over the chart held, or closes it.
    void OnChart();
    void OnUpdateChart(ui::cmd_ui& ui);
    // The chart from the first two points of the outline (client pixels).
    void BuildChart(bool build, bool visible_only);
    // The cut of the visible blocks, joined into the chart's polylines.
    bool SectionAlongLine(const qor::Quad3& cut, bool visible_only);
    // The ends of every piece in `section_ends`; the piece nearest to the
    // viewer, -1 when no piece has a point.
    int OrderSection(std::vector<qor::FieldPolyline>& pieces);
    void HideCoveredPieces(std::vector<qor::FieldPolyline>& pieces);
    void ChooseChartAxes();
    int ChooseAbscissa() const;
    chart_axis_flags chart_axes;
    int chart_abscissa = 0;
    double chart_min = 0, chart_max = 0;
    std::vector<section_end> section_ends;
    // On: every piece is tried at every step of the join and against every
    // other for cover (the plain forms).
    bool plain_join = false;

protected:
    void BitmapContextMade(int width, int height) override;
    void WindowContextBack() override;

private:
    // The update rules: a block; a block and a user function; a current function.
    bool field_present() const;
    bool function_present() const;
    bool current_function_set() const;
    bool chart_has_polyline() const;
    void close_chart();
    void install_commands();
    void install_chart_commands();
    void filtered(const std::function<bool(OrvexDoc&, int)>& run);
    // The lists and projection belong to a context; a new one needs them anew.
    void follow_context();
    const void* lists_context_ = nullptr;
    const void* window_lists_context_ = nullptr;
    qor::field_viewing<double> window_camera_; // while a bitmap is drawn
    // The backdrop as last cut for the viewport.
    struct backdrop_cut {
        double zoom = 0, sx = 0, sy = 0;
        int width = -1, height = -1;
        double k = 0;
        int first_column = 0, first_row = 0, columns = 0, rows = 0;
        double corner_x = 0, corner_y = 0, left = 0, bottom = 0;
        std::vector<unsigned char> packed;
        bool drawn = false;
    } cut_;
};

// The chart drawn in the 3-D view (the program's one flag, on at start).
bool& chart_in_view();

// Hands the camera's matrices and viewport to GL.
void install_camera_gl_hooks();

// One 3-D operation on the view's document: the undo copy first, the main
// window disabled while it runs, its error shown, the display rebuilt after.
void run3_dApi_command(OrvexView& view, int id);
