// The ROI tools: the mask helpers, and boxes, polygons, "ROI All" and "Invert
// ROI" driven by mouse sequences through the headless view.
#include "view_fixture.h"

#include "pictra/resources.h"
#include "pictra/roi_tools.h"

#include "api/generic_error.h"
#include "ui/cursor.h"
#include "ui/dc.h"
#include "ui/script_file.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;
using ui::mouse_kind;
using points = std::vector<ui::point>;
using predicate = std::function<bool(int, int)>;

// "" when the ROI is exactly the pixels the predicate names, else the first
// few that differ and their count.
std::string roi_differs(const qor::image& im, const predicate& inside) {
    // The count goes up only for a pixel that differs, and only the first five are listed: with 7
    // wrong pixels the text holds five coordinates and then "7 pixels differ". An empty string
    // means equality, so a failing EXPECT_EQ prints where the ROI is wrong.
    std::ostringstream out;
    int wrong = 0;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            if (im.roi_mask()(x, y) != inside(x, y) && ++wrong <= 5)
                out << "(" << x << ", " << y << ") ";
    if (wrong)
        out << wrong << " pixels differ";
    return out.str();
}

// The predicate of a full ROI, for use with roi_differs.
bool everything(int, int) { return true; }

TEST(Pictra_RoiTools, roi_is_full_needs_a_mask_and_holds_for_no_pixels) {
    qor::image none;
    none.create({4, 4}, true, true, false, 5);
    try {
        roi_is_full(none);
        // Reached only when the call above returns normally, which turns a missing exception into
        // a failure.
        ADD_FAILURE() << "no AlgoError";
    } catch (const qor::AlgoError& e) {
        EXPECT_STREQ(e.what, "Algorithm error!");
        EXPECT_STREQ(e.file, "image.h");
        EXPECT_EQ(e.line, 351);
    }

    qor::image empty;
    empty.recreate(0, 0);
    // Checked first, so that the result below speaks of a mask without pixels and not of a missing
    // mask.
    ASSERT_TRUE(empty.has_roi());
    EXPECT_TRUE(roi_is_full(empty));

    qor::image im;
    im.recreate(5, 3);
    EXPECT_TRUE(roi_is_full(im));
    // (4, 2) is the last pixel of the 5 x 3 image, so a scan that stopped early would still call
    // the ROI full.
    im.roi()(4, 2) = false;
    EXPECT_FALSE(roi_is_full(im));
}

TEST(Pictra_RoiTools, fill_polygon_moves_border_vertices_inwards) {
    struct clamp_case {
        const char* what;
        int nx, ny;
        // fill_polygon changes the vertices in place; moved is what it must leave in the vector.
        points vertices, moved;
        predicate roi; // from an empty ROI, seeded at (5, 5)
    };
    // Coordinates are brought into 1..n-2: with 10 columns 0 becomes 1 and 9 becomes 8, with 6
    // rows 5 becomes 4. Two columns leave no such range (1..0), so x stays even at -50 or 70. In
    // the filled square the last row is left out: the vertices reach y = 8 but the ROI ends at y =
    // 7, while x = 8 belongs to it.
    const clamp_case cases[] = {
        {"a square on the border", 10, 10, {{0, 0}, {9, 0}, {9, 9}, {0, 9}},
         {{1, 1}, {8, 1}, {8, 8}, {1, 8}},
         [](int x, int y) { return x >= 1 && x <= 8 && y >= 1 && y <= 7; }},
        {"two columns leave x as it is", 2, 6, {{0, 0}, {1, 5}, {0, 5}}, {{0, 1}, {1, 4}, {0, 4}},
         nullptr},
        {"vertices far off a narrow image", 2, 6, {{-50, 0}, {70, 5}, {0, 5}},
         {{-50, 1}, {70, 4}, {0, 4}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qor::image im;
        im.recreate(c.nx, c.ny);
        im.fill_roi(false);
        // A copy, because the call alters its vertices and the table is const.
        points v = c.vertices;
        fill_polygon(im, v, {5, 5});
        EXPECT_EQ(v, c.moved);
        // Cases with a null predicate check the vertices alone; calling an empty std::function
        // would throw.
        if (c.roi) {
            EXPECT_EQ(roi_differs(im, c.roi), "");
        }
    }

    // Fewer than 3 vertices: nothing, not even the emptying of a full ROI.
    qor::image im;
    // recreate leaves a full ROI, so any emptying by the call would show below.
    im.recreate(10, 10);
    points two{{0, 0}, {5, 5}};
    fill_polygon(im, two, {5, 5});
    EXPECT_EQ(two, (points{{0, 0}, {5, 5}}));
    EXPECT_TRUE(roi_is_full(im));
}

// 100 x 100 in 414 x 414: 4 window pixels a pixel, destination {7, 7, 407, 407}.
struct Roi : view_fixture {
    qor::image* im = nullptr;
    Roi() {
        im = show(make_image(100, 100, "Pressure"));
        size_view(414, 414);
        draw();
    }
    // The window point for a pixel of the image, through the view's current geometry, so it
    // follows the zoom in force when it is called.
    ui::point at(int x, int y) const { return view->geometry.window_point(x, y); }
    void click(ui::point pt) {
        mouse(mouse_kind::left_down, pt, ui::MK_LBUTTON);
        mouse(mouse_kind::left_up, pt);
    }
    // Needs a view with no tool running: with one running, the command would only end it, and the
    // assertion catches that. A failed ASSERT leaves this helper only, not the test that called
    // it.
    void box(ui::point from, ui::point to) {
        command(pictra::ID_ROI_BOXES);
        ASSERT_EQ(view->tools.state, tool_roi_box);
        drag(from, to);
    }
};

// The script's mouse steps reach the view as its own events do: the same box.
TEST_F(Roi, a_scripts_mouse_steps_draw_the_box_the_views_events_draw) {
    const ui::point from = at(12, 21), to = at(47, 60);
    // The script takes the same window coordinates as the mouse events, written as "x y".
    auto xy = [](ui::point p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    ui::script_file file;
    ui::script_failure failure;
    ASSERT_TRUE(ui::parse_script("command " + std::to_string(pictra::ID_ROI_BOXES) +
                                     "\nmouse down " + xy(from) + "\nmouse move " + xy(to) +
                                     "\nmouse up " + xy(to) + "\n",
                                 "box.txt", file, failure));
    std::vector<std::string> reports;
    ui::script_hooks hooks;
    // The reported lines are kept so that a failing run can print them.
    hooks.report = [&](const std::string& line) { reports.push_back(line); };
    ASSERT_TRUE(ui::run_script(file, hooks)) << testing::PrintToString(reports);
    // Filled row by row, so pixel (x, y) is found at y * nx + x when the second box is compared.
    std::vector<bool> scripted;
    for (int y = 0; y < im->ny; ++y)
        for (int x = 0; x < im->nx; ++x)
            scripted.push_back(im->roi_mask()(x, y));

    // Makes the ROI full again, so the next box replaces it. Without this the box would be added
    // to the scripted one, and a drag that drew nothing would pass.
    command(pictra::ID_ROI_ALL);
    box(from, to);
    EXPECT_EQ(roi_differs(*im, [&](int x, int y) { return scripted[size_t(y * im->nx + x)]; }), "");
    // Comparing the two boxes with each other would miss an error they share, so the bounds are
    // checked as well: the pixel where the drag ends is left out, giving x 12..46 and y 21..59.
    EXPECT_EQ(roi_differs(*im, [](int x, int y) { return x >= 12 && x < 47 && y >= 21 && y < 60; }),
              "");
}

TEST_F(Roi, boxes_add_to_the_roi_and_replace_a_full_one) {
    // Upper bounds are exclusive: in(10, 20, 30, 25) covers 20 x 5 pixels.
    auto in = [](int x0, int y0, int x1, int y1) {
        return [=](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    };
    struct box_case {
        const char* what;
        ui::point from, to;
    };
    // The three drags join opposite corners of one rectangle in different directions and must give
    // the same pixels.
    const box_case cases[] = {
        {"down at (10, 20), up at (30, 25)", at(10, 20), at(30, 25)},
        {"the reverse drag", at(30, 25), at(10, 20)},
        {"from the other corners", at(10, 25), at(30, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a full ROI, which the box replaces; otherwise the box of the case
        // before would hide a failure.
        command(pictra::ID_ROI_ALL);
        doc->set_modified_flag(false);
        box(c.from, c.to);
        EXPECT_EQ(roi_differs(*im, in(10, 20, 30, 25)), "");
        EXPECT_TRUE(doc->is_modified());
        EXPECT_EQ(view->tools.state, tool_none);
        // Finishing the box also has to give back the cursor: the count is at 0 again and no clip
        // rectangle remains.
        EXPECT_EQ(view->cursor_count, 0);
        ui::rect clip;
        EXPECT_FALSE(ui::get_clip_cursor(clip));
    }

    // No "ROI All" comes before this box, so the ROI of the last case is still there and the new
    // box joins it.
    box(at(50, 50), at(55, 60));
    EXPECT_EQ(roi_differs(*im, [&](int x, int y) {
                  return in(10, 20, 30, 25)(x, y) || in(50, 50, 55, 60)(x, y);
              }),
              "");
    // The display shows it: the indices inside and outside the ROI differ.
    const std::uint8_t* bits = doc->find_bitmap_bits();
    EXPECT_NE(bits[20 * 100 + 10], bits[20 * 100 + 9]);
}

TEST_F(Roi, invert_twice_restores_and_a_running_tool_only_ends) {
    command(pictra::ID_ROI_ALL);
    box(at(10, 20), at(30, 25));
    const auto box_only = [](int x, int y) { return x >= 10 && x < 30 && y >= 20 && y < 25; };

    command(pictra::ID_ROI_INVERT);
    EXPECT_EQ(roi_differs(*im, [&](int x, int y) { return !box_only(x, y); }), "");
    command(pictra::ID_ROI_INVERT);
    EXPECT_EQ(roi_differs(*im, box_only), "");

    // start begins a tool and then is the command given while it waits. The second command must
    // not do its own work: Invert inverts nothing and the ROI tools do not start.
    struct running_case {
        const char* what;
        int start, then;
    };
    const running_case cases[] = {
        {"Invert ROI while the box tool waits", pictra::ID_ROI_BOXES, pictra::ID_ROI_INVERT},
        {"ROI by Boxes while the box tool waits", pictra::ID_ROI_BOXES, pictra::ID_ROI_BOXES},
        {"ROI by Boxes while the zoom box waits", pictra::ID_ZOOM_IN, pictra::ID_ROI_BOXES},
        {"ROI by Polygon while the polygon tool waits", pictra::ID_ROI_POLYGON,
         pictra::ID_ROI_POLYGON},
        {"ROI by Polygon while the box tool waits", pictra::ID_ROI_BOXES,
         pictra::ID_ROI_POLYGON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc->set_modified_flag(false);
        command(c.start);
        EXPECT_NE(view->tools.state, tool_none);
        command(c.then);
        // Also what the next case relies on, since its first command starts a tool only when none
        // is running.
        EXPECT_EQ(view->tools.state, tool_none);
        EXPECT_EQ(roi_differs(*im, box_only), "");
        EXPECT_FALSE(doc->is_modified());
        EXPECT_EQ(ui::get_cursor(), view->arrow_cursor);
    }
}

// The triangle (20, 20), (60, 20), (40, 50): the edges' pixels on rows 20..49.
int left_edge(int r) { return 20 + int(std::trunc((r - 20) * (20.0 / 30.0))); }
// Truncation goes towards zero, so both edges lag behind the exact line: on row 22 the offsets
// 1.33 and -1.33 become 1 and -1, giving 21 and 59. On row 35 the edges are at 30 and 50.
int right_edge(int r) { return 60 + int(std::trunc((r - 20) * (-20.0 / 30.0))); }
// Row 50, that of the lowest vertex in the list, is left out, as in the filled square above.
bool on_or_in(int x, int y) {
    return y >= 20 && y < 50 && x >= left_edge(y) && x <= right_edge(y);
}
// Without the edge pixels: on row 49 the edges are 39 and 41, so only x = 40 remains. Choosing the
// outside adds everything but these, so the edges belong to the ROI whichever side is chosen.
bool strictly_in(int x, int y) {
    return y >= 20 && y < 50 && x > left_edge(y) && x < right_edge(y);
}

TEST_F(Roi, a_polygon_adds_its_inside_or_its_outside) {
    struct polygon_case {
        const char* what;
        ui::point choose;
        predicate roi;
    };
    // The third case lies on rows the triangle crosses, so being outside cannot be decided by the
    // row alone.
    const polygon_case cases[] = {
        {"a click inside: the inside and the edges", at(40, 30), on_or_in},
        {"a click outside: all but the inner pixels", at(80, 80),
         [](int x, int y) { return !strictly_in(x, y); }},
        {"a click right of the triangle on its rows", at(90, 30),
         [](int x, int y) { return !strictly_in(x, y); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        command(pictra::ID_ROI_ALL);
        doc->set_modified_flag(false);
        command(pictra::ID_ROI_POLYGON);
        EXPECT_EQ(view->tools.state, tool_roi_polygon);
        EXPECT_EQ(view->tools.polygon_state, 0);
        EXPECT_EQ(ui::get_cursor(), view->line_cursor);
        click(at(20, 20));
        // The state goes from 0 before the first vertex to 1 while vertices are added, then to 2
        // once the outline is closed and the next click chooses a side.
        EXPECT_EQ(view->tools.polygon_state, 1);
        click(at(60, 20));
        click(at(40, 50));
        EXPECT_EQ(view->tools.polygon_state, 1);
        // Within 8 window pixels of the first vertex, and on its pixel.
        click(at(20, 20));
        EXPECT_EQ(view->tools.polygon_state, 2);
        EXPECT_EQ(ui::get_cursor(), view->polygon_close_cursor);
        // Three corners and the closing click, which is stored as a point too.
        EXPECT_EQ(view->tools.polygon.size(), 4u);
        click(c.choose);
        EXPECT_EQ(view->tools.polygon_state, 0);
        EXPECT_TRUE(view->tools.polygon.empty());
        EXPECT_EQ(view->tools.state, tool_none);
        EXPECT_TRUE(doc->is_modified());
        EXPECT_EQ(roi_differs(*im, c.roi), "");
    }

    // A polygon added to a ROI that is not full keeps what was there.
    command(pictra::ID_ROI_ALL);
    // This box replaces the full ROI, so the polygon that follows meets one that is not full and
    // has to be added to it.
    box(at(0, 90), at(10, 95));
    command(pictra::ID_ROI_POLYGON);
    // Three corners, the closing click on the first vertex, then the click that chooses the
    // inside.
    for (const ui::point& p : {at(20, 20), at(60, 20), at(40, 50), at(20, 20), at(40, 30)})
        click(p);
    EXPECT_EQ(roi_differs(*im,
                          [](int x, int y) {
                              return on_or_in(x, y) || (x < 10 && y >= 90 && y < 95);
                          }),
              "");
}

TEST_F(Roi, a_polygon_of_two_vertices_changes_nothing_but_ends) {
    command(pictra::ID_ROI_ALL);
    doc->set_modified_flag(false);
    command(pictra::ID_ROI_POLYGON);
    click(at(20, 20));
    // Closes at once, so the polygon holds two points, fewer than the three that fill_polygon
    // needs. The ROI stays full, yet finishing the tool still marks the document modified.
    click(at(20, 20));
    EXPECT_EQ(view->tools.polygon_state, 2);
    click(at(50, 50));
    EXPECT_EQ(roi_differs(*im, everything), "");
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(view->tools.state, tool_none);
    EXPECT_EQ(view->tools.polygon_state, 0);
}

TEST_F(Roi, the_closing_click_is_near_the_first_vertex_or_on_its_pixel) {
    // Zoomed to 25 x 25 pixels: 16 window pixels a pixel, the first vertex
    // (20, 20) drawn at its corner (167, 247).
    doc->zoom_rect = doc->prev_zoom_rect = {10, 10, 35, 35};
    draw();
    ASSERT_EQ(view->geometry.kx, 16.0);
    // The centre of the pixel: 8 right of its corner (167, 247) and 8 above it, since y grows
    // upwards in the image and downwards in the window.
    ASSERT_EQ(view->geometry.window_point(20, 20), (ui::point{175, 239}));
    struct closing_case {
        const char* what;
        ui::point click;
        int state;
    };
    // Either test closes the polygon. (180, 234) is 13 off both ways but on the vertex's pixel;
    // (165, 249) is on another pixel but only 2 off. At 8 off, on another pixel, it stays open, so
    // the distance must be below 8.
    const closing_case cases[] = {
        {"its pixel, 13 window pixels off", {180, 234}, 2},
        {"another pixel 2 window pixels off", {165, 249}, 2},
        {"7 window pixels off both ways", {174, 240}, 2},
        {"8 window pixels left, on the next pixel", {159, 247}, 1},
        {"8 window pixels down, on the next pixel", {167, 255}, 1},
        {"another pixel farther off", {150, 260}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        command(pictra::ID_ROI_POLYGON);
        click(view->geometry.window_point(20, 20));
        click(view->geometry.window_point(30, 20));
        click(c.click);
        EXPECT_EQ(view->tools.polygon_state, c.state);
        // The click is stored as a point whether it closes the polygon or not.
        EXPECT_EQ(view->tools.polygon.size(), 3u);
        // Without this the next case's command would find the tool running and only end it.
        view->EndTool(true);
    }
}

TEST_F(Roi, the_polygon_in_progress_draws_inverted_edges_between_plain_squares) {
    // The state is set by hand instead of by clicks. The vertices are image pixels, while
    // previous_point is in window coordinates.
    view->tools.polygon = {{20, 20}, {60, 20}};
    view->tools.polygon_state = 1;
    view->tools.previous_point = {247, 207};
    ui::image_dc dc(414, 414);
    // White matters to the probes: an inverted pixel turns black and, inverted again, white, while
    // a plainly drawn one stays black.
    dc.fill_rect({0, 0, 414, 414}, ui::brush::solid(ui::rgb(255, 255, 255)));
    // Vertex corners (87, 327) and (247, 327); the last edge runs to (247, 207).
    const ui::colorref black = 0, white = ui::rgb(255, 255, 255);
    struct probe {
        ui::point p;
        ui::colorref once, twice;
    };
    const probe probes[] = {
        {{167, 327}, black, white}, // on the edge between the vertices
        {{247, 267}, black, white}, // on the line to the previous point
        {{85, 325}, black, black},  // the square's outline at the first vertex
        {{249, 329}, black, black}, // and at the second
    };
    view->DrawPolygonInProgress(dc);
    for (const auto& q : probes)
        EXPECT_EQ(dc.get_pixel(q.p.x, q.p.y), q.once) << q.p.x << "," << q.p.y;
    // Drawing a second time takes the edges away again, which is how the two kinds of drawing are
    // told apart.
    view->DrawPolygonInProgress(dc);
    for (const auto& q : probes)
        EXPECT_EQ(dc.get_pixel(q.p.x, q.p.y), q.twice) << q.p.x << "," << q.p.y;
    // Clears the hand-made polygon before the fixture is torn down.
    view->tools = {};
}

} // namespace
