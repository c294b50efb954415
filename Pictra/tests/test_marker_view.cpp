// The markers in the image view: the clicks of the marking tool, their drawing,
// "Mark...", "&Hide Markers" and the enabling of the marker commands.
#include "view_fixture.h"

#include "pictra/dlg_markers.h"
#include "pictra/marker_view.h"
#include "pictra/resources.h"

#include "daxo/settings.h"
#include "ui/command.h"
#include "ui/events.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;
using ui::mouse_kind;

// The tests put markers straight into the shown image, work the view with mouse drags, commands or
// direct calls, then read back the marker list, the drawn pixels or the command states. Image
// pixels are turned into window points through the view's geometry, so a view is sized and drawn
// before it is used. The tool's choices live in marking_options(), which is shared by the whole
// program; the fixture sets it before each test and resets it afterwards. Questions and dialogs
// are answered by a script that is filled before the action that brings them up.
const std::string question = "Local Min or Max not found.\n\nWould You like to mark central point?";

marker at(double x, double y, int id, bool active = true) {
    marker m;
    m.x = x;
    m.y = y;
    m.id = id;
    m.active = active;
    return m;
}

// The labels drawn, with the font they were drawn in.
struct label_view : PictraView {
    struct label {
        ui::point at;
        unsigned alignment;
        std::string text;
        bool display_font;
    };
    std::vector<label> labels;
    // Records the label and does not call the base, so no text lands in the bitmap whose pixels
    // are checked. The font is compared during the call because DrawMarkers puts another font back
    // before it returns.
    void DrawLabel(ui::dc &dc, ui::point p, unsigned alignment, const std::string &text) override {
        labels.push_back({p, alignment, text, dc.current_font() == display_font()});
    }
};

struct Markers : view_fixture {
    // Points at the image handed over to show() in SetUp; the fixture does not own it.
    qor::image *im = nullptr;

    // 100 x 100 of 10 with dark pixels at (20, 20) and (60, 60), markers tool on
    // with 3x3 markers and the 16x16 cap.
    void SetUp() override {
        auto image = make_image(100, 100, "Pressure", 10.0f);
        image->data()(20, 20) = 0.0f;
        image->data()(60, 60) = 0.0f;
        im = show(std::move(image));
        size_view(400, 400);
        draw();
        // The first two values are indexes into the dialog's choices and not sizes in pixels:
        // index 0 stands for the 3x3 marker and index 4 for the 16x16 cap.
        marking_options() = {0, 4, regime_add};
        view->tools.state = tool_mark;
    }
    // The options outlive the fixture, so without this reset a test's regime would leak into the
    // next one.
    void TearDown() override { marking_options() = {}; }
    // Uses the geometry of the moment, so call it after the view was sized and drawn, and again
    // after any change of zoom or size.
    ui::point window_of(int c, int r) const { return view->geometry.window_point(c, r); }
    // A click is a drag that ends where it began, which takes the same road through press and
    // release as a real drag.
    void click(int c, int r) { drag(window_of(c, r), window_of(c, r)); }
    // Asks the frame and not the view, so the routing from the frame down to the view is tested as
    // well.
    ui::cmd_ui state(int id) { return ui::query_command_state(*frame, id); }
};

TEST(MarkerView, pick_half_size_in_image_pixels) {
    struct pick_case {
        int cap, source, destination;
        double s;
    };
    // The plain value is cap * source / destination: 8 * 100 / 372 is about 2.15. Values between
    // 0.5 and 1 are expected as 1.01, as with 1 * 100 / 150 = 0.67 and 1 * 100 / 101 = 0.99.
    // Exactly 0.5 and anything below it stay as they are, and so do values above 1.
    const pick_case cases[] = {
        {8, 100, 372, 800.0 / 372}, {1, 100, 150, 1.01}, {1, 100, 101, 1.01},  {1, 100, 200, 0.5},
        {1, 100, 400, 0.25},        {1, 101, 100, 1.01}, {12, 100, 100, 12.0},
    };
    for (const pick_case &c : cases)
        EXPECT_DOUBLE_EQ(pick_half_size(c.cap, c.source, c.destination), c.s)
            << c.cap << " " << c.source << " " << c.destination;
}

// All the coordinates in the table rest on a half size of 2, which is why it is asserted first: a
// click at (40, 40) then covers columns and rows 38 to 42.
TEST_F(Markers, clicks_of_the_four_regimes) {
    // The 16x16 cap over about 3.7 window pixels per image pixel: a 5 x 5 square.
    ASSERT_EQ(
        int(pick_half_size(8, view->geometry.source.width(), view->geometry.destination.width())),
        2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct click_case {
        const char *what;
        int regime;
        std::vector<marker> before;
        ui::point down, up; // image pixels
        // Replies to the question in the order in which it is asked; an empty list means that no
        // question is expected.
        std::vector<int> answers;
        std::vector<marker> after;
    };
    // In the first case the click at (21, 19) covers columns 19 to 23 and rows 17 to 21, which
    // takes in the dark pixel (20, 20); the marker lands there and not on the click. Its id is 8
    // because the inactive marker 7 counts for the largest too. In the first move, marker 1 at
    // (80, 80) is outside the square, so marker 2 is taken although marker 3 lies inside as well;
    // the release at (61, 59) finds the dark pixel (60, 60).
    const click_case cases[] = {
        {"Add on a spot: an active marker, id largest + 1",
         regime_add,
         {at(1, 1, 3), at(2, 2, 7, false)},
         {21, 19},
         {21, 19},
         {},
         {at(1, 1, 3), at(2, 2, 7, false), at(20, 20, 8)}},
        {"Add without a spot, Yes: the centre pixel",
         regime_add,
         {},
         {40, 41},
         {40, 41},
         {ui::IDYES},
         {at(40, 41, 1)}},
        {"Add without a spot, No: nothing", regime_add, {}, {40, 41}, {40, 41}, {ui::IDNO}, {}},
        {"Move: the first marker in the square goes to the spot",
         regime_move,
         {at(80, 80, 1), at(40.3, 40.2, 2), at(41, 41, 3)},
         {40, 40},
         {61, 59},
         {},
         {at(80, 80, 1), at(60, 60, 2), at(41, 41, 3)}},
        {"Move without a spot: after a No the next marker is tried",
         regime_move,
         {at(40, 40, 1), at(41, 41, 2)},
         {40, 40},
         {80, 81},
         {ui::IDNO, ui::IDYES},
         {at(40, 40, 1), at(80, 81, 2)}},
        {"Move: markers that are not numbers are passed over",
         regime_move,
         {at(nan, 40, 1), at(1e300, 40, 2), at(41, 41, 3)},
         {40, 40},
         {20, 21},
         {},
         {at(nan, 40, 1), at(1e300, 40, 2), at(20, 20, 3)}},
        {"Activate flips the first one",
         regime_activate,
         {at(40, 40, 1), at(41, 41, 2)},
         {40, 40},
         {40, 40},
         {},
         {at(40, 40, 1, false), at(41, 41, 2)}},
        {"Activate outside the square does nothing",
         regime_activate,
         {at(40, 40, 1)},
         {50, 50},
         {50, 50},
         {},
         {at(40, 40, 1)}},
        {"Delete erases the first one",
         regime_delete,
         {at(90, 90, 1), at(nan, nan, 2), at(39.9, 41.5, 3), at(41, 41, 4)},
         {40, 40},
         {40, 40},
         {},
         {at(90, 90, 1), at(nan, nan, 2), at(41, 41, 4)}},
    };
    for (const click_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own list, so no case depends on what an earlier one left
        // behind.
        im->markers.markers = c.before;
        marking_options().regime = c.regime;
        // The question comes up while drag() is still running, so the answers must be queued
        // before it.
        for (int a : c.answers)
            script->answer(a, question);
        drag(window_of(c.down.x, c.down.y), window_of(c.up.x, c.up.y));
        // An answer left over means that the question was asked fewer times than the case expects.
        EXPECT_EQ(script->remaining(), 0u);
        const std::vector<marker> &got = im->markers.markers;
        // Must stop the test on a mismatch, since the loop below indexes c.after with the
        // positions of got.
        ASSERT_EQ(got.size(), c.after.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // NaN is unequal even to itself, so coordinates expected to be NaN are tested with
            // isnan and the others by value.
            const marker &g = got[i], &e = c.after[i];
            if (std::isnan(e.x))
                EXPECT_TRUE(std::isnan(g.x)) << i;
            else
                EXPECT_DOUBLE_EQ(g.x, e.x) << i;
            if (std::isnan(e.y))
                EXPECT_TRUE(std::isnan(g.y)) << i;
            else
                EXPECT_DOUBLE_EQ(g.y, e.y) << i;
            EXPECT_EQ(g.id, e.id) << i;
            EXPECT_EQ(g.active, e.active) << i;
        }
    }
    // A pick square off the image does nothing, and asks nothing.
    im->markers.markers = {at(0, 0, 1)};
    marking_options().regime = regime_delete;
    // The press and release points are set by hand and MarkUp is called directly, because the
    // points lie far outside the window.
    view->tools.down = view->tools.current = {-1000, 5000};
    view->MarkUp();
    EXPECT_EQ(im->markers.size(), 1);
}

TEST_F(Markers, drawing_squares_numbers_and_raster_operations) {
    // A second view on the same document: markers put into im are seen by this view too, while its
    // labels are recorded.
    label_view v;
    ASSERT_TRUE(v.create(*frame, doc));
    size_view(400, 400, &v);
    // Drawn once so that v.geometry fits the 400 x 400 window before DrawMarkers and the checks
    // below use it.
    draw(&v);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two markers share (50, 50) on purpose, to show how the second is set off from the first. The
    // last four have coordinates that are NaN, huge, or outside the 100 x 100 image, and must get
    // no number.
    im->markers.markers = {at(10, 10, 1),  at(50, 50, 2),    at(50, 50, 3), at(80, 20, 4, false),
                           at(nan, 30, 5), at(30, 1e300, 6), at(-5, 10, 7), at(10, 150, 8)};
    const view_geometry &g = v.geometry;
    ui::image_dc dc(400, 400);
    // DrawMarkers gets a plain white bitmap without the image, so each pixel that is not white
    // comes from a marker.
    dc.fill_solid_rect({0, 0, 400, 400}, ui::rgb(255, 255, 255));
    v.labels.clear();
    v.DrawMarkers(dc, true);

    const ui::colorref black = 0, white = ui::rgb(255, 255, 255);
    // The mask drops the top byte of the stored pixel, leaving the three colour bytes that compare
    // with ui::rgb values.
    auto pixel = [&](int x, int y) { return dc.row(y)[x] & 0xFFFFFF; };
    // The outline's left and right columns on the centre row, and one outside.
    struct square_case {
        const char *what;
        double x, y;
        // Half the side of the square, which covers columns u - d to u + d - 1. With d = 2 that is
        // u - 2 to u + 1; the second marker at one place is drawn with d = 4 and so stays visible
        // around the first.
        int d;
        ui::colorref outline, inside;
    };
    // The not-copy pen writes the inverse colours: the black outline turns white and the white
    // inside turns black. On the white ground the inactive square is therefore seen by its inside.
    const square_case squares[] = {
        {"a lone active marker", 10, 10, 2, black, white},
        {"two at one place", 50, 50, 4, black, white},
        {"an inactive one: not-copy-pen", 80, 20, 2, white, black},
    };
    for (const square_case &s : squares) {
        // Adding 0.5 aims at the middle of the image pixel before scaling; the cast then cuts down
        // to a whole window pixel.
        const int u = int((s.x + 0.5) * g.kx + g.x0), w = int((s.y + 0.5) * g.ky + g.y0);
        EXPECT_EQ(pixel(u - s.d, w), s.outline) << s.what;
        EXPECT_EQ(pixel(u + s.d - 1, w), s.outline) << s.what;
        EXPECT_EQ(pixel(u, w - s.d), s.outline) << s.what;
        EXPECT_EQ(pixel(u - s.d + 1, w), s.inside) << s.what;
        EXPECT_EQ(pixel(u - s.d - 1, w), white) << s.what;
        EXPECT_EQ(pixel(u + s.d, w), white) << s.what;
    }
    // Numbers at (u + 2, v - 2), bottom-aligned, in the display font; none for
    // markers off the destination or not numbers.
    std::vector<std::string> texts;
    for (const auto &l : v.labels) {
        texts.push_back(l.text);
        EXPECT_EQ(l.alignment, ui::TA_LEFT | ui::TA_BOTTOM);
        EXPECT_TRUE(l.display_font);
    }
    // The inactive marker 4 is numbered like the active ones; 5 to 8 are missing for the reasons
    // given above.
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4"}));
    ASSERT_FALSE(v.labels.empty());
    const ui::point p = g.window_point(10, 10);
    EXPECT_EQ(v.labels[0].at, (ui::point{p.x + 2, p.y - 2}));
    EXPECT_EQ(dc.get_rop2(), ui::R2_COPYPEN); // as the last drawn marker left it
    // The labels were drawn in the display font, so this shows that DrawMarkers put another font
    // back into the caller's dc.
    EXPECT_NE(dc.current_font(), display_font());

    v.labels.clear();
    // The second argument switches the numbers: with false, the same markers give no label at all.
    v.DrawMarkers(dc, false);
    EXPECT_TRUE(v.labels.empty());
    // v is a local object while the frame lives on, so its window goes before v does.
    v.destroy_window();
}

TEST_F(Markers, mark_options_enabling_and_hiding) {
    // SetUp switched the tool on, and a running tool disables opening, closing and saving; it has
    // to be off for the first check.
    view->tools.state = tool_none;
    im->markers.markers = {at(40, 40, 1)};
    for (int id : {pictra::ID_MARK, pictra::ID_MARKERS_OPEN, pictra::ID_MARKERS_CLOSE,
                   pictra::ID_MARKERS_SAVE_AS, pictra::ID_MARKERS_HIDE})
        EXPECT_TRUE(state(id).enabled()) << id;

    // OK: the tool runs, the document is modified, the dialog showed the stored
    // choices.
    qor::reg_set_string("Mark", "Regime", "3");
    // Cleared so that the flag found after the command can only come from the command.
    doc->set_modified_flag(false);
    // The dialog runs inside command(), so its script is set up first. The stored "3" has to
    // arrive as regime_delete, although SetUp chose regime_add.
    script->dialog("Mark Options").then([](ui::window &) {
        EXPECT_EQ(marking_options().regime, regime_delete);
    });
    command(pictra::ID_MARK);
    EXPECT_EQ(view->tools.state, tool_mark);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(state(pictra::ID_MARK).checked(), 1);
    EXPECT_TRUE(state(pictra::ID_MARK).enabled());
    for (int id : {pictra::ID_MARKERS_OPEN, pictra::ID_MARKERS_CLOSE, pictra::ID_MARKERS_SAVE_AS})
        EXPECT_FALSE(state(id).enabled()) << id;

    // Deleting the last marker disables closing, saving and hiding.
    click(40, 40);
    EXPECT_EQ(im->markers.size(), 0);
    // The running tool alone would disable closing and saving, so it is switched off to leave the
    // empty list as the reason.
    view->tools.state = tool_none;
    for (int id : {pictra::ID_MARKERS_CLOSE, pictra::ID_MARKERS_SAVE_AS, pictra::ID_MARKERS_HIDE})
        EXPECT_FALSE(state(id).enabled()) << id;
    // Opening a marker file needs no markers, so it stays enabled with the empty list.
    EXPECT_TRUE(state(pictra::ID_MARKERS_OPEN).enabled());
    EXPECT_EQ(state(pictra::ID_MARK).checked(), 0);

    // "&Hide Markers" is ticked while they are hidden.
    im->markers.markers = {at(40, 40, 1)};
    command(pictra::ID_MARKERS_HIDE);
    EXPECT_TRUE(view->tools.markers_hidden);
    EXPECT_EQ(state(pictra::ID_MARKERS_HIDE).checked(), 1);
    command(pictra::ID_MARKERS_HIDE);
    EXPECT_EQ(state(pictra::ID_MARKERS_HIDE).checked(), 0);

    // A right click in the tool opens the options again; Cancel keeps the
    // choices clicked, stores all three and ends the tool.
    view->tools.state = tool_mark;
    // Each identifier is the first of its group plus the index of the choice, so these clicks
    // choose size 2, cap 5 and regime 1. The same numbers are expected below, in the options and
    // as decimal text in the settings.
    script->dialog("Mark Options")
        .click(dlgMarkers::IDC_SIZE_FIRST + 2)
        .click(dlgMarkers::IDC_CAP_FIRST + 5)
        .click(dlgMarkers::IDC_REGIME_FIRST + 1)
        .cancel();
    view->on_context_menu(view, {10, 10});
    EXPECT_EQ(script->remaining(), 0u);
    EXPECT_EQ(view->tools.state, tool_none);
    EXPECT_EQ(marking_options().size, 2);
    EXPECT_EQ(marking_options().cap, 5);
    EXPECT_EQ(marking_options().regime, regime_move);
    EXPECT_EQ(qor::reg_get_string("Mark", "Marker Size", ""), "2");
    EXPECT_EQ(qor::reg_get_string("Mark", "Cursor Size", ""), "5");
    EXPECT_EQ(qor::reg_get_string("Mark", "Regime", ""), "1");
}

} // namespace
