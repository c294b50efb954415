// The chart window: its place, lists, close box, context menu and drawing.
#include "orvex/dlg_field_chart.h"
#include "orvex/resources.h"

#include "ui/events.h"
#include "ui/framework.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Pixels of an image_dc are 0x00RRGGBB.
constexpr std::uint32_t red = 0xFF0000, white = 0xFFFFFF, blue = 0x0000FF;

// A polyline from (x0, 2 x0, 3 x0) to (x1, ...) with "Cp" from c0 to c1 and a
// second function.
qor::FieldPolyline ramp(double x0, double x1, double c0, double c1, int n,
                        const std::vector<std::string> &names = {"Cp", "T"}) {
    qor::Polyline g;
    std::vector<std::vector<double>> values(names.size());
    for (int i = 0; i < n; ++i) {
        // n has to be at least 2, since n = 1 gives 0.0 / 0, a NaN. With c0 = 0.2, c1 = 0.8 and n
        // = 4 the first function runs 0.2, 0.4, 0.6, 0.8.
        const double s = double(i) / (n - 1), x = x0 + (x1 - x0) * s;
        g.push_back({x, 2 * x, 3 * x}, s);
        for (std::size_t k = 0; k < names.size(); ++k)
            values[k].push_back(k == 0 ? c0 + (c1 - c0) * s : 100 + x);
    }
    return qor::FieldPolyline(g, names, values);
}

// Keeps the ids it receives in order of arrival. Only the ids passed in get a handler, so a test
// can tell which window a command reached. The handlers capture this, so a sink must stay at one
// address.
class command_sink : public ui::window {
  public:
    std::vector<int> commands;
    explicit command_sink(std::vector<int> ids) {
        for (int id : ids)
            on_command(id, [this, id] { commands.push_back(id); });
    }
};

// The view and the main window are separate sinks with different ids, because the close box
// reports to one and the menu to the other. Both are declared after chart and so are destroyed
// before it; the destructor therefore hides the chart and unsets the main window while they still
// exist.
struct Orvex_FieldChart : testing::Test {
    varnok_test::ui_script script;
    dlgFieldChart chart;
    command_sink view{{orvex::ID_TOOLS_CHART}};
    command_sink frame{{orvex::ID_CHART_ADD_FROM_FILE, orvex::ID_CHART_CLEAR, orvex::ID_CHART_SAVE,
                        orvex::ID_CHART_EXIT}};
    Orvex_FieldChart() { ui::set_main_window(&frame); }
    ~Orvex_FieldChart() override {
        chart.Hide();
        ui::set_main_window(nullptr);
    }
    void give_data() {
        chart.SetValueRange(0, 1);
        chart.SetData({ramp(0, 1, 0.2, 0.8, 7), ramp(2, 3, 0.8, 0.2, 5)}, 0, "Cp");
    }
};

TEST_F(Orvex_FieldChart, opens_bottom_right_and_reopens_where_it_was_left) {
    // The expected place depends on the screen width: 1280 - 960 = 320, the 300 client columns
    // plus 20. On another width the numbers below would not hold.
    ASSERT_EQ(ui::screen_size().cx, 1280);
    ASSERT_TRUE(chart.Show(&view));
    EXPECT_TRUE(chart.Show(&view)) << "already shown";
    EXPECT_EQ(chart.window_rect().left, 960);
    EXPECT_EQ(chart.window_rect().top, 714);
    EXPECT_EQ(chart.client_size().cx, 300);
    EXPECT_EQ(chart.client_size().cy, 290);
    give_data();
    chart.user_moved({100, 120, 400, 410});
    chart.Hide();
    EXPECT_FALSE(chart.IsShown());
    // Hide drops what was computed for drawing, while the polylines and the chosen function
    // survive for the next Show.
    EXPECT_TRUE(chart.xPixels.empty() && chart.yPixels.empty());
    EXPECT_FALSE(chart.captionShown || chart.xLabelsShown || chart.yLabelsShown);
    EXPECT_EQ(chart.functionName, "Cp") << "the model stays";
    EXPECT_EQ(chart.polylines.size(), 2u);
    ASSERT_TRUE(chart.Show(&view));
    EXPECT_EQ(chart.window_rect().left, 100);
    EXPECT_EQ(chart.window_rect().top, 120);
}

TEST_F(Orvex_FieldChart, the_lists_name_functions_once_and_the_axis_rebuilds_the_abscissa) {
    ASSERT_TRUE(chart.Show(&view));
    chart.SetValueRange(0, 1);
    // "cp" differs from "Cp" only in case and counts as the same function, so three names give two
    // list entries.
    chart.SetData({ramp(0, 1, 0.2, 0.8, 4, {"Cp", "T", "cp"})}, 0, "Cp");
    EXPECT_EQ(chart.functionList.list, (std::vector<std::string>{"Cp", "T"}));
    EXPECT_EQ(chart.axisList.list, (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(chart.caption, "Cp  ( X )");
    EXPECT_EQ(chart.get_item_text(dlgFieldChart::IDC_AXES), "X");
    EXPECT_TRUE(chart.is_item_visible(dlgFieldChart::IDC_AXES));
    EXPECT_FALSE(chart.is_item_visible(dlgFieldChart::IDC_FUNCTIONS));
    EXPECT_FALSE(chart.is_item_visible(dlgFieldChart::IDC_OPTIONS));

    // Index 2 is Z, which ramp sets to 3x. The points at x = 0, 1/3, 2/3 and 1 get the abscissae
    // 0, 1, 2 and 3.
    chart.user_select(dlgFieldChart::IDC_AXES, 2);
    EXPECT_EQ(chart.axisName, "Z");
    EXPECT_EQ(chart.caption, "Cp  ( Z )");
    EXPECT_EQ(chart.abscissa[3], 3.0);
    EXPECT_EQ(chart.abscissa[2], 2.0);
    EXPECT_EQ(chart.xRange.max, 3.0);

    // The choice takes effect although this list is hidden, and the range set before SetData
    // outlives the change of function.
    chart.user_select(dlgFieldChart::IDC_FUNCTIONS, 1);
    EXPECT_EQ(chart.functionName, "T");
    EXPECT_EQ(chart.ordinate[0], 1.0) << "100 clamped to the requested range";
}

TEST_F(Orvex_FieldChart, the_close_box_asks_the_view_and_the_menu_reaches_the_main_window) {
    ASSERT_TRUE(chart.Show(&view));
    chart.user_close();
    ui::do_events();
    EXPECT_EQ(view.commands, (std::vector<int>{orvex::ID_TOOLS_CHART}));
    EXPECT_TRUE(chart.IsShown()) << "the view hides it";

    ui::menu *popup = orvex::chart_menu().get_sub_menu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(orvex::chart_menu().get_menu_string(0), "Chart");
    std::vector<std::string> texts;
    for (int i = 0; i < popup->get_menu_item_count(); ++i)
        texts.push_back(popup->get_menu_string(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"#Add from file...", "Clear", "#Save Chart...",
                                               "Exit Chart"}));
    // The scripted choice has to be in place before the menu opens. The point passed next lies 10
    // columns and 6 rows inside the window, which opened at (960, 714).
    script->popup(orvex::ID_CHART_EXIT);
    chart.on_context_menu(&chart, {970, 720});
    ui::do_events();
    EXPECT_EQ(frame.commands, (std::vector<int>{orvex::ID_CHART_EXIT}));
}

struct picture {
    ui::image_dc dc{300, 290};
    explicit picture(dlgFieldChart &chart) {
        dc.fill_solid_rect({0, 0, 300, 290}, ui::rgb(0, 0, 255));
        chart.Draw(dc);
    }
    std::uint32_t at(int x, int y) const { return dc.row(y)[x] & 0xFFFFFF; }
    int count(ui::rect r, std::uint32_t c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += at(x, y) == c;
        return n;
    }
    // Requires all three channels below 128, so dark grey counts as well as black, while pure red
    // and pure blue do not: each has a channel at 255.
    int dark(ui::rect r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t c = at(x, y);
                n += (c & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && ((c >> 16) & 0xFF) < 128;
            }
        return n;
    }
};

TEST_F(Orvex_FieldChart, draws_each_polyline_as_its_own_curve_on_white) {
    ASSERT_TRUE(chart.Show(&view));
    EXPECT_EQ(picture(chart).count({0, 0, 300, 290}, blue), 300 * 290) << "no data";
    give_data();
    const picture p(chart);
    // Along each curve: a red pixel near the interpolated row of every column.
    for (std::size_t i = 0; i + 1 < chart.xPixels.size(); ++i) {
        const int x0 = chart.xPixels[i], x1 = chart.xPixels[i + 1];
        const int y0 = chart.yPixels[i], y1 = chart.yPixels[i + 1];
        // Rows 50 to 270 are the plot. A segment with an end outside them may be cut off, so its
        // columns are not checked.
        const bool both_in = y0 >= 50 && y0 <= 270 && y1 >= 50 && y1 <= 270;
        if (!both_in || x1 <= x0)
            continue;
        for (int x = x0 + 1; x < x1; ++x) {
            // Integer division drops the fraction: from (60, 100) to (63, 90), column 61 gives 100
            // - 10 / 3 = 97, where the exact row is 96.67. The check below therefore accepts red
            // in any of the five rows from y - 2 to y + 2.
            const int y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            EXPECT_GT(p.count({x, y - 2, x + 1, y + 3}, red), 0) << "column " << x;
        }
    }
    // Nothing joins the first polyline's end (x = 1) to the second's start (x = 2).
    const int end = chart.xPixels[6], start = chart.xPixels[9];
    // The first curve has 7 points, so index 6 is its end; two entries lie between it and the
    // second curve's start at index 9. The margins of columns keep the curves' own end pixels out
    // of the count.
    EXPECT_EQ(p.count({end + 2, 50, start - 1, 271}, red), 0);
    EXPECT_EQ(p.count({end + 2, 51, start - 1, 269}, white), (start - 1 - end - 2) * 218);
    EXPECT_EQ(p.count({296, 30, 300, 290}, blue), 0) << "the right strip is white";

    chart.Hide();
    EXPECT_EQ(picture(chart).count({0, 0, 300, 290}, blue), 300 * 290) << "after Hide";
}

TEST_F(Orvex_FieldChart, a_label_too_close_to_the_plot_top_is_left_out) {
    // A range of no width is opened up: 2 to 2 gets the maximum 2.05. The chart is never shown
    // here, yet its labels and drawing are ready after SetData.
    chart.SetValueRange(2, 2);
    chart.SetData({ramp(0, 1, 2, 2, 3)}, 0, "Cp");
    ASSERT_EQ(chart.yRange.max, 2.05);
    ASSERT_FALSE(chart.yLabels.empty());
    EXPECT_EQ(chart.yLabels.back().text, "2.05");
    EXPECT_EQ(chart.yLabels.back().position, 50);
    const picture p(chart);
    EXPECT_GT(p.dark({48, 50, 51, 51}), 0) << "the tick at row 50";
    // The top label stays in the list and keeps its tick; only its text is skipped. The next label
    // down, looked for in the same columns, proves that text is drawn there at all.
    EXPECT_EQ(p.dark({0, 35, 46, 53}), 0) << "no \"2.05\"";
    const int second = chart.yLabels[chart.yLabels.size() - 2].position;
    EXPECT_GT(p.dark({0, second - 12, 46, second + 3}), 0) << "\"2.04\" is written";
}

} // namespace
