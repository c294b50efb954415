// The progress-bar dialog, headless: its template, and its bar bound on
// opening, unshown (on the main window) and shown (in its control's place).
#include "tarnis/dialogs/slider_dialog.h"

#include "varnok_test/ui_script.h"

#include "ui/frame.h"

#include <gtest/gtest.h>

namespace {

// The template is read from a dialog that was never opened, so this test needs neither a script
// nor a main window.
TEST(Tarnis_SliderDialog, template_holds_one_bar) {
    CSlider d;
    const ui::dialog_template &t = d.get_template();
    EXPECT_EQ(t.id, 320);
    EXPECT_EQ(t.caption, "");
    // Stops the test on a wrong count, because controls[0] below must exist before it is read.
    ASSERT_EQ(t.controls.size(), 1u);
    EXPECT_EQ(t.controls[0].id, 1474);
    EXPECT_EQ(t.controls[0].text, "Progress1");
}

TEST(Tarnis_SliderDialog, unshown_bar_on_the_main_window) {
    varnok_test::ui_script script;
    {
        CSlider lone; // no main window: the bar ignores every call
        lone.on_init_dialog();
        lone.set_position(42);
        EXPECT_FALSE(lone.m_progress.created());
        EXPECT_EQ(lone.m_progress.get_pos(), 0);
    }
    ui::frame_window f(100);
    ASSERT_TRUE(f.load_frame());
    // Set only after the block above, which depends on there being no main window; from here on an
    // unshown bar finds f as its parent.
    ui::set_main_window(&f);
    {
        CSlider d;
        d.on_init_dialog();
        EXPECT_EQ(d.m_progress.parent(), &f);
        EXPECT_EQ(d.m_progress.id(), 1474);
        EXPECT_EQ(d.m_progress.lower(), 0);
        EXPECT_EQ(d.m_progress.upper(), 100);
        const int position = 42;
        d.set_position(position);
        EXPECT_EQ(d.m_progress.get_pos(), 42);
    }
    // f is a local of this test, so the pointer is cleared before f goes away and cannot dangle
    // into later tests.
    ui::set_main_window(nullptr);
}

TEST(Tarnis_SliderDialog, shown_bar_in_its_place) {
    varnok_test::ui_script script;
    CSlider d;
    // One dialog object is opened twice, so parent, place, range and position must also hold on
    // reopening.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        bool bound = false;
        // -1 lies outside 0 to 100, so a callback that never ran fails the checks after do_modal.
        int lower = -1, upper = -1, position = -1;
        script->dialog("320")
            .then([&](ui::window &) {
                const ui::control *place = d.item(1474);
                bound = d.m_progress.parent() == &d && place &&
                        d.m_progress.get_rect() == place->frame();
                lower = d.m_progress.lower();
                upper = d.m_progress.upper();
                d.set_position(42);
                position = d.m_progress.get_pos();
            })
            .cancel();
        EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
        EXPECT_TRUE(bound);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 100);
        EXPECT_EQ(position, 42);
    }
}

} // namespace
