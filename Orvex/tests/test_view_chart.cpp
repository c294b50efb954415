// The chart along a line drawn across the model: the cut ordered by depth,
// thinned to what is seen along the line and joined; the axes that look
// longest; the Chart command with its title and update; and the chart drawn on
// the model, offscreen.
#include "orvex_fixture.h"
#include "render_probe.h"

#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/resources.h"
#include "orvex/spectrum_draw.h"

#include "ui/cursor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using orvex_test::add_block;
using orvex_test::describe;
using orvex_test::pixel;
using orvex_test::rgb8;
using orvex_test::V;

struct Orvex_Chart : orvex_test::app_fixture {
    static constexpr int width = 300, height = 200;
    const qor::field_viewing_gl *hooks = nullptr;
    dlgOptionsAppearance saved_options = appearance_options();

    void SetUp() override {
        app_fixture::SetUp();
        view->place({0, 0, width, height});
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
        // The camera alone, its own matrices and viewport: nothing asks GL.
        hooks = qor::field_viewing_hooks();
        qor::field_viewing_hooks() = nullptr;
        doc->view.set_viewport(width, height);
    }
    void TearDown() override {
        qor::field_viewing_hooks() = hooks;
        field_chart().Hide();
        appearance_options() = saved_options;
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
        chart_in_view() = true;
    }

    // The blocks fitted in the front view with "Cp" current.
    void show() {
        doc->field_draw.reset();
        doc->field_draw.active_function = "Cp";
        doc->UpdateField(true, false);
    }
    // Block b moved by (dx, dy) with z = z0 + slope x (its own x, from 0).
    void move_block(int b, double dx, double dy, double z0, double slope = 0) {
        for (int n = 0; n < doc->master.nodes[b].size; ++n) {
            V &p = doc->master.nodes[b].data[n];
            p = V(p.x + dx, p.y + dy, z0 + slope * p.x);
        }
    }
    // The client pixel (y down) of a model point of the fitted, unturned view.
    ui::point client(double x, double y) const {
        const fieldDraw &fd = doc->field_draw;
        const double k = height / (2 * fd.half_size);
        return {int(std::lround(width / 2 + (x - fd.box_centre.x) * k)),
                int(std::lround(height - 1 - (height / 2 + (y - fd.box_centre.y) * k)))};
    }
    void build(ui::point a, ui::point b, bool visible_only) {
        view_interaction().outline_points = {a, b};
        view->BuildChart(true, visible_only);
    }
    std::vector<qor::FieldPolyline> &chart() { return doc->field_draw.section_polylines; }
};

// Point count and the z range of a chart polyline.
struct shape {
    int points;
    double z_min, z_max;
};

std::vector<shape> shapes_of(const std::vector<qor::FieldPolyline> &lines) {
    std::vector<shape> out;
    for (const qor::FieldPolyline &p : lines) {
        shape s{p.size(), 1e300, -1e300};
        for (const V &q : p.points) {
            s.z_min = std::min(s.z_min, q.z);
            s.z_max = std::max(s.z_max, q.z);
        }
        out.push_back(s);
    }
    return out;
}

TEST_F(Orvex_Chart, build_orders_thins_and_joins_the_cut_or_keeps_the_chart_with_its_message) {
    // A: 0..4 x 0..4 at z = 0. B: behind A, x 1.5..3.5, y 0.5..1.5, z = -1.
    // C: x 1.5..3.5, y 3..4, rising from z = -1 to 2 through A's plane.
    add_block(doc->master, 5, 5, 0, 0);
    add_block(doc->master, 3, 2, 0, 100);
    add_block(doc->master, 3, 2, 0, 200);
    move_block(1, 1.5, 0.5, -1);
    move_block(2, 1.5, 3, -1, 1.5);
    show();
    ASSERT_DOUBLE_EQ(doc->field_draw.half_size, 2);
    const std::string too_short = "Projection line is too short\nChart can not be redrawn!";
    const std::string no_piece = "Number of intersection points is too small\nChart can not be "
                                 "redrawn!";
    struct row {
        const char *what;
        ui::point a, b;
        bool visible_only;
        std::vector<shape> expected;
        std::string message;
    };
    const std::vector<row> rows = {
        {"horizontal, B wholly behind A goes",
         client(-0.5, 1.3),
         client(4.5, 1.3),
         true,
         {{5, 0, 0}},
         ""},
        {"horizontal, all",
         client(-0.5, 1.3),
         client(4.5, 1.3),
         false,
         {{5, 0, 0}, {3, -1, -1}},
         ""},
        {"a line under 4 pixels keeps the chart",
         {100, 100},
         {103, 97},
         false,
         {{5, 0, 0}, {3, -1, -1}},
         too_short},
        // Vertical: only window y tells the pieces apart along the line. C's
        // piece lies in front of A's by 0.05 and starts the chart.
        {"steep, B wholly behind A goes",
         client(2.2, -0.5),
         client(2.2, 4.5),
         true,
         {{2, 0.05, 0.05}, {5, 0, 0}},
         ""},
        {"steep, all",
         client(2.2, -0.5),
         client(2.2, 4.5),
         false,
         {{2, 0.05, 0.05}, {5, 0, 0}, {2, -1, -1}},
         ""},
        // C's first cell is partly behind A and stays; its second hides A's
        // last two cells.
        {"partly behind stays",
         client(-0.5, 3.5),
         client(4.5, 3.5),
         true,
         {{3, -1, 2}, {3, 0, 0}},
         ""},
        {"partly behind, all",
         client(-0.5, 3.5),
         client(4.5, 3.5),
         false,
         {{3, -1, 2}, {5, 0, 0}},
         ""},
        {"no piece empties the chart", client(-0.5, 4.5), client(4.5, 4.5), true, {}, no_piece},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const size_t shown_before = script.messages().size();
        if (!r.message.empty())
            script->answer(ui::IDOK, r.message);
        build(r.a, r.b, r.visible_only);
        const std::vector<std::string> messages = script.messages();
        if (r.message.empty()) {
            EXPECT_EQ(messages.size(), shown_before);
        } else {
            ASSERT_EQ(messages.size(), shown_before + 1);
            EXPECT_EQ(messages.back(), r.message);
        }
        const std::vector<shape> got = shapes_of(chart());
        ASSERT_EQ(got.size(), r.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].points, r.expected[i].points) << i;
            EXPECT_NEAR(got[i].z_min, r.expected[i].z_min, 1e-9) << i;
            EXPECT_NEAR(got[i].z_max, r.expected[i].z_max, 1e-9) << i;
        }
        if (r.message != no_piece) {
            EXPECT_TRUE(view_interaction().outline_points.empty());
        }
    }
}

TEST_F(Orvex_Chart, ends_within_the_tolerance_join_and_apart_they_follow_their_depth) {
    // D: x 0..2 at z = 0; E: x 2 + gap .. 4 + gap at its own z. The
    // tolerance is 0.001 of the half size, about 0.002.
    struct row {
        double gap, e_z;
        std::vector<double> first_x; // of each chart polyline
    };
    const row rows[] = {
        {0.001, 0, {0}},
        {0.004, 0, {0, 2.004}},
        {0.004, 0.5, {2.004, 0}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.gap);
        doc->master.assign(orvex_test::master_t());
        add_block(doc->master, 3, 2, 0, 0);
        add_block(doc->master, 3, 2, 0, 10);
        move_block(1, 2 + r.gap, 0, r.e_z);
        show();
        build(client(-0.5, 0.5), client(4.5, 0.5), true);
        ASSERT_EQ(chart().size(), r.first_x.size());
        for (size_t i = 0; i < chart().size(); ++i)
            EXPECT_NEAR(std::min(chart()[i].points.front().x, chart()[i].points.back().x),
                        r.first_x[i], 1e-9);
        // The chart window shows the same polylines and function.
        EXPECT_EQ(field_chart().polylines.size(), chart().size());
        EXPECT_EQ(field_chart().functionName, "Cp");
    }
    EXPECT_EQ(chart()[0].size() + chart()[1].size(), 6);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(Orvex_Chart, before_the_spectrum_bar_took_a_function_the_chart_takes_its_range) {
    add_block(doc->master, 3, 2, 0, 4); // Cp 4 .. 9
    show();
    ASSERT_EQ(spectrum_draw().minimum, -DBL_MAX);
    build(client(-0.5, 0.5), client(2.5, 0.5), true);
    ASSERT_EQ(chart().size(), 1u);
    EXPECT_EQ(view->chart_min, 4);
    EXPECT_EQ(view->chart_max, 9);
    EXPECT_EQ(view->chart_palette.minimum, 4);
    // Once it has limits they are the chart's.
    spectrum_draw().minimum = 5;
    spectrum_draw().maximum = 6;
    build(client(-0.5, 0.5), client(2.5, 0.5), true);
    EXPECT_EQ(view->chart_min, 5);
    EXPECT_EQ(view->chart_max, 6);
}

TEST_F(Orvex_Chart, the_two_axes_that_look_longest_are_flagged) {
    add_block(doc->master, 3, 2, 0, 0);
    show();
    struct row {
        const char *view;
        double degrees, x, y, z;
        bool ax, ay, az;
    };
    const row rows[] = {
        {"front", 0, 0, 1, 0, true, true, false},       {"back", 180, 0, 1, 0, true, true, false},
        {"top", 90, 1, 0, 0, true, false, true},        {"bottom", -90, 1, 0, 0, true, false, true},
        {"left", 90, 0, 1, 0, false, true, true},       {"right", -90, 0, 1, 0, false, true, true},
        {"60 about x", 60, 1, 0, 0, true, false, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.view);
        doc->view.rotate_about(r.degrees, V(r.x, r.y, r.z), false);
        view->chart_axes = {false, false, true};
        view->ChooseChartAxes();
        EXPECT_EQ(view->chart_axes.x, r.ax);
        EXPECT_EQ(view->chart_axes.y, r.ay);
        EXPECT_EQ(view->chart_axes.z, r.az);
    }
}

TEST_F(Orvex_Chart, the_abscissa_is_the_flagged_axis_of_the_longer_span_the_first_on_equal) {
    struct row {
        bool ax, ay, az;
        V last; // the first polyline runs from the origin to here
        int expected;
    };
    const row rows[] = {
        {true, true, false, V(2, 2, 9), 0},  {true, true, false, V(2, -3, 0), 1},
        {false, true, true, V(9, 2, -2), 1}, {false, true, true, V(0, 1, 3), 2},
        {true, false, true, V(1, 5, 1), 0},  {false, false, false, V(1, 2, 0), 1},
        {false, false, true, V(5, 1, 9), 2},
    };
    for (const row &r : rows) {
        qor::FieldPolyline p;
        p.push_back(V(0, 0, 0), 0);
        p.push_back(r.last * 0.5, 0);
        p.push_back(r.last, 0);
        chart() = {p};
        view->chart_axes = {r.ax, r.ay, r.az};
        EXPECT_EQ(view->ChooseAbscissa(), r.expected) << r.last.x << " " << r.last.y;
    }
}

TEST_F(Orvex_Chart, the_command_titles_the_window_and_clear_chart_empties_it_and_leaves_the_mode) {
    const std::string path = grid("wing.xyz", {0});
    ASSERT_TRUE(doc->on_open_document(path));
    doc->set_path_name(path, true);
    show();
    ASSERT_TRUE(enabled(orvex::ID_TOOLS_CHART));
    frame().user_command(orvex::ID_TOOLS_CHART);
    EXPECT_TRUE(view_interaction().chart_shown);
    EXPECT_TRUE(field_chart().IsShown());
    EXPECT_EQ(field_chart().window_text(), "wing (Cp)");
    EXPECT_EQ(view->mouse_mode, MouseMode::Chart);
    EXPECT_EQ(view->current_cursor, ui::load_cursor(orvex::IDC_LINE));
    EXPECT_TRUE(ui::query_command_state(frame(), orvex::ID_TOOLS_CHART).checked());

    build(client(-0.5, 0.5), client(2.5, 0.5), true);
    ASSERT_EQ(chart().size(), 1u);
    EXPECT_EQ(view->chart_function, "Cp");
    // The two unplaced commands toggle the chart in the view.
    EXPECT_TRUE(enabled(33071));
    frame().user_command(33071);
    EXPECT_FALSE(chart_in_view());
    EXPECT_FALSE(ui::query_command_state(frame(), 33076).checked());
    frame().user_command(33076);
    EXPECT_TRUE(chart_in_view());
    // Closing keeps the polylines; opening again hands them to the window.
    frame().user_command(orvex::ID_TOOLS_CHART);
    EXPECT_FALSE(field_chart().IsShown());
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
    EXPECT_EQ(chart().size(), 1u);
    field_chart().polylines.clear();
    spectrum_draw().minimum = -2;
    spectrum_draw().maximum = 7;
    frame().user_command(orvex::ID_TOOLS_CHART);
    EXPECT_EQ(field_chart().polylines.size(), 1u);
    EXPECT_EQ(view->chart_min, -2);
    EXPECT_EQ(view->chart_max, 7);

    frame().user_command(orvex::ID_TOOLS_CLEAR_CHART);
    EXPECT_TRUE(chart().empty());
    EXPECT_EQ(view->chart_function, "");
    EXPECT_FALSE(field_chart().IsShown());
    EXPECT_FALSE(view_interaction().chart_shown);
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
}

TEST_F(Orvex_Chart, the_update_closes_the_chart_without_a_current_function_and_family_fields) {
    ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0})));
    show();
    frame().user_command(orvex::ID_TOOLS_CHART);
    ASSERT_TRUE(view_interaction().chart_shown);
    appearance_options().field_from_family = 1;
    EXPECT_FALSE(enabled(orvex::ID_TOOLS_CHART));
    EXPECT_TRUE(view_interaction().chart_shown) << "a family field only disables";
    appearance_options().field_from_family = 0;
    EXPECT_TRUE(enabled(orvex::ID_TOOLS_CHART));
    doc->field_draw.active_function.clear();
    EXPECT_FALSE(enabled(orvex::ID_TOOLS_CHART));
    EXPECT_FALSE(view_interaction().chart_shown);
    EXPECT_FALSE(field_chart().IsShown());
    EXPECT_EQ(view->mouse_mode, MouseMode::Idle);
}

// The chart drawn on the model, offscreen: a cut line across a flat block and
// graphs lifted along (0, 1, 0) so that they show in the front view.
struct Orvex_ChartFrames : Orvex_Chart {
    void SetUp() override {
        Orvex_Chart::SetUp();
        qor::field_viewing_hooks() = hooks; // GL draws these frames
        add_block(doc->master, 5, 5, 0, 0);
        show();
        doc->field_draw.axes_tripod = false;
        view->chart_min = 0;
        view->chart_max = 1;
    }
    ui::dib frame() {
        ui::dib d;
        EXPECT_EQ(view->render_picture(width, height, d), "");
        return d;
    }
    // Window pixel (y up) of a model point.
    ui::point at(double x, double y) const {
        const ui::point c = client(x, y);
        return {c.x, height - 1 - c.y};
    }
    // One polyline along y = 2 in front of the block, values v, normals +y.
    void lay_line(const std::vector<double> &v) {
        qor::FieldPolyline p;
        p.names = {"Cp"};
        p.values = {{}};
        for (size_t i = 0; i < v.size(); ++i) {
            p.push_back(V(0.5 + double(i), 2, 0.01), V(0, 1, 0), 0);
            p.values[0].push_back(v[i]);
        }
        view->chart_function = "Cp";
        chart() = {p};
    }
    // The pixels of the rectangle (window, y up) that differ from the plain frame.
    static int changed(const ui::dib &d, const ui::dib &plain, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
                if (!orvex_test::close_to(pixel(d, x, y), pixel(plain, x, y), 2))
                    ++n;
        return n;
    }
    // Which pixels differ from the plain frame.
    static std::vector<bool> mask(const ui::dib &d, const ui::dib &plain) {
        std::vector<bool> m;
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x)
                m.push_back(!orvex_test::close_to(pixel(d, x, y), pixel(plain, x, y), 2));
        return m;
    }
};

TEST_F(Orvex_ChartFrames, the_cut_line_is_drawn_grey_on_the_surface) {
    qor::field_viewing_hooks() = nullptr;
    build(client(-0.5, 2.3), client(4.5, 2.3), true);
    qor::field_viewing_hooks() = hooks;
    ASSERT_EQ(chart().size(), 1u);
    view->cut_line = true;
    const ui::dib d = frame();
    const rgb8 grey{179, 179, 179};
    for (double x : {0.3, 1.7, 2.5, 3.9}) {
        const ui::point p = at(x, 2.3);
        EXPECT_TRUE(orvex_test::colour_near(d, p.x, p.y, grey, 1, 3))
            << x << " " << describe(pixel(d, p.x, p.y));
    }
    chart_in_view() = false;
    const ui::dib hidden = frame();
    const ui::point p = at(1.7, 2.3);
    EXPECT_FALSE(orvex_test::colour_near(hidden, p.x, p.y, grey, 1, 3));
}

TEST_F(Orvex_ChartFrames, nothing_of_the_graph_touches_a_missing_value) {
    view->cut_line = false;
    view->graph_size = 2.5e-8; // a value of 1e9 lifts by half a model unit
    lay_line({});
    const ui::dib plain = frame();
    // The third value is missing (-1e9, which would lie at y = 1.5), or just
    // not (-9.99e8); the others stand at y = 3.
    struct row {
        const char *what;
        bool outline, triangles, rectangles, vectors;
    };
    const row rows[] = {{"outline", true, false, false, false},
                        {"triangles", false, true, false, false},
                        {"rectangles", false, false, true, false},
                        {"vectors", false, false, false, true}};
    const ui::point a = at(0.5, 2), b = at(1.5, 3), below = at(0, 1.8), gap = at(2.3, 1.3),
                    gap_end = at(2.7, 3.2), above = at(0, 3.2);
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        view->outline = r.outline;
        view->triangle_graph = r.triangles;
        view->rectangular_graph = r.rectangles;
        view->vectors = r.vectors;
        view->arrows = r.vectors;
        lay_line({2e9, 2e9, -1e9, 2e9});
        const ui::dib d = frame();
        // Drawn over the first two points ...
        EXPECT_GT(changed(d, plain, a.x, a.y, b.x, b.y), 0);
        // ... and nothing below y = 1.8, above 3.2 or over the missing point.
        EXPECT_EQ(changed(d, plain, 0, 0, width - 1, below.y), 0);
        EXPECT_EQ(changed(d, plain, 0, above.y, width - 1, height - 1), 0);
        EXPECT_EQ(changed(d, plain, gap.x, gap.y, gap_end.x, gap_end.y), 0);
        lay_line({2e9, 2e9, -9.99e8, 2e9});
        EXPECT_GT(changed(frame(), plain, gap.x, gap.y, gap_end.x, gap_end.y), 0);
    }
}

TEST_F(Orvex_ChartFrames, the_graph_scale_takes_the_larger_end_of_the_chart_range) {
    view->cut_line = false;
    view->rectangular_graph = true;
    view->graph_size = 10;
    lay_line({});
    const ui::dib plain = frame();
    lay_line({0.5, 1, -0.5, 0.25});
    auto drawn_with = [&](double lo, double hi) {
        view->chart_min = lo;
        view->chart_max = hi;
        return mask(frame(), plain);
    };
    const std::vector<bool> two = drawn_with(0, 2);
    EXPECT_EQ(drawn_with(-2, 1), two);
    EXPECT_NE(drawn_with(0, 1), two);
    // A range of (0, 0) lays the graph flat: the quadrilaterals have no area.
    const std::vector<bool> flat = drawn_with(0, 0);
    EXPECT_EQ(std::count(flat.begin(), flat.end(), true), 0);
    view->outline = true;
    view->rectangular_graph = false;
    const std::vector<bool> line = drawn_with(0, 0);
    view->outline = false;
    view->cut_line = true;
    EXPECT_EQ(drawn_with(0, 0), line) << "the flat graph lies on the cut line";
}

} // namespace
