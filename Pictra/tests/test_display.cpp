// Runs under Xvfb: the program's main window as it comes up with the test
// operations, an image opened from the command line, and the About box drawn by
// the fltk backend.
#include "display_fixture.h"
#include "program_run.h"

#include "pictra/dlg_about.h"
#include "pictra/resources.h"

#include "api/image.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "ui/dc.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"

#include <FL/Fl_Widget.H>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using pictra_test::picture;
using pictra_test::shots;

// The first two tests run the whole program with a snapshot option and check the two files it
// leaves: a PNG of the window and a text dump under the same base name. Small helpers split the
// dump into lines, pick items by indentation and look up exact lines. The dump supplies menus,
// bars and the view's rectangle, and that rectangle tells where to sample the PNG. The last test
// starts the fltk backend in its own process, saves the About box as a picture and samples it
// relative to the icon button.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines indented by exactly `depth` steps of two blanks.
std::vector<std::string> at_depth(const std::vector<std::string>& lines, size_t from, size_t to,
                                  int depth) {
    // Takes lines from `from` up to but not including `to`, and returns them without their indent.
    // At depth 1, "  &File" gives "&File", while a line with four blanks is skipped because a
    // blank still follows the first two. The length test comes before the character is read, so
    // short lines are never indexed past their end.
    std::vector<std::string> out;
    const std::string indent(size_t(2 * depth), ' ');
    for (size_t i = from; i < to && i < lines.size(); ++i)
        if (lines[i].compare(0, indent.size(), indent) == 0 && lines[i].size() > indent.size() &&
            lines[i][indent.size()] != ' ')
            out.push_back(lines[i].substr(indent.size()));
    return out;
}

// Returns the index in the whole list, not counted from `from`, and lines.size() when there is no
// exact match. Callers compare with that size to detect a missing line.
size_t find_line(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    // The start is limited to the size, so an index returned by a failed search can be passed in
    // again and simply finds nothing.
    auto it = std::find(lines.begin() + long(std::min(from, lines.size())), lines.end(), line);
    return size_t(it - lines.begin());
}

TEST(Pictra_Display, the_program_shows_its_menus_and_bars_with_the_operations) {
    pictra_test::assembled_program program;
    const std::string png = shots + "/pictra_main.png";
    // Removes the picture of an earlier run, so the checks below cannot pass on an old file if
    // this run saves none.
    std::remove(png.c_str());
    const pictra_test::run_result r = pictra_test::run(program, {"--snapshot", png}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    // The program can end with status 0 and still have printed this message, so the error output
    // is searched as well.
    EXPECT_EQ(r.err.find(pictra_test::clip_overflow), std::string::npos) << r.err;

    const picture p(png);
    ASSERT_TRUE(p.ok());
    EXPECT_GT(p.width(), 300);

    const std::vector<std::string> dump =
        lines_of(varnok_test::read_file(shots + "/pictra_main.txt"));
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump[0], "title: Untitled - Pictra");
    const size_t menu = find_line(dump, "menu:");
    // The menu section runs up to the first toolbar line. If "menu:" is missing, both indices
    // equal dump.size(), the range is empty and the comparison of the top level fails.
    size_t end = menu;
    while (end < dump.size() && dump[end].rfind("toolbar:", 0) != 0)
        ++end;
    EXPECT_EQ(at_depth(dump, menu + 1, end, 1),
              (std::vector<std::string>{"&File", "&View", "RO&I", "&Edit", "&Markers", "&Options",
                                        "&Tools", "Z Eveveva", "&Help"}));
    // The submenu holds its two items; '/' in a name is text, "\t" a gap.
    const size_t wipe = find_line(dump, "    # Closed Regions Wipe", menu);
    // Stops the test before the two lines after the submenu's title are indexed. It also fails
    // when the title was not found, since wipe is then dump.size().
    ASSERT_LT(wipe + 2, end);
    // Six blanks are three steps of indentation, one deeper than the submenu's own line with its
    // four.
    EXPECT_EQ(dump[wipe + 1].substr(0, 6), "      ");
    EXPECT_NE(dump[wipe + 1].find(" BG..."), std::string::npos);
    EXPECT_NE(dump[wipe + 2].find(" ROI..."), std::string::npos);
    // Each operation's item follows its enable test.
    EXPECT_NE(find_line(dump, "    33000 on # Flip/Rotate...", menu), dump.size());
    // Both states are checked: this item must be listed as off, while the items before and after
    // it are on.
    EXPECT_NE(find_line(dump, "    33013 off # Never Enabled", menu), dump.size());
    EXPECT_NE(find_line(dump, "    57601 on &Open...    Ctrl+O", menu), dump.size());

    std::string toolbar;
    for (const auto& line : dump)
        if (line.rfind("toolbar:", 0) == 0)
            toolbar = line;
    // The numbers are command ids in the order of the buttons, with a bar where a group ends.
    EXPECT_EQ(toolbar, "toolbar: 57600 57601 57603 | 32001 32002 32003 | 32013 32014 | 32015 | "
                       "32021 | 32031 | 32066 57607");
    std::string status;
    for (const auto& line : dump)
        if (line.rfind("status:", 0) == 0)
            status = line;
    // Each id is searched with a blank before it and a quote after it, so " 0 '" cannot match the
    // last digit of a longer number.
    const size_t p0 = status.find(" 0 '"), p1 = status.find(" 59137 '"),
                 p2 = status.find(" 59138 '"), p3 = status.find(" 59139 '");
    // The panes must appear in this order. npos is the greatest size_t value, so a missing pane
    // breaks the chain of comparisons or is caught by the test on p3.
    EXPECT_TRUE(p0 != std::string::npos && p0 < p1 && p1 < p2 && p2 < p3 && p3 != std::string::npos)
        << status;
}

TEST(Pictra_Display, an_image_from_the_command_line_is_drawn_with_row_0_at_the_bottom) {
    pictra_test::assembled_program program;
    {
        // Quadrants: bottom left 0, bottom right 50, top right 100, top left background.
        qor::register_plugins("*.2dio", nullptr);
        qor::image im;
        im.recreate(128, 128);
        im.data().name = "Pressure";
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Row 0 is the bottom of the drawn picture, so y < 64 is the lower half. The whole
                // upper half gets 100, including the quarter marked as background on the next
                // line.
                im.data()(x, y) = y < 64 ? (x < 64 ? 0.0f : 50.0f) : 100.0f;
                im.bkgr()(x, y) = y >= 64 && x < 64;
            }
        // Written to the folder the program is started in, so the bare name "quad.imp" on its
        // command line finds it.
        write_image(im, program.cwd + "/quad.imp", "", true);
    }
    const std::string png = shots + "/pictra_quad.png";
    std::remove(png.c_str());
    const pictra_test::run_result r =
        pictra_test::run(program, {"quad.imp", "--snapshot", png}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(pictra_test::clip_overflow), std::string::npos) << r.err;

    const std::vector<std::string> dump =
        lines_of(varnok_test::read_file(shots + "/pictra_quad.txt"));
    ASSERT_FALSE(dump.empty());
    // The title joins the name of the data with the name of the file it came from.
    EXPECT_NE(dump[0].find("Pressure (quad.imp)"), std::string::npos) << dump[0];
    int x = 0, y = 0, w = 0, h = 0;
    // Reads where the view lies inside the snapshot. Without such a line w and h stay 0 and the
    // assertions below stop the test before any pixel is sampled.
    for (const auto& line : dump)
        if (line.rfind("view: ", 0) == 0)
            std::sscanf(line.c_str(), "view: %d %d %d %d", &x, &y, &w, &h);
    ASSERT_GT(w, 64);
    ASSERT_GT(h, 64);

    const picture p(png);
    ASSERT_TRUE(p.ok());
    // Quarters 1 and 3 are the middles of the halves, far from the edges between colours: a view
    // 400 wide is sampled at 100 and 300. Picture rows count downwards, so qy = 3 is the bottom
    // half, where the low image rows belong. The top left sample must be white although its data
    // is 100, so the background mark overrides the value.
    const struct {
        int qx, qy; // quarter positions across and down the view
        ui::colorref colour;
        const char* what;
    } cases[] = {
        {1, 3, ui::rgb(254, 31, 255), "bottom left: 0"},
        {3, 3, ui::rgb(31, 255, 31), "bottom right: 50"},
        {3, 1, ui::rgb(255, 31, 31), "top right: 100"},
        {1, 1, ui::rgb(255, 255, 255), "top left: background"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.at(x + c.qx * w / 4, y + c.qy * h / 4), c.colour) << c.what;
}

TEST(Pictra_Display, the_about_box_draws_the_framed_icon_with_its_shadow) {
    ui::start(ui::backend_kind::fltk);
    pictra::load_resources();
    dlgAbout d(pictra::IDR_MAINFRAME);
    ASSERT_TRUE(d.create());
    // The picture is taken only once the window is really on the screen; before that there may be
    // nothing drawn to save.
    ASSERT_TRUE(ui::fltk::wait_shown(d));
    const std::string png = shots + "/pictra_about.png";
    ASSERT_TRUE(ui::fltk::save_png(d, png));
    Fl_Widget* button = ui::fltk::widget(d, dlgAbout::IDC_ICON);
    ASSERT_NE(button, nullptr);
    // Position and size are copied while the dialog exists, because the widget must not be used
    // after destroy_window.
    const int x0 = button->x(), y0 = button->y(), w = button->w(), h = button->h();
    d.destroy_window();
    ui::stop();

    const picture p(png);
    ASSERT_TRUE(p.ok());
    // Turns a position inside the button into one in the picture of the whole dialog.
    auto pixel = [&](int x, int y) { return p.at(x0 + x, y0 + y); };
    const ui::colorref black = 0, shadow = ui::brush::stock(ui::DKGRAY_BRUSH).color;
    struct pixel_case {
        int x, y;
        ui::colorref colour;
        const char* what;
    };
    // Positions are given from the button's actual width and height. The shadow takes the last 4
    // columns and rows, so the far edges of the frame lie at w - 5 and h - 5.
    const pixel_case cases[] = {
        {0, 0, black, "frame, top left"},       {w - 5, h / 2, black, "frame, right"},
        {w / 2, h - 5, black, "frame, bottom"}, {w - 4, 4, shadow, "shadow, right, top"},
        {w - 1, h / 2, shadow, "shadow, right"}, {w / 2, h - 1, shadow, "shadow, bottom"},
        {4, h - 4, shadow, "shadow, bottom, left"}, {w - 1, h - 1, shadow, "shadow, corner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.what;
    // Only a difference from the shadow colour is asked for, since these two pixels show whatever
    // lies behind the button's picture.
    EXPECT_NE(pixel(w - 4, 3), shadow) << "the shadow starts 4 pixels down";
    EXPECT_NE(pixel(3, h - 1), shadow) << "the shadow starts 4 pixels in";
}

} // namespace
