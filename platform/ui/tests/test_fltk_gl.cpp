// Runs under Xvfb: a GL view on screen beside an offscreen context, and the
// clipboard between two processes.
#include "ui/clipboard.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/gl.h"

#include "gl_triangle.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <GL/gl.h>
#include <cairo.h>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using sample::at;
using sample::draw_triangle;
using sample::triangle_view;

// Row 0 of a Cairo image is the top one while the dib is read from its other end: with a height of
// 200, row 0 takes y 199 and row 199 takes y 0.
bool write_png(const ui::dib &d, const std::string &path) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.width(), d.height());
    unsigned char *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < d.height(); ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(data + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < d.width(); ++x) {
            ui::colorref c = at(d, x, d.height() - 1 - y);
            // An RGB24 pixel is one 32-bit value with red in bits 16 to 23, so pure red becomes
            // 0xFF0000.
            row[x] = (std::uint32_t(ui::get_r(c)) << 16) | (std::uint32_t(ui::get_g(c)) << 8) |
                     std::uint32_t(ui::get_b(c));
        }
    }
    // The pixels were written directly into memory, and Cairo has to be told before it uses the
    // surface again.
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Runs the FLTK loop until the condition holds or ten seconds pass. The condition is asked once
// more at the end, so it must still answer true after it has first done so.
template <class F> bool wait_for(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end)
        Fl::wait(0.05);
    return done();
}

TEST(Ui_FltkGl, a_gl_view_draws_beside_an_offscreen_context) {
    ui::start(ui::backend_kind::fltk);
    ui::frame_window f(128);
    ASSERT_TRUE(f.load_frame());
    f.move_window({50, 50, 330, 250});
    triangle_view v;
    ASSERT_TRUE(v.create(f, nullptr));
    f.show_window(true);
    ASSERT_TRUE(wait_for([&] { return v.draws > 0; }));
    const int w = v.client_size().cx, h = v.client_size().cy;
    ui::dib shot;
    ASSERT_TRUE(v.read_pixels(shot));
    ASSERT_EQ(shot.width(), w);
    EXPECT_EQ(at(shot, w / 2, h / 2), ui::rgb(255, 0, 0));
    EXPECT_EQ(at(shot, 2, 2), ui::rgb(0, 0, 255));
    EXPECT_TRUE(write_png(shot, std::string(VARNOK_BUILD_DIR) + "/screenshots/gl.png"));

    // Glyph lists in the window's context.
    ASSERT_TRUE(v.make_current());
    EXPECT_TRUE(ui::use_font_bitmaps({"Arial", 14, 400, false}, 0, 256, 1000));

    // An offscreen context in the same process, then the window again.
    {
        ui::gl_offscreen off(32, 32);
        ASSERT_TRUE(off.ok()) << off.error();
        ASSERT_TRUE(off.begin());
        // Green here against the window's red shows which context the pixels came from.
        draw_triangle(0, 1, 0);
        ui::dib d;
        ASSERT_TRUE(off.read_pixels(d));
        EXPECT_EQ(at(d, 16, 16), ui::rgb(0, 255, 0));
        off.end();
    }
    // Taken before invalidate, so the wait ends on a new draw and not on one already counted.
    const int before = v.draws;
    v.invalidate();
    ASSERT_TRUE(wait_for([&] { return v.draws > before; }));
    ASSERT_TRUE(v.read_pixels(shot));
    EXPECT_EQ(at(shot, w / 2, h / 2), ui::rgb(255, 0, 0));
    EXPECT_EQ(v.gl_error(), "No Error");
    f.destroy_window();
    ui::stop();
}

// Both processes compute the same bytes, so nothing else has to be passed between them. Values
// wrap at 256: index 37 gives 259, stored as 3.
std::vector<std::uint8_t> record() {
    std::vector<std::uint8_t> r(512);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = std::uint8_t(i * 7);
    return r;
}

// The second process: reads the record the first put on the clipboard.
TEST(Ui_FltkGl, clipboard_reader) {
    // The variable is set only in the forked child, so an ordinary run of the whole suite skips
    // this test.
    if (!std::getenv("VARNOK_CLIPBOARD_READER"))
        GTEST_SKIP() << "run by the writer";
    ui::start(ui::backend_kind::fltk);
    Fl_Window w(10, 10, "reader"); // the owner is asked through a window of ours
    w.show();
    wait_for([&] { return w.shown() != 0; });
    const unsigned id = ui::register_clipboard_format("QOR_GEO_FORMAT");
    ASSERT_TRUE(ui::is_clipboard_format_available(id));
    ASSERT_TRUE(ui::open_clipboard());
    std::vector<std::uint8_t> got;
    EXPECT_TRUE(ui::get_clipboard_data(id, got));
    ui::close_clipboard();
    EXPECT_EQ(got, record());
    ui::stop();
}

TEST(Ui_FltkGl, a_second_process_reads_the_private_record) {
    if (std::getenv("VARNOK_CLIPBOARD_READER"))
        GTEST_SKIP();
    ui::start(ui::backend_kind::fltk);
    const unsigned id = ui::register_clipboard_format("QOR_GEO_FORMAT");
    ASSERT_TRUE(ui::open_clipboard());
    ui::empty_clipboard();
    ASSERT_TRUE(ui::set_clipboard_data(id, record()));
    ui::close_clipboard();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("VARNOK_CLIPBOARD_READER", "1", 1);
        execl("/proc/self/exe", "reader", "--gtest_filter=Ui_FltkGl.clipboard_reader",
              static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit leaves the exit handlers copied from the parent
        // alone, and 127 fails the status check below.
        _exit(127);
    }
    int status = -1;
    bool ended = false;
    // The parent owns the clipboard and must keep handling events to answer the reader; a blocking
    // waitpid would stall both. ended remembers success, because waitpid reports the child just
    // once and wait_for asks again.
    bool done =
        wait_for([&] { return ended = ended || waitpid(child, &status, WNOHANG) == child; });
    // A reader that hangs is killed and then reaped, so no process is left behind.
    if (!done) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(done);
    // The exit code means something only after a normal exit, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ui::stop();
}

} // namespace
