// The chart along a line drawn across the model: the plane through the pick
// rays of the line's ends cuts the visible surface; the pieces of the cut are
// ordered by depth, thinned to what is seen, joined, handed to the chart window
// and drawn on the model with an optional value graph.
#include "orvex/dlg_field_chart.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/resources.h"
#include "orvex/scene_parts.h"
#include "orvex/section_join.h"
#include "orvex/spectrum_draw.h"

#include "api/path_utils.h"
#include "api/view_matrices.h"
#include "daxo/messages.h"
#include "ui/command.h"
#include "ui/framework.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using V = qor::xyzVec<double>;

constexpr int ID_CHART_IN_VIEW = 33071, ID_CHART_IN_VIEW_REPAINT = 33076;

// Once in the program's run the chart's palette goes back to the default.
bool chart_palette_reset = false;

// A value at or below -1e9 is missing.
bool present(double v) {
    return v > -1e9;
}

// The camera's model view brought up to date, then its window projection.
qor::window_projection to_window_of(camera_type &camera) {
    // The record's matrix is read two lines below, so a projection made without this call could
    // use the model view of an earlier camera position.
    camera.apply_model_view();
    int vp[4] = {0, 0, 0, 0};
    camera.viewport(vp);
    return qor::window_projection(camera.record.model_view, camera.record.projection, vp);
}

// The spectrum bar's value limits; before the bar took a function it has
// none, and the range of the function shown stands in.
void take_bar_limits(OrvexView &view, const fieldDraw &fd) {
    const spectrumDraw &bar = spectrum_draw();
    if (bar.minimum == -DBL_MAX || bar.maximum == -DBL_MAX) {
        view.chart_min = fd.function_min;
        view.chart_max = fd.function_max;
    } else {
        view.chart_min = bar.minimum;
        view.chart_max = bar.maximum;
    }
    // The palette gets the same limits as the chart window, so a value has one colour range in
    // both the graph on the model and the chart.
    view.chart_palette.set_range(view.chart_min, view.chart_max);
}

// Call take_bar_limits first: chart_min and chart_max are passed on as they stand. With no
// polylines the window keeps what it had.
void send_to_window(const OrvexView &view, const fieldDraw &fd) {
    if (fd.section_polylines.empty())
        return;
    dlgFieldChart &chart = field_chart();
    chart.SetValueRange(view.chart_min, view.chart_max);
    chart.SetData(fd.section_polylines, view.chart_abscissa, view.chart_function);
}

// The depths are listed by piece position, an entry for each piece, and d1 is the nearer end
// because OrderSection swaps the ends into that order.
std::vector<double> nearer_depths(const std::vector<OrvexView::section_end> &ends) {
    std::vector<double> d;
    d.reserve(ends.size());
    for (const OrvexView::section_end &e : ends)
        d.push_back(e.d1);
    return d;
}

void colour_of(const palette &p, double v) {
    RGBA c;
    p.color_at(v, c);
    glColor4d(c.red, c.green, c.blue, c.alpha);
}

void vertex(const V &p) {
    glVertex3d(p.x, p.y, p.z);
}

} // namespace

// One flag serves all views and lasts for the program's run. It is returned by reference so that
// the menu commands can flip it in place.
bool &chart_in_view() {
    static bool on = true;
    return on;
}

void OrvexView::OnUpdateChart(ui::cmd_ui &ui) {
    ui.set_check(mouse_mode == chart_mode);
    if (field_from_family()) {
        ui.enable(false);
        return;
    }
    const OrvexDoc *doc = GetDocument();
    if (!doc || doc->field_draw.active_function.empty() || doc->master.blocks_number() == 0) {
        ui.enable(false);
        // A chart left open after its function or its blocks are gone is closed from this update
        // handler. OnChart is a toggle, so with chart_shown set it takes the hiding branch.
        if (view_interaction().chart_shown) {
            OnChart();
            EndInteraction(true);
        }
        return;
    }
    ui.enable(function_present());
}

void OrvexView::OnChart() {
    ViewInteraction &vi = view_interaction();
    OrvexDoc *doc = GetDocument();
    // The hiding branch leaves the section polylines in the document, so the next call can show
    // the same chart again without a new line.
    if (vi.chart_shown) {
        vi.chart_shown = false;
        field_chart().Hide();
        if (mouse_mode == chart_mode)
            mouse_mode = idle_mode;
        return;
    }
    if (!doc)
        return;
    fieldDraw &fd = doc->field_draw;
    vi.chart_shown = true;
    dlgFieldChart &chart = field_chart();
    chart.Show(this);
    chart.set_window_text(file_name(doc->get_path_name()) + " (" + fd.active_function + ")");
    ChooseChartAxes();
    // A section kept from an earlier line is sent again, with limits read afresh because the
    // spectrum bar may have changed meanwhile.
    if (!fd.section_polylines.empty()) {
        take_bar_limits(*this, fd);
        send_to_window(*this, fd);
    }
    if (mouse_mode == chart_mode) {
        EndInteraction(true);
    } else {
        // The mode and the cursor are set after the former interaction has ended, so that they
        // stand whatever the ending resets.
        EndInteraction(false);
        mouse_mode = chart_mode;
        SetMouseCursor(orvex::IDC_LINE);
    }
    // A press in chart mode starts a line only when the outline is empty, so leftovers of another
    // tool would block it.
    vi.outline_points.clear();
}

void OrvexView::BuildChart(bool build, bool visible_only) {
    if (!chart_palette_reset) {
        chart_palette.reset();
        chart_palette_reset = true;
    }
    ViewInteraction &vi = view_interaction();
    OrvexDoc *doc = GetDocument();
    if (!build || vi.outline_points.empty() || !doc)
        return;
    const ui::point p0 = vi.outline_points[0];
    // A lone point is taken as both ends, which makes the length zero and leads to the refusal
    // below.
    const ui::point p1 = vi.outline_points.size() > 1 ? vi.outline_points[1] : p0;
    // The line is refused only when both differences are under 4 pixels: 3 by 3 is too short,
    // while 0 by 4 is accepted.
    if (std::abs(p0.x - p1.x) < 4 && std::abs(p0.y - p1.y) < 4) {
        qor::message("Projection line is too short\nChart can not be redrawn!", false);
        vi.outline_points.clear();
        return;
    }
    ChooseChartAxes();
    camera_type &camera = doc->view;
    const qor::Line3 r0 = camera.pick_ray(p0.x, p0.y), r1 = camera.pick_ray(p1.x, p1.y);
    // The corners run along the first ray and back along the second, so the quadrilateral's edges
    // do not cross.
    const qor::Quad3 cut = qor::quad_from_points(r0.p0, r0.p1, r1.p1, r1.p0);
    fieldDraw &fd = doc->field_draw;
    // The name is stored before the section is made, because SectionAlongLine cuts with it.
    // DrawChart uses it too, so the chart keeps its function when the active one changes.
    chart_function = fd.active_function;
    if (!SectionAlongLine(cut, visible_only)) {
        qor::message("Number of intersection points is too small\nChart can not be redrawn!",
                     false);
        return;
    }
    // This has to follow the section: the choice measures the first new polyline as well as the
    // axes picked above.
    chart_abscissa = ChooseAbscissa();
    take_bar_limits(*this, fd);
    send_to_window(*this, fd);
    // The outline is cleared only now because OrderSection reads the drawn line's slope from it
    // during the section.
    vi.outline_points.clear();
    invalidate(false);
}

bool OrvexView::SectionAlongLine(const qor::Quad3 &cut, bool visible_only) {
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return false;
    std::vector<qor::FieldPolyline> &chart = doc->field_draw.section_polylines;
    // The old section goes before the new cut is tried, so a failed cut leaves no chart rather
    // than one that belongs to another line.
    qor::destroy_polylines(chart);
    // The tolerance follows the model's size: a half size of 50 gives 0.05.
    const double tolerance = 0.001 * doc->field_draw.half_size;
    std::vector<qor::FieldPolyline> pieces;
    if (!doc->master.section(chart_function, cut, tolerance, pieces, true))
        return false;
    // The start is a position in pieces, and section_ends is indexed the same way. The ordering
    // must come first because the hiding step works on section_ends.
    const int start = OrderSection(pieces);
    if (visible_only)
        HideCoveredPieces(pieces);
    join_section_pieces(pieces, nearer_depths(section_ends), start, tolerance, chart, plain_join);
    return true;
}

int OrvexView::OrderSection(std::vector<qor::FieldPolyline> &pieces) {
    // Every piece gets an entry, so positions match even where a piece has no points and keeps the
    // default values.
    section_ends.assign(pieces.size(), section_end{});
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return -1;
    // A piece end on the eye's plane lies at infinity: the farthest.
    const qor::window_projection to_window = to_window_of(doc->view);
    const std::vector<ui::point> &line = view_interaction().outline_points;
    // A line that is taller than wide is measured by y, otherwise by x. From (100, 100) to (120,
    // 300) the differences are 20 and 200, so y is used and the ends stay well apart.
    const bool steep =
        line.size() >= 2 && std::abs(line[0].x - line[1].x) < std::abs(line[0].y - line[1].y);
    for (size_t j = 0; j < pieces.size(); ++j) {
        const qor::FieldPolyline &piece = pieces[j];
        if (piece.points.empty())
            continue;
        V a = to_window(piece.points.front()), b = to_window(piece.points.back());
        // Window depth grows away from the eye, so after the swap the first end is the nearer one,
        // which nearer_depths relies on.
        if (b.z < a.z)
            std::swap(a, b);
        section_ends[j] = {a.z, b.z, steep ? a.y : a.x, steep ? b.y : b.x};
    }
    return nearest_section_piece(pieces, nearer_depths(section_ends));
}

void OrvexView::HideCoveredPieces(std::vector<qor::FieldPolyline> &pieces) {
    hide_covered_pieces(pieces, section_ends, plain_join);
}

void OrvexView::ChooseChartAxes() {
    // Exactly two axes are left on. They start as x and y, and z can only enter by replacing the
    // one that is shorter on screen.
    chart_axes = {true, true, false};
    OrvexDoc *doc = GetDocument();
    if (!doc)
        return;
    const qor::window_projection::axes axes = to_window_of(doc->view).unit_axes();
    const double lx = axes.on_screen2(0), ly = axes.on_screen2(1), lz = axes.on_screen2(2);
    // For squared screen lengths x = 4, y = 0 and z = 9, z comes in and y goes out, leaving x and
    // z. Equal lengths keep x and y, and when z enters with x and y equal it is y that is dropped.
    if (lz > lx || lz > ly) {
        chart_axes.z = true;
        if (ly > lx)
            chart_axes.x = false;
        else
            chart_axes.y = false;
    }
}

int OrvexView::ChooseAbscissa() const {
    // i becomes the first axis switched on and a the second: flags for x and z give i = 0 and a =
    // 2. The fallbacks to 0 and 1 keep both indices valid if fewer flags are set.
    const bool flags[3] = {chart_axes.x, chart_axes.y, chart_axes.z};
    int i = 0;
    while (i < 3 && !flags[i])
        ++i;
    if (i == 3)
        i = 0;
    int a = i + 1;
    while (a < 3 && !flags[a])
        ++a;
    if (a == 3)
        a = 1;
    const OrvexDoc *doc = GetDocument();
    if (!doc || doc->field_draw.section_polylines.empty() ||
        doc->field_draw.section_polylines.front().points.empty())
        return i;
    const std::vector<V> &points = doc->field_draw.section_polylines.front().points;
    const V d = points.back() - points.front();
    const double span[3] = {std::abs(d.x), std::abs(d.y), std::abs(d.z)};
    // The axis along which the first polyline runs farther wins, and a tie keeps the first.
    // Between (0, 0, 0) and (1, 0, 5) the spans are 1 and 5, so z becomes the abscissa.
    return span[a] > span[i] ? a : i;
}

void OrvexView::DrawChart() {
    OrvexDoc *doc = GetDocument();
    if (!doc || doc->field_draw.section_polylines.empty() || !chart_in_view())
        return;
    const fieldDraw &fd = doc->field_draw;
    const double s =
        graph_size * 0.01 * fd.half_size * std::max(std::abs(chart_min), std::abs(chart_max));
    // The size is a percentage of the model's half size: 5 with a half size of 40 gives 2.
    const double arrow = arrow_size * 0.01 * fd.half_size;
    // Each polyline of two or more points with its values of the chart's function.
    struct drawn {
        const qor::FieldPolyline *line;
        std::vector<double> v;
    };
    // The graph point: the surface point lifted along its normal by its value.
    auto graph = [s](const drawn &d, int k) {
        return d.line->point(k) + d.line->normal(k) * (d.v[size_t(k)] * s);
    };
    std::vector<drawn> lines;
    for (const qor::FieldPolyline &p : fd.section_polylines) {
        if (p.size() < 2)
            continue;
        // The index is looked up once for each polyline; where there is none, the value is asked
        // for by the function's name.
        const int f = p.function_index(chart_function);
        drawn d{&p, std::vector<double>(size_t(p.size()))};
        for (int k = 0; k < p.size(); ++k)
            d.v[size_t(k)] = f >= 0 ? p.value(f, k) : p.value(chart_function, k);
        lines.push_back(std::move(d));
    }
    // Every consecutive pair of points whose values are both present.
    auto pairs = [&lines](auto each) {
        // A missing value takes out both pairs it belongs to. With the values 1, missing, 3, 4
        // only the last pair is passed on, so the graph shows a gap instead of a spike.
        for (const drawn &d : lines)
            for (int k = 0; k + 1 < d.line->size(); ++k)
                if (present(d.v[size_t(k)]) && present(d.v[size_t(k + 1)]))
                    each(d, k);
    };

    // Drawn on the surface it would lose the depth test to it: the whole
    // chart stands a little towards the viewer, which moves nothing on screen.
    double mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    // In OpenGL's column order the elements 2, 6 and 10 are the model-space direction of the eye's
    // z axis, which points at the viewer. Normalizing removes the view's scale, so the shift
    // depends on the model alone. The camera's model view must be current here.
    const V towards_viewer = V(mv[2], mv[6], mv[10]).normalized() * (0.002 * fd.half_size);
    // The push is matched by the pop on the last line; a return added between them would leave the
    // shift on the matrix stack.
    glPushMatrix();
    glTranslated(towards_viewer.x, towards_viewer.y, towards_viewer.z);
    glDisable(GL_LIGHTING);
    glLineWidth(3);
    if (cut_line) {
        glColor4d(0.7, 0.7, 0.7, 1);
        // The cut line runs through every point, including those with missing values, since it
        // shows the surface and not the function.
        for (const drawn &d : lines) {
            glBegin(GL_LINE_STRIP);
            for (const V &p : d.line->points)
                vertex(p);
            glEnd();
        }
    }
    if (outline) {
        glLineWidth(1);
        glColor4d(0.7, 0.7, 0.7, 1);
        glBegin(GL_LINES);
        for (const drawn &d : lines)
            for (int k : {0, d.line->size() - 1})
                if (present(d.v[size_t(k)])) {
                    vertex(d.line->point(k));
                    vertex(graph(d, k));
                }
        glEnd();
        glLineWidth(3);
        // Separate segments are used instead of a strip because pairs may skip points, and a strip
        // would bridge the gaps.
        glBegin(GL_LINES);
        pairs([&](const drawn &d, int k) {
            colour_of(chart_palette, d.v[size_t(k)]);
            vertex(graph(d, k));
            colour_of(chart_palette, d.v[size_t(k + 1)]);
            vertex(graph(d, k + 1));
        });
        glEnd();
    }
    if (vectors) {
        for (const drawn &d : lines)
            for (int k = 0; k < d.line->size(); ++k) {
                const double v = d.v[size_t(k)];
                if (!present(v))
                    continue;
                RGBA c;
                chart_palette.color_at(v, c);
                // The lift equals the one in graph, so the vector's tip lies on the graph line.
                const V P = d.line->point(k), along = d.line->normal(k) * (v * s);
                draw_segment(P, along, 3, 3, c, true);
                if (arrows)
                    draw_arrow_head(P + along, P, arrow, RGBA{1, 1, 1, 1});
            }
        // The vector drawing leaves the lights on.
        glDisable(GL_LIGHTING);
        glLineWidth(3);
    }
    // Filled between the surface and the graph: quadrilaterals, or else
    // triangles to the graph's mid point.
    if (triangle_graph || rectangular_graph) {
        // When both fillings are switched on, the quadrilaterals win.
        const bool quads = rectangular_graph;
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glBegin(quads ? GL_QUADS : GL_TRIANGLES);
        pairs([&](const drawn &d, int k) {
            const double a = d.v[size_t(k)], b = d.v[size_t(k + 1)];
            colour_of(chart_palette, a);
            vertex(d.line->point(k));
            colour_of(chart_palette, b);
            vertex(d.line->point(k + 1));
            // The corners go round the quadrilateral: surface k, surface k + 1, graph k + 1, graph
            // k. OpenGL keeps the current colour, so it is set only where the value changes.
            if (quads) {
                vertex(graph(d, k + 1));
                colour_of(chart_palette, a);
                vertex(graph(d, k));
            } else {
                // The mid point gets the colour of the mean value: for 2 and 6 it is that of 4.
                colour_of(chart_palette, (a + b) / 2);
                vertex((graph(d, k) + graph(d, k + 1)) * 0.5);
            }
        });
        glEnd();
    }
    glLineWidth(1);
    glPopMatrix();
}

// The Chart command, its update and the chart-in-view flag's two commands.
void OrvexView::install_chart_commands() {
    on_command(orvex::ID_TOOLS_CHART, [this] { OnChart(); });
    on_update(orvex::ID_TOOLS_CHART, [this](ui::cmd_ui &ui) { OnUpdateChart(ui); });
    for (int id : {ID_CHART_IN_VIEW, ID_CHART_IN_VIEW_REPAINT}) {
        // Both commands flip the same flag, and only the second asks for a redraw. The id is
        // captured by value because the loop variable is gone when the handler runs.
        on_command(id, [this, id] {
            chart_in_view() = !chart_in_view();
            if (id == ID_CHART_IN_VIEW_REPAINT)
                invalidate(false);
        });
        on_update(id, [this](ui::cmd_ui &ui) {
            // Without a section the item is greyed, yet its check mark still tells the flag's
            // state.
            ui.enable(chart_has_polyline());
            ui.set_check(chart_in_view());
        });
    }
}
