// OpenGL without a display: offscreen contexts, glyph lists, headless GL views.
#include "ui/events.h"
#include "ui/frame.h"
#include "ui/gl.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include "gl_triangle.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

namespace {

using sample::at;
using sample::draw_triangle;

// The triangle covers the middle and leaves the corners in the blue that the helper clears to, so
// one centre pixel and two corners tell drawing from background.
TEST(Ui_GlOffscreen, a_context_draws_a_triangle_read_back_into_a_dib) {
    ui::gl_offscreen ctx(64, 48);
    ASSERT_TRUE(ctx.ok()) << ctx.error();
    ASSERT_TRUE(ctx.begin());
    // Eight bits a colour, as a window's: a deeper buffer rounds other values.
    for (GLenum bits : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS}) {
        GLint n = 0;
        glGetIntegerv(bits, &n);
        EXPECT_EQ(n, 8) << bits;
    }
    draw_triangle(1, 0, 0);
    ui::dib bgr, rgb;
    ASSERT_TRUE(ctx.read_pixels(bgr, true));
    ASSERT_TRUE(ctx.read_pixels(rgb, false));
    ctx.end();
    EXPECT_FALSE(ctx.is_current());
    EXPECT_EQ(bgr.width(), 64);
    // 64 pixels of 3 bytes make 192, already a multiple of 4, so no padding shows here.
    EXPECT_EQ(bgr.stride(), 192);
    EXPECT_EQ(at(bgr, 0, 0), ui::rgb(0, 0, 255));
    EXPECT_EQ(at(bgr, 63, 47), ui::rgb(0, 0, 255));
    EXPECT_EQ(at(bgr, 32, 24), ui::rgb(255, 0, 0));
    // Byte 96 is the first byte of pixel 32. The flag given to read_pixels decides whether red or
    // blue stands there.
    EXPECT_EQ(rgb.row(24)[3 * 32], 255); // R first
    // Fixed function and display lists.
    ASSERT_TRUE(ctx.begin());
    GLuint list = glGenLists(1);
    // GL_COMPILE only records. The centre turns green through glCallList alone, which shows that
    // the list ran.
    glNewList(list, GL_COMPILE);
    draw_triangle(0, 1, 0);
    glEndList();
    glCallList(list);
    ASSERT_TRUE(ctx.read_pixels(bgr));
    EXPECT_EQ(at(bgr, 32, 24), ui::rgb(0, 255, 0));
    ctx.end();
}

// begin() has to remember the context that was current and end() has to bring it back, or the
// later read would take its pixels from the wrong buffer.
TEST(Ui_GlOffscreen, the_previous_context_is_current_after_a_nested_one) {
    ui::gl_offscreen outer(16, 16), inner(8, 8);
    ASSERT_TRUE(outer.begin());
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(inner.begin());
    EXPECT_TRUE(inner.is_current());
    draw_triangle(1, 1, 1);
    inner.end();
    EXPECT_TRUE(outer.is_current());
    ui::dib d;
    ASSERT_TRUE(outer.read_pixels(d));
    EXPECT_EQ(at(d, 8, 8), ui::rgb(255, 255, 0)); // untouched by the inner drawing
    outer.end();
    EXPECT_FALSE(outer.is_current());
}

TEST(Ui_GlOffscreen, glyph_lists_draw_text_and_never_overwrite_other_lists) {
    ui::gl_offscreen ctx(120, 40);
    ASSERT_TRUE(ctx.begin());
    const ui::log_font arial{"Arial", 14, 400, false};
    // Characters 0 to 255 get the lists 1000 to 1255.
    ASSERT_TRUE(ui::use_font_bitmaps(arial, 0, 256, 1000));
    EXPECT_TRUE(ui::use_font_bitmaps(arial, 0, 256, 1000)); // reused
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, so the raster position and the pixel columns counted below can be
    // compared directly.
    gluOrtho2D(0, 120, 0, 40);
    glColor3f(1, 1, 1);
    glRasterPos2i(10, 10);
    // The base is added to each byte of the string: "C" is 67 and calls list 1067, "p" is 112 and
    // calls list 1112.
    glListBase(1000);
    glCallLists(2, GL_UNSIGNED_BYTE, "Cp");
    ui::dib d;
    ASSERT_TRUE(ctx.read_pixels(d));
    int lit = 0, lit_right = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (at(d, x, y) == ui::rgb(255, 255, 255)) {
                ++lit;
                // The text starts at x = 10, so lit pixels from column 20 on belong to what
                // follows the first letter's start by ten pixels or more.
                lit_right += x >= 20;
            }
    EXPECT_GT(lit, 20);
    EXPECT_GT(lit_right, 5); // the raster position moved on: "p" beside "C"
    GLint pos[4];
    glGetIntegerv(GL_CURRENT_RASTER_POSITION, pos);
    EXPECT_GT(pos[0], 14);

    // A block's list 5 lies in the range asked for: refused, the block kept.
    GLuint block = 5;
    glNewList(block, GL_COMPILE);
    glClear(GL_COLOR_BUFFER_BIT);
    glEndList();
    varnok_test::log_capture log;
    // The range 1 to 256 contains list 5, which the font code did not make, unlike the lists from
    // 1000 that it could use again.
    EXPECT_FALSE(ui::use_font_bitmaps(arial, 0, 256, 1));
    EXPECT_TRUE(log.contains("Glyph lists refused"));
    EXPECT_TRUE(glIsList(block));
    EXPECT_FALSE(glIsList(1)); // nothing was made
    ctx.end();
}

// Notes whether its context is current in a mouse handler.
class triangle_view : public sample::triangle_view {
  public:
    bool current_in_mouse = false;
    void on_lbutton_down(unsigned, ui::point) override {
        // The zeros matter: if the query writes nothing, the width stays 0 and cannot equal the
        // client width.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        current_in_mouse = viewport[2] == client_size().cx;
    }
};

TEST(Ui_GlOffscreen, a_headless_gl_view_draws_offscreen_with_its_context_current) {
    varnok_test::ui_script script;
    ui::frame_window f(128);
    ASSERT_TRUE(f.load_frame());
    f.move_window({0, 0, 80, 60});
    triangle_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    v.invalidate();
    // invalidate() only marks the view. The drawing happens while events are handled, and the
    // marks made so far lead to a single draw.
    ui::do_events();
    EXPECT_EQ(v.draws, 1);
    ui::dib d;
    ASSERT_TRUE(v.read_pixels(d));
    EXPECT_EQ(at(d, 40, 30), ui::rgb(255, 0, 0));
    EXPECT_EQ(at(d, 1, 1), ui::rgb(0, 0, 255));
    // The press comes outside any drawing, so the view itself must make its context current before
    // it calls the handler.
    v.user_mouse({ui::mouse_kind::left_down, ui::MK_LBUTTON, {5, 5}});
    EXPECT_TRUE(v.current_in_mouse);
    EXPECT_EQ(v.gl_error(), "No Error");
}

} // namespace
