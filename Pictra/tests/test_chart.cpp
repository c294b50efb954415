// The chart along a line: sampling the dragged line, the chart window's ticks,
// painting and place, and the chart file.
#include "view_fixture.h"

#include "pictra/chart_line.h"
#include "pictra/dlg_chart.h"
#include "pictra/resources.h"

#include "ui/events.h"
#include "ui/framework.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;

const ui::colorref white = ui::rgb(255, 255, 255), black = 0;

// 100 x 50 "Pressure" of x + 100 y, the smallest -3 at (0, 0), 0.5 at (12, 5) and
// background at (13, 5).
float value_at(int x, int y) {
    // These values fit a float exactly, so the tests can compare samples with plain equality.
    return x == 0 && y == 0 ? -3.0f : x == 12 && y == 5 ? 0.5f : float(x + 100 * y);
}

// Opens the chart over a known image for the tests below. The chart pointer is borrowed from the
// view, and a test may close and reopen the window through the same pointer.
struct Chart : view_fixture {
    qor::image *im = nullptr;
    dlgChart *chart = nullptr;

    void SetUp() override {
        auto image = make_image(100, 50, "Pressure");
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                image->data()(x, y) = value_at(x, y);
        image->bkgr()(13, 5) = true;
        im = show(std::move(image));
        size_view(400, 400);
        draw();
        command(pictra::ID_CHART);
        chart = view->chart_dialog.get();
    }
    // Takes image pixels and drags between their window points, so it depends on the geometry the
    // view has at that moment.
    void line(ui::point from, ui::point to) {
        drag(view->geometry.window_point(from.x, from.y), view->geometry.window_point(to.x, to.y));
    }
};

// Drags lines of different slopes and checks the samples, their order, the axis and the ranges
// handed to the chart.
TEST_F(Chart, the_dragged_line_is_sampled_by_its_longer_direction) {
    ASSERT_EQ(view->tools.state, tool_chart);
    ASSERT_TRUE(chart->created());
    struct line_case {
        const char *what;
        ui::point from, to;
        const char *axis;
        std::vector<ui::point> pixels; // of the samples, in order
    };
    auto row_of = [](int c0, int c1, int r) {
        std::vector<ui::point> p;
        for (int c = c0; c <= c1; ++c)
            p.push_back({c, r});
        return p;
    };
    std::vector<ui::point> diagonal, steep;
    for (int k = 10; k <= 20; ++k)
        diagonal.push_back({k, k});
    // The line from (10, 10) to (12, 30) covers 20 rows but 2 columns, so it has one sample per
    // row. The column is truncated: row 19 gives 10.9 and so 10, row 20 gives 11.
    for (int r = 10; r <= 30; ++r)
        steep.push_back({int(std::trunc(2.0 * (r - 10) / 20 + 10)), r});
    // The expected pixels run upwards in position even where the drag runs the other way, as in
    // the second and fourth cases.
    const line_case cases[] = {
        {"horizontal, both ends, background as the smallest value",
         {10, 5},
         {20, 5},
         "X",
         row_of(10, 20, 5)},
        {"drawn right to left", {20, 5}, {10, 5}, "X", row_of(10, 20, 5)},
        {"45 degrees: by column", {10, 10}, {20, 20}, "X", diagonal},
        {"steep: by row", {12, 30}, {10, 10}, "Y", steep},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.what);
        line(c.from, c.to);
        const int n = int(c.pixels.size());
        ASSERT_EQ(chart->point_count, n);
        EXPECT_EQ(chart->axis_name, c.axis);
        EXPECT_EQ(chart->title, std::string("Pressure  ( ") + c.axis + " )");
        const bool by_row = c.axis[0] == 'Y';
        for (int i = 0; i < n; ++i) {
            const ui::point p = c.pixels[std::size_t(i)];
            EXPECT_EQ(view->chart_positions[std::size_t(i)], by_row ? p.y : p.x) << i;
            // The background pixel is expected as -3, the image's smallest value, and not as the
            // 513 stored there.
            const double expected = p.x == 13 && p.y == 5 ? -3.0 : value_at(p.x, p.y);
            EXPECT_EQ(view->chart_values[std::size_t(i)], expected) << i;
        }
        EXPECT_EQ(chart->x_min, by_row ? c.pixels.front().y : c.pixels.front().x);
        EXPECT_EQ(chart->x_max, by_row ? c.pixels.back().y : c.pixels.back().x);
        EXPECT_EQ(chart->x_scale, by_row ? view->geometry.y_scale : view->geometry.x_scale);
        // The value axis follows the document's display range, not the range of the samples on the
        // line.
        EXPECT_EQ(chart->y_min, doc->display_min);
        EXPECT_EQ(chart->y_max, doc->display_max);
    }
    // Under 4 window pixels both ways the chart stays as it was.
    const ui::point p = view->geometry.window_point(50, 25);
    drag(p, {p.x + 3, p.y - 3});
    // The 21 points are still those of the steep case, rows 10 to 30.
    EXPECT_EQ(chart->point_count, 21);
    EXPECT_EQ(chart->axis_name, "Y");
    // Four pixels in one direction are enough, even with none in the other.
    drag(p, {p.x + 4, p.y});
    EXPECT_EQ(chart->point_count, 2);
}

// Calls the sampler directly for what a drag over the small test image does not reach.
TEST_F(Chart, samples_off_the_image_and_long_lines) {
    std::vector<double> positions, values;
    bool steep = true;
    // Columns -2 and -1 lie off the image and take the -3 passed in; columns 0 and 1 of row 5 hold
    // 500 and 501. The positions keep their negative values.
    ASSERT_EQ(sample_chart_line(*im, {-2, 5}, {1, 5}, -3.0, positions, values, steep), 4);
    EXPECT_FALSE(steep);
    EXPECT_EQ(values, (std::vector<double>{-3.0, -3.0, 500.0, 501.0}));
    EXPECT_EQ(positions, (std::vector<double>{-2, -1, 0, 1}));

    qor::image wide;
    wide.recreate(6001, 3);
    wide.fill_data(1.0f);
    // Both ends count, so columns 0 to 6000 give 6001 samples.
    ASSERT_EQ(sample_chart_line(wide, {0, 1}, {6000, 1}, 0.0, positions, values, steep), 6001);
    EXPECT_EQ(positions[6000], 6000.0);
    chart->SetRanges(0, 6000, 0, 2, 0, 1);
    chart->SetSeries(positions.data(), values.data(), 6001);
    EXPECT_EQ(chart->point_count, 6001);
    // The last position falls on the plot's right edge, 275. The value 1 is half of 0..2, so it
    // lies midway between 230 and 20, at 125.
    EXPECT_EQ(chart->point_x[6000], 275);
    EXPECT_EQ(chart->point_y[6000], 125);
}

// Uses a chart of its own, without a window, and paints it into memory to look at single pixels.
TEST_F(Chart, plot_ticks_labels_and_painting) {
    dlgChart c;
    EXPECT_EQ(c.plot, (ui::rect{50, 20, 275, 230}));
    EXPECT_FALSE(c.HasData());
    std::vector<double> x(101), y(101, 0.5);
    for (int i = 0; i <= 100; ++i)
        x[std::size_t(i)] = i;
    c.SetRanges(0, 100, 0, 1, 0, 1);
    c.SetSeries(x.data(), y.data(), 101);
    EXPECT_TRUE(c.HasData());
    // 0 to 100 in steps of 2 makes 51 ticks, with both ends included, and a label at multiples of
    // 20.
    EXPECT_EQ(c.x_ticks.size(), 51u);
    std::vector<std::string> texts;
    for (const auto &l : c.x_labels)
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
    EXPECT_EQ(c.x_labels.front().position, 50);
    EXPECT_EQ(c.x_labels.back().position, 275);
    // y: 0..1 by 0.02, a label every 0.1.
    EXPECT_EQ(c.y_ticks.size(), 51u);
    ASSERT_FALSE(c.y_labels.empty());
    EXPECT_EQ(c.y_labels.front().text, "0");
    // Window rows grow downwards, so the smallest value is labelled at the plot's bottom edge,
    // 230.
    EXPECT_EQ(c.y_labels.front().position, 230);

    // Limits whose step is below their precision: the walks end.
    c.SetRanges(1e20, 1e20 + 1e5, 1e20, 1e20 + 1e5, 0, 1);
    // Near 1e20 neighbouring doubles are 16384 apart, so adding a fiftieth of this span, 2000,
    // changes nothing. A walk that waited for its position to pass the upper limit would not end.
    c.SetSeries(x.data(), y.data(), 101);
    EXPECT_LE(c.x_ticks.size(), std::size_t(dlgChart::max_ticks));
    EXPECT_LE(c.y_labels.size(), std::size_t(dlgChart::max_labels));
    {
        // No pixel is checked here: painting has to come back with such limits too.
        ui::image_dc dc(280, 250);
        c.on_paint(dc);
    }
    // Many ticks to a tiny step: the tables stop when full.
    c.SetRanges(0, 1, 0, 1, 0, 1e-30);
    c.SetSeries(x.data(), y.data(), 101);
    EXPECT_LE(c.x_ticks.size(), std::size_t(dlgChart::max_ticks));

    // The blue laid down first would show through wherever on_paint left the plot untouched.
    auto paint = [&](ui::image_dc &dc) {
        dc.fill_solid_rect({0, 0, 280, 250}, ui::rgb(0, 0, 255));
        c.on_paint(dc);
    };
    // Looks strictly inside the plot, so that its edges and axes do not count as part of the line.
    auto plot_has = [&](ui::image_dc &dc, ui::colorref colour) {
        for (int yy = 21; yy < 229; ++yy)
            for (int xx = 51; xx < 274; ++xx)
                if ((dc.row(yy)[xx] & 0xFFFFFF) == colour)
                    return true;
        return false;
    };
    // display_min = display_max: every point's y is 0, outside the plot.
    c.SetRanges(0, 100, 5, 5, 0, 1);
    c.SetSeries(x.data(), y.data(), 101);
    {
        ui::image_dc dc(280, 250);
        paint(dc);
        EXPECT_FALSE(plot_has(dc, black));
        EXPECT_FALSE(plot_has(dc, ui::rgb(0, 0, 255))); // the plot is painted white
        EXPECT_EQ(dc.row(230)[100] & 0xFFFFFF, black);  // the x axis
    }
    // A value that is not a number breaks the line there.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double xs[] = {0, 1, 2, 3, 4}, ys[] = {1, 1, nan, 1, 1};
    c.SetRanges(0, 4, 0, 2, 0, 1);
    c.SetSeries(xs, ys, 5);
    // The point keeps its place in the table under a marker value, so the later points keep their
    // indexes.
    EXPECT_EQ(c.point_y[2], dlgChart::no_point);
    {
        ui::image_dc dc(280, 250);
        paint(dc);
        auto at = [&](int xx) { return dc.row(125)[xx] & 0xFFFFFF; };
        // The five points lie 56.25 pixels apart from 50 to 275, all at height 125 but the third.
        // The columns read here are near the middle of the four segments: the two that touch the
        // third point stay white, the outer two are drawn.
        EXPECT_EQ(at(78), black);
        EXPECT_EQ(at(134), white);
        EXPECT_EQ(at(190), white);
        EXPECT_EQ(at(246), black);
    }
}

// The same command opens and closes the window, and the place must outlast the closing.
TEST_F(Chart, the_window_opens_bottom_right_and_reopens_where_it_was) {
    const ui::size screen = ui::screen_size();
    EXPECT_EQ(chart->window_rect().right, screen.cx);
    EXPECT_EQ(chart->window_rect().bottom, screen.cy);
    // Moved away from the corner first, so that reopening at the default place would be noticed.
    chart->set_position({100, 120});
    command(pictra::ID_CHART); // closes it
    EXPECT_FALSE(chart->created());
    EXPECT_EQ(view->tools.state, tool_none);
    command(pictra::ID_CHART);
    ASSERT_TRUE(chart->created());
    EXPECT_EQ(chart->window_rect().left, 100);
    EXPECT_EQ(chart->window_rect().top, 120);
    EXPECT_EQ(view->tools.menu_index, 1);

    // The close box: "E&xit Chart" to the main window.
    chart->user_close();
    // Lets queued events run before the state is checked.
    ui::do_events();
    EXPECT_FALSE(chart->created());
    EXPECT_FALSE(view->tools.chart_open);
    EXPECT_EQ(view->tools.state, tool_none);
    EXPECT_EQ(view->tools.menu_index, 0);
}

// A file that cannot be opened gives an empty list, and a final newline adds no extra line.
std::vector<std::string> lines_of_file(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Saves the series of a line along row 5, then tries a path that cannot be written.
TEST_F(Chart, the_chart_file) {
    line({10, 5}, {20, 5});
    // A cancelled dialog still uses up its number: the first offer is chart0.dat, the next
    // chart1.dat.
    script->file_cancel();
    command(pictra::ID_CHART_SAVE_AS);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().file_name, "chart0.dat");

    const std::string path = home / "line.dat";
    script->file({path});
    command(pictra::ID_CHART_SAVE_AS);
    EXPECT_EQ(script.shown().back().file_name, "chart1.dat");
    const std::vector<std::string> lines = lines_of_file(path);
    // One heading and the 11 samples of columns 10 to 20.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "  X    Y    Pressure");
    // Column, row and value: 10 + 100 * 5 = 510.
    EXPECT_EQ(lines[1], "10 5 510");
    EXPECT_EQ(lines[3], "12 5 0.5");
    // The file marks background in words, although the chart draws that sample as the smallest
    // value.
    EXPECT_EQ(lines[4], "13 5 --- Bkgr --- ");
    EXPECT_EQ(lines[11], "20 5 520");

    // An unwritable path (a folder of that name): a message with the path and
    // the reason, and the folder as it was.
    const std::string bad = home / "taken.dat";
    std::filesystem::create_directory(bad);
    // The file inside the folder is read again at the end to show that the failed save left the
    // contents alone.
    std::ofstream(bad + "/keep") << "kept";
    script->file({bad});
    // The answers are used in order: first the question about replacing, then the message that
    // reports the failure.
    script->answer(ui::IDYES, bad + " already exists.\nReplace it?");
    script->answer(ui::IDOK);
    command(pictra::ID_CHART_SAVE_AS);
    // Nothing remaining means that both boxes really appeared.
    EXPECT_EQ(script->remaining(), 0u);
    const std::string said = script.shown().back().text;
    EXPECT_EQ(said.rfind("Cannot write " + bad + "\n", 0), 0u) << said;
    // The wording of the reason comes from the system, so the test asks just for some text after
    // the path.
    EXPECT_GT(said.size(), ("Cannot write " + bad + "\n").size());
    EXPECT_EQ(lines_of_file(bad + "/keep"), (std::vector<std::string>{"kept"}));
    // No partly written file with "taken" in its name may stay beside the folder.
    for (const auto &e : std::filesystem::directory_iterator(home.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "taken.dat" || name.find("taken") == std::string::npos) << name;
    }
}

} // namespace
