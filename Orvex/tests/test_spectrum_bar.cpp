// The spectrum bar: its ticks and layout, the size setting, and frames drawn
// offscreen (EGL) with the bar on, probed at its bands, texts and glyphs.
#include "orvex_fixture.h"
#include "render_probe.h"

#include "orvex/dlg_options_appearance.h"
#include "orvex/scene_parts.h"
#include "orvex/spectrum_draw.h"

#include "api/settings.h"
#include "daxo/settings.h"

#include <cfloat>
#include <gtest/gtest.h>

namespace {

using orvex_test::add_block;
using orvex_test::colour_near;
using orvex_test::describe;
using orvex_test::pixel;
using orvex_test::rgb8;

// Checks the spectrum bar in three ways: tick, layout and band arithmetic on a bare spectrumDraw,
// frames painted by the view and read back as pixels, and the bar's dialog painted into an image.
// layout() has to run before make_ticks(), because ticks are placed between the strip edges it
// sets. The frame tests work on the shared bar, options and view interaction, which their fixture
// resets around each test. In the view y grows upwards from the bottom, while in the dialog's
// image it grows downwards.
std::vector<std::string> labels_of(const spectrumDraw &s) {
    return std::vector<std::string>(s.labels, s.labels + s.label_count);
}

// Puts the 70 wide frame against the right and top edges before layout() derives the strip from
// it. With laid_out already true, the size passed in big stands whatever the stored setting says.
spectrumDraw laid_out(bool big, int w, int h) {
    spectrumDraw s;
    s.laid_out = true; // no setting read
    s.big = big;
    s.frame_left = w - 70;
    s.frame_top = h;
    s.layout(w, h);
    return s;
}

TEST(Orvex_SpectrumDraw, ticks_take_a_rounded_step_and_label_every_fifth) {
    const struct {
        double a, b;
        bool big;
        std::vector<std::string> labels;
        // An empty or reversed range, as in the last two cases, has to give no ticks and no
        // labels.
        int ticks; // -1: not checked
    } cases[] = {
        {0, 1, true, {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}, 51},
        {-3, 7, false, {"-2", "0", "2", "4", "6"}, -1},
        {5, 5, true, {}, 0},
        {1, 0, false, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b);
        spectrumDraw s = laid_out(c.big, 400, 300);
        s.minimum = c.a;
        s.maximum = c.b;
        s.make_ticks();
        EXPECT_EQ(labels_of(s), c.labels);
        if (c.ticks >= 0) {
            EXPECT_EQ(s.tick_count, c.ticks);
        }
        // Whatever the range, a label must lie on the strip, its two ends included.
        for (int i = 0; i < s.label_count; ++i) {
            EXPECT_GE(s.label_positions[i], s.strip_bottom);
            EXPECT_LE(s.label_positions[i], s.strip_top);
        }
    }
    // 0 .. 1: ticks every 0.02, the first at the strip's bottom, the last at its top.
    spectrumDraw s = laid_out(true, 400, 300);
    s.minimum = 0;
    s.maximum = 1;
    s.make_ticks();
    EXPECT_EQ(s.tick_positions[0], s.strip_bottom);
    // The big strip runs from 10 to 270, so one step is int(260 * 0.02) = 5 pixels and the second
    // tick lies at 15.
    EXPECT_EQ(s.tick_positions[1], s.strip_bottom + int((s.strip_top - s.strip_bottom) * 0.02));
    // Positions are cut to whole pixels, so the last tick may fall one short of the top.
    EXPECT_NEAR(s.tick_positions[50], s.strip_top, 1);
    // -3 .. 7: the ticks below the minimum have no position.
    s = laid_out(false, 400, 300);
    s.minimum = -3;
    s.maximum = 7;
    s.make_ticks();
    // The range is 10 wide, so a tenth of it above -3 is the value -2, the first label. On the
    // small strip, 130 to 270, that is 130 + 14 = 144.
    EXPECT_EQ(s.tick_positions[0], s.strip_bottom + int((s.strip_top - s.strip_bottom) * 0.1));
    // A narrow range far from zero walks on past the maximum: the tables stay bounded.
    s.minimum = 1e6;
    s.maximum = 1e6 + 1;
    s.make_ticks();
    // At 1e6 the rounded step no longer brings the walk to an end by itself, so the size of the
    // table has to stop it.
    EXPECT_EQ(s.tick_count, spectrumDraw::max_ticks - 1);
    EXPECT_LE(s.label_count, spectrumDraw::max_labels);
}

TEST(Orvex_SpectrumDraw, the_frame_sits_top_right_and_is_kept_inside) {
    spectrumDraw small = laid_out(false, 400, 300);
    // The rectangle reads left, top, right, bottom with y upwards: 300 less the small height of
    // 180 gives the bottom 120. The strip keeps 10 above that bottom and 30 below the top.
    EXPECT_EQ(small.frame_rect, (ui::rect{330, 300, 400, 120}));
    EXPECT_EQ(small.strip_right - small.strip_left, 18);
    EXPECT_EQ(small.strip_left, 333);
    EXPECT_EQ(small.strip_top, 270);
    EXPECT_EQ(small.strip_bottom, 130);
    spectrumDraw big = laid_out(true, 400, 300);
    EXPECT_EQ(big.strip_bottom, 10);
    EXPECT_EQ(big.strip_top, 270);
    // Dragged past the right edge, then left of the left one.
    small.frame_left = 390;
    small.layout(400, 300);
    // 390 + 70 would end at 460 in a viewport 400 wide, so the frame goes back to 400 - 70 = 330.
    EXPECT_EQ(small.frame_left, 330);
    small.frame_left = -20;
    small.frame_top = 500;
    small.layout(400, 300);
    EXPECT_EQ(small.frame_left, 0);
    EXPECT_EQ(small.frame_top, 300);
    // A viewport lower than the bar: its top stays at 180.
    small.layout(400, 100);
    // 180 is the small frame's height, so its bottom rests at 0 and its upper part reaches out of
    // the viewport.
    EXPECT_EQ(small.frame_top, 180);
}

// Each band takes entry band * n / 128 in whole numbers, so the index stays below n for short and
// long palettes alike. With 3 entries the last band gets 381 / 128 = 2; with 129 it gets 16383 /
// 128 = 127, and with 1000 it gets 992.
TEST(Orvex_SpectrumDraw, mended_bands_spread_a_palette_of_any_length) {
    spectrumDraw s;
    for (int n : {1, 3, 127, 128, 129, 1000}) {
        s.palette.entries.assign(size_t(n), RGBA{});
        for (int i = 0; i < spectrumDraw::bands; ++i) {
            const int e = s.band_entry(i);
            ASSERT_GE(e, 0);
            ASSERT_LT(e, n) << n << " entries, band " << i;
            if (n == 128) {
                ASSERT_EQ(e, i);
            }
        }
        EXPECT_EQ(s.band_entry(spectrumDraw::bands - 1), (127 * n) / 128);
    }
}

// Holds what the frame tests share: a 300 x 240 view with the bar switched on, and a copy of the
// appearance options taken when the fixture is built. TearDown() puts that copy back, since tests
// overwrite the palette and background that later tests would otherwise inherit.
struct Orvex_SpectrumBar : orvex_test::app_fixture {
    dlgOptionsAppearance saved_options = appearance_options();
    static constexpr int W = 300, H = 240;

    void SetUp() override {
        app_fixture::SetUp();
        view->place({0, 0, W, H});
        view_interaction() = ViewInteraction();
        view_interaction().spectrum_bar_on = true;
        // A fresh bar drops the function name, range and size that an earlier test left in the
        // shared one.
        spectrum_draw() = spectrumDraw();
    }
    void TearDown() override {
        appearance_options() = saved_options;
        view_interaction() = ViewInteraction();
        spectrum_draw() = spectrumDraw();
    }
    // Resets the field drawing before naming the function, as a reset afterwards could drop the
    // name. The tripod goes off last, so that its lines are not among the pixels probed.
    void show(const std::string &function) {
        doc->field_draw.reset();
        doc->field_draw.active_function = function;
        doc->UpdateField(true, false);
        doc->field_draw.axes_tripod = false;
    }
    // A frame in the view's own context (its lists and glyphs kept between frames).
    ui::dib shot() {
        view->paint();
        ui::dib d;
        EXPECT_TRUE(view->read_pixels(d));
        return d;
    }
    // Red is the full complement of the colour, green and blue half of theirs: 0, 0.2, 0.45 gives
    // 255, 102, 70.
    rgb8 text_colour() const {
        const RGBA b = appearance_colour(false);
        return {int(std::lround(255 * (1 - b.red))), int(std::lround(255 * 0.5 * (1 - b.green))),
                int(std::lround(255 * 0.5 * (1 - b.blue)))};
    }
    // Pixels of the colour in x0 <= x < x1, y0 <= y < y1.
    static int count(const ui::dib &d, int x0, int x1, int y0, int y1, rgb8 c) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += orvex_test::close_to(pixel(d, x, y), c, 12);
        return n;
    }
};

TEST_F(Orvex_SpectrumBar, the_first_frame_takes_the_function_and_a_new_one_recolours) {
    add_block(doc->master, 3, 2, 0, 0); // Cp 0 .. 5
    auto &m = doc->master;
    m.add_double_field()->set_name("Q");
    const int q = m.field_index("Q");
    m.allocate_field_block(q, 0);
    // Q falls from 105 at node 0 to 100 at node 5, the reverse of Cp. Node 0 therefore changes
    // from the bottom colour to the top one when the function changes.
    for (int i = 0; i < 6; ++i)
        static_cast<orvex_test::scalar_field *>(m.fields[size_t(q)])->value_at(0, i) = 105 - i;
    palette two;
    two.entries = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    appearance_options().palette = two;
    show("Cp");
    // The bar takes its name and range while a frame is painted, so one is drawn before they are
    // read.
    shot();
    const spectrumDraw &bar = spectrum_draw();
    EXPECT_EQ(bar.function_name, "Cp");
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 5);
    EXPECT_EQ(appearance_options().palette.minimum, 0);
    EXPECT_EQ(appearance_options().palette.maximum, 5);
    // Node 0 (Cp 0) lies at the lower left of the fitted block.
    const double half = doc->field_draw.half_size, scale = (H / 2.0) / (2 * half);
    const int x0 = int(W / 2.0 + (0.15 - doc->field_draw.box_centre.x) * scale * 2);
    const int y0 = int(H / 2.0 + (0.15 - doc->field_draw.box_centre.y) * scale * 2);
    ui::dib d = shot();
    const rgb8 first = pixel(d, x0, y0);
    EXPECT_TRUE(first.r > 150 && first.b < 80) << describe(first) << " at " << x0 << " " << y0;

    doc->field_draw.active_function = "Q";
    // The drawing has to be rebuilt for the new function before the next frame can show its
    // colours.
    doc->field_draw.rebuild();
    shot();
    EXPECT_EQ(bar.function_name, "Q");
    EXPECT_EQ(bar.minimum, 100);
    EXPECT_EQ(bar.maximum, 105);
    EXPECT_EQ(appearance_options().palette.minimum, 100);
    d = shot();
    const rgb8 then = pixel(d, x0, y0); // Q 105 there: the top colour
    EXPECT_TRUE(then.b > 150 && then.r < 80) << describe(then);
}

TEST_F(Orvex_SpectrumBar, mended_a_three_entry_palette_draws_its_three_colours) {
    add_block(doc->master, 3, 2, 0, 0);
    palette three;
    three.entries = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    appearance_options().palette = three;
    spectrum_draw().axes = false;
    show("Cp");
    const ui::dib d = shot();
    const spectrumDraw &bar = spectrum_draw();
    ASSERT_EQ(bar.strip_bottom, 10); // big: the viewport's height
    ASSERT_EQ(bar.strip_top, H - 30);
    // The strip is 200 pixels high here, so a band is 1.5625 pixels; the probes aim at the middle
    // of a band.
    const double hb = (bar.strip_top - bar.strip_bottom) / 128.0;
    const int x = (bar.strip_left + bar.strip_right) / 2;
    // The bands lie on both sides of each colour change: 40 * 3 / 128 gives entry 0 and 45 gives
    // 1, while 84 still gives 1 and 88 gives 2.
    const struct {
        int band;
        rgb8 colour;
    } probes[] = {{5, {255, 0, 0}},  {40, {255, 0, 0}}, {45, {0, 255, 0}},
                  {84, {0, 255, 0}}, {88, {0, 0, 255}}, {125, {0, 0, 255}}};
    for (const auto &p : probes) {
        const int y = int(bar.strip_bottom + (p.band + 0.5) * hb);
        EXPECT_TRUE(orvex_test::close_to(pixel(d, x, y), p.colour, 4))
            << "band " << p.band << ": " << describe(pixel(d, x, y));
    }
}

TEST_F(Orvex_SpectrumBar, texts_and_axis_take_the_background_complement) {
    add_block(doc->master, 3, 2, 0, 0);
    // Two unlike backgrounds show that the text colour follows the setting: the second gives 191,
    // 0, 128.
    for (RGBA back : {RGBA{0, 0.2, 0.45, 1}, RGBA{0.25, 1, 0, 1}}) {
        appearance_options().background = back;
        show("Cp");
        const ui::dib d = shot();
        const spectrumDraw &bar = spectrum_draw();
        const rgb8 text = text_colour();
        SCOPED_TRACE(describe(text));
        EXPECT_TRUE(colour_near(d, bar.strip_right, (bar.strip_top + bar.strip_bottom) / 2, text))
            << "the axis";
        // Counting starts 6 pixels right of the axis so that its line is left out, and goes 12
        // above the strip because the top label's text reaches over it.
        EXPECT_GT(count(d, bar.strip_right + 6, W, bar.strip_bottom, bar.strip_top + 12, text), 20)
            << "the labels";
        // The name stands in the 30 pixels between the strip's top and the frame's top.
        EXPECT_GT(count(d, bar.strip_left, W, bar.frame_top - 30, bar.frame_top, text), 10)
            << "the function name";
    }
}

TEST_F(Orvex_SpectrumBar, mended_glyphs_stay_apart_from_a_thousand_blocks_and_a_rebuild) {
    // 1,200 blocks of 2 x 2 nodes in rows of 40 on the left of the view.
    for (int b = 0; b < 1200; ++b) {
        add_block(doc->master, 2, 2, 0, b);
        for (int i = 0; i < 4; ++i) {
            // Blocks one unit wide stand 1.5 apart, which leaves gaps between them; 1,200 of them
            // in rows of 40 make 30 rows.
            doc->master.nodes[b].data[i].x = 1.5 * (b % 40) + (i % 2);
            doc->master.nodes[b].data[i].y = 1.5 * (b / 40) + (i / 2);
        }
    }
    appearance_options().background = RGBA{0, 0, 0, 1};
    show("Cp");
    ASSERT_EQ(doc->field_draw.list_count, 1200);
    const rgb8 text = text_colour();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const ui::dib d = shot();
        const spectrumDraw &bar = spectrum_draw();
        // The blocks take 1,200 display lists, so the glyphs must start above them. Shared numbers
        // would let a block replace a letter, or a letter a block.
        EXPECT_GT(bar.glyph_base, 1201u);
        EXPECT_GT(count(d, bar.strip_right + 6, W, bar.strip_bottom, bar.strip_top + 12, text), 20)
            << "the labels";
        // The blocks: many lit pixels left of the bar that are not the background.
        int lit = 0;
        // Every third pixel in both directions is enough to tell drawn blocks from an empty view.
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < bar.frame_left - 5; x += 3)
                lit += !orvex_test::close_to(pixel(d, x, y), rgb8{0, 0, 0}, 8);
        EXPECT_GT(lit, 500);
        // Display lists belong to a context, so the view's own must be current when they are
        // rebuilt. The second round then checks that labels and blocks both outlive the rebuild.
        view->make_current();
        doc->field_draw.rebuild();
    }
}

TEST_F(Orvex_SpectrumBar, the_size_is_read_on_the_first_layout_and_written_on_each_toggle) {
    qor::reg_set_string("SpectrumBar", "SpectrumSize", "0");
    spectrumDraw s;
    // This bar is made without laid_out set, so its first layout() reads the stored "0" as the
    // small size.
    s.layout(400, 300);
    EXPECT_FALSE(s.big);
    EXPECT_EQ(s.frame_height, 180);
    // A toggle writes the new size at once, with no layout() in between.
    s.toggle_size();
    EXPECT_EQ(qor::reg_get_string("SpectrumBar", "SpectrumSize", ""), "1");
    s.toggle_size();
    EXPECT_EQ(qor::reg_get_string("SpectrumBar", "SpectrumSize", ""), "0");
    // Read once: a later change of the setting does not reach a laid-out bar.
    qor::reg_set_string("SpectrumBar", "SpectrumSize", "1");
    s.layout(400, 300);
    EXPECT_FALSE(s.big);
}

} // namespace

#include "orvex/dlg_spectrum_bar.h"
#include "orvex/resources.h"
#include "ui/framework.h"

namespace {

// Registers the cursors before each test, because the cursor checks compare with what
// load_cursor() returns. The script member stands in for the user, holding answers for dialogs and
// message boxes.
struct Orvex_SpectrumBarDialog : testing::Test {
    varnok_test::ui_script script;
    Orvex_SpectrumBarDialog() { orvex::register_cursors(); }

    static int dark_pixels(const ui::image_dc &dc, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const ui::colorref c = dc.get_pixel(x, y);
                // A pixel counts as dark only when all three parts are below 100, so the coloured
                // strip and the pale box are not taken for text.
                n += ui::get_r(c) < 100 && ui::get_g(c) < 100 && ui::get_b(c) < 100;
            }
        return n;
    }
};

TEST_F(Orvex_SpectrumBarDialog, paints_the_strip_the_axis_the_box_and_the_labels_below_24) {
    dlgSpectrumBar d;
    d.palette.entries = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    d.display_minimum = 0;
    // The labels step by 0.09, so the eleventh is 0.90, just under this maximum. That brings it to
    // within 24 pixels of the image's top, where its text is left out.
    d.display_maximum = 0.92;
    d.shown_name = "Cp";
    d.make_ticks();
    ASSERT_EQ(d.label_count, 11);
    EXPECT_EQ(d.label_positions[0], 231);
    // Positions count downwards here: label 0 is at 231 near the bottom, and label 10 has the
    // smallest y.
    const int high = d.label_positions[10], middle = d.label_positions[5];
    ASSERT_LE(high, 24);
    EXPECT_EQ(d.labels[5], "0.45");
    ui::image_dc dc(80, 266);
    d.on_paint(dc);
    // Mended: three entries fill the strip in thirds, entry 0 at the bottom.
    EXPECT_EQ(dc.get_pixel(27, 226), ui::rgb(255, 0, 0));
    EXPECT_EQ(dc.get_pixel(27, 140), ui::rgb(0, 255, 0));
    EXPECT_EQ(dc.get_pixel(27, 25), ui::rgb(0, 0, 255));
    EXPECT_EQ(dc.get_pixel(18, 100), ui::rgb(255, 255, 255)) << "left of the strip";
    EXPECT_EQ(dc.get_pixel(35, 100), ui::rgb(0, 0, 0)) << "the axis";
    EXPECT_EQ(dc.get_pixel(30, 250), ui::rgb(250, 230, 230)) << "the Options box";
    EXPECT_EQ(dc.get_pixel(5, 250), ui::rgb(0, 0, 0)) << "its frame";
    // The label at y 24 or above has its line and no text; a lower one both.
    EXPECT_EQ(dc.get_pixel(25, high), ui::rgb(0, 0, 0));
    // Starting at x 43 keeps the label's own line out of the count, so that only text could make
    // it fail.
    EXPECT_EQ(dark_pixels(dc, 43, 80, 0, high + 4), 0);
    EXPECT_GT(dark_pixels(dc, 43, 80, middle - 12, middle + 4), 5);
    EXPECT_GT(dark_pixels(dc, 20, 50, 2, 16), 3) << "the name";
}

TEST_F(Orvex_SpectrumBarDialog, options_refuse_illegal_limits_and_take_legal_ones) {
    dlgSpectrumBar d;
    d.display_minimum = 0;
    d.display_maximum = 2;
    d.function_name = "Cp";
    // Both answers are queued before edit_options() runs, since the dialog and then the message
    // box ask for them during the call. Equal limits, 1 and 1, are already illegal.
    script->dialog("Fashion").set(1166, "1").set(1167, "1").ok();
    script->answer(ui::IDOK);
    d.edit_options();
    EXPECT_EQ(script.messages(),
              std::vector<std::string>{"Function limits are illegal!\nF_min=1\nF_max=1"});
    // A refusal leaves everything as it was, and shown_name stays empty although function_name is
    // set.
    EXPECT_EQ(d.display_maximum, 2);
    EXPECT_FALSE(d.modified);
    EXPECT_EQ(d.shown_name, "");

    script->dialog("Fashion").set(1166, "-1").set(1167, "4").ok();
    d.edit_options();
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.display_minimum, -1);
    EXPECT_EQ(d.display_maximum, 4);
    // Accepted limits reach both the display range and the palette, and only now is the function's
    // name taken over for showing.
    EXPECT_EQ(d.shown_name, "Cp");
    EXPECT_EQ(d.palette.minimum, -1);
    EXPECT_EQ(d.palette.maximum, 4);

    EXPECT_EQ(d.cursor_at({0, 0}), ui::load_cursor(195));
    // The 80 x 266 client area leaves out its right and bottom edges: 79, 265 is the last point
    // inside, while x 80 or y 266 gets the other cursor.
    EXPECT_EQ(d.cursor_at({79, 265}), ui::load_cursor(195));
    EXPECT_EQ(d.cursor_at({80, 10}), ui::load_cursor(150));
    EXPECT_EQ(d.cursor_at({10, 266}), ui::load_cursor(150));
}

TEST_F(Orvex_SpectrumBarDialog, the_window_is_placed_once_and_then_keeps_its_place) {
    dlgSpectrumBar d;
    d.place_window();
    const ui::size screen = ui::screen_size();
    // The first place is left of and above the screen's centre by the window's whole size, and 20
    // higher still: a 1920 x 1080 screen gives 880, 254.
    EXPECT_EQ(d.position, (ui::point{screen.cx / 2 - 80, screen.cy / 2 - 266 - 20}));
    EXPECT_EQ(d.client_size(), (ui::size{80, 266}));
    d.user_moved({40, 50, 120, 316}); // where the user left it
    // The second call must not go back to the centred place, or the window would jump away from
    // where the user put it.
    d.place_window();
    EXPECT_EQ(d.position, (ui::point{40, 50}));
    EXPECT_EQ(d.window_rect().left, 40);
    EXPECT_EQ(d.window_rect().top, 50);
}

} // namespace
