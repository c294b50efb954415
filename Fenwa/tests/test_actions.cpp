// The five operations run headless: the script plays the user of the windows.
#include "fenwa/actions.h"

#include "fenwa_fixtures.h"
#include "window_checks.h"

#include "api/generic_error.h"
#include "ui/cursor.h"
#include "ui/frame.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include <FL/Fl_Int_Input.H>
#include <gtest/gtest.h>

namespace {

using fenwa::fenwa_params;
using fenwa::fenwa_result;

// Covers both sides of each threshold: one image satisfies has_image alone, and two or more
// satisfy both tests.
TEST(Fenwa_EnableTests, follow_the_number_of_images) {
    struct count_case {
        int images;
        bool two, one;
    };
    const count_case cases[] = {
        {0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}};
    for (const count_case &c : cases) {
        qor::imagesList list;
        // The same name is added repeatedly, so the result has to come from the count and not from
        // distinct names.
        for (int i = 0; i < c.images; ++i)
            fenwa_test::add_images(list, {"x"});
        EXPECT_EQ(fenwa::has_two_images(list), c.two) << c.images;
        EXPECT_EQ(fenwa::has_image(list), c.one) << c.images;
    }
}

// What a driver was handed, and how often.
struct driver_calls {
    int count = 0;
    fenwa_params seen;
    bool result_was_empty = false;
    int wait_cursor = 0;

    // The returned function holds this object's address, so the driver_calls must outlive the
    // action that runs it.
    fenwa::alignment_driver recorder() {
        return [this](fenwa_params &p, fenwa_result &r, qor::imagesList &) {
            ++count;
            // Copies the record while the driver has it; the image pointers in the copy still
            // point at the list's images.
            seen = p;
            // Checks the state in which a driver receives its result: no field or image yet, a
            // field to be owned once set, an image not owned, and a step of 1.
            result_was_empty = !r.field && !r.image && r.owns_field && !r.owns_image && r.step == 1;
            wait_cursor = ui::wait_cursor_count();
        };
    }
};

// Gives each test a scripted user, a captured log, a loaded main window and a list of three
// images. Tests queue what the user will do before they run the action, because the action opens
// its window and waits for it within the call.
struct Fenwa_Actions : testing::Test {
    varnok_test::ui_script script;
    varnok_test::log_capture log;
    ui::frame_window main{100};
    qor::imagesList list;

    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a frame that did not load.
        ASSERT_TRUE(main.load_frame());
        ui::set_main_window(&main);
        // The tests below expect these in order as reference, distorted image and background.
        fenwa_test::add_images(list, {"a_off_sens", "b_on_sens", "c_dark"});
    }
    // The frame is a member and dies with the fixture, so the global pointer to it is cleared
    // first.
    void TearDown() override { ui::set_main_window(nullptr); }
    // Both the checkpoint flag and the description must match; tests compare the full history size
    // separately to rule out other entries.
    std::size_t checkpoints() const {
        std::size_t n = 0;
        for (const auto &a : list.history())
            n += a->is_checkpoint() && a->description == "Fenwa";
        return n;
    }
};

TEST_F(Fenwa_Actions, cancel_or_the_close_box_change_nothing) {
    driver_calls calls;
    // The edit before Cancel shows that a changed field alone does not lead to a run.
    script->fltk_window("Fenwa").set("Cell size:", "99").press("Cancel");
    fenwa::run_fenwa_action(list, calls.recorder());
    script->fltk_window("Fenwa"); // nothing done: the close box
    fenwa::run_fenwa_action(list, calls.recorder());
    script->fltk_window("Fenwa").press("Cancel");
    fenwa::run_fenwa_massive_action(list, calls.recorder());
    EXPECT_EQ(calls.count, 0);
    EXPECT_TRUE(list.history().empty());
    EXPECT_TRUE(main.enabled());
}

TEST_F(Fenwa_Actions, ok_pushes_the_checkpoint_and_hands_the_record_to_the_driver) {
    driver_calls calls;
    // Starts as true so that the later false also proves that the step inside the window was
    // reached.
    bool main_enabled_meanwhile = true;
    script->fltk_window("Fenwa")
        .set("Cell size:", "32")
        .check("Optical Flow", false)
        .then([&](Fl_Window &) { main_enabled_meanwhile = main.enabled(); })
        .press("Ok");
    fenwa::run_fenwa_action(list, calls.recorder());
    EXPECT_FALSE(main_enabled_meanwhile);
    EXPECT_TRUE(main.enabled());
    ASSERT_EQ(calls.count, 1);
    EXPECT_EQ(calls.seen.cellSize, 32);
    EXPECT_FALSE(calls.seen.opticalFlow);
    // The pointers are compared with the list's own entries, so the driver must get the images
    // themselves, not copies.
    EXPECT_EQ(calls.seen.images, &list);
    EXPECT_EQ(calls.seen.reference, list.at(0));
    EXPECT_EQ(calls.seen.distorted, list.at(1));
    EXPECT_EQ(calls.seen.background, list.at(2));
    EXPECT_EQ(calls.seen.flat, nullptr);
    EXPECT_TRUE(calls.result_was_empty);
    // The cursor count is 1 during the driver's run and back at 0 after the action returns.
    EXPECT_EQ(calls.wait_cursor, 1);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    EXPECT_EQ(checkpoints(), 1u);
    EXPECT_EQ(list.history().size(), 1u);
}

// Images that do not fit are a log entry, not an error; the checkpoint is
// there all the same. A failing list run shows its message.
TEST_F(Fenwa_Actions, ok_pushes_the_checkpoint_even_when_the_images_do_not_fit) {
    // An 8 x 6 image gives way to a 5 x 4 one of the same name, which leaves the count at three
    // but breaks the match in size.
    list.remove(1, false);
    list.add(fenwa_test::make_image("b_on_sens", "/data/b.spe", 5, 4).release(), false);
    script->fltk_window("Fenwa").set("Cell size:", "64").press("Ok");
    // This entry point takes no driver argument, so the run goes through the plug-in's own one,
    // unlike the tests that pass a recorder.
    fenwa::fenwa_action(list);
    EXPECT_EQ(checkpoints(), 1u);
    EXPECT_TRUE(log.contains("Fenwa:This plugin needs two images of the same dimensions", 1));
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(list.count(), 3);

    script->fltk_window("Fenwa").set("File List:", "/no/such/runs.lst").press("Ok");
    // The answer is queued before the action because the message box opens during the call.
    script->answer(ui::IDOK, "Fenwa:File error! error!");
    fenwa::fenwa_massive_action(list);
    EXPECT_EQ(script.messages(), (std::vector<std::string>{"Fenwa:File error! error!"}));
    EXPECT_TRUE(log.contains("File error! in:Fenwa:369", 2));
    EXPECT_EQ(list.count(), 3);
}

TEST_F(Fenwa_Actions, a_driver_error_is_shown_and_the_wait_cursor_ends) {
    int cursor_meanwhile = 0;
    auto failing = [&](fenwa_params &, fenwa_result &r, qor::imagesList &) {
        r.field = new masked_vector_map(2, 2); // owned: released after the error
        // Read inside the driver, since the count is already back at 0 when the action returns.
        cursor_meanwhile = ui::wait_cursor_count();
        // The name and number given here return in the log text "File error! in:Fenwa:369"; the
        // message box shows the error without the number.
        qor::raise<qor::FileError>("Fenwa", 369);
    };
    script->fltk_window("Fenwa").press("Ok");
    script->answer(ui::IDOK, "Fenwa:File error! error!");
    fenwa::run_fenwa_action(list, failing);
    EXPECT_EQ(cursor_meanwhile, 1);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    EXPECT_EQ(checkpoints(), 1u);

    script->fltk_window("Fenwa").press("Ok");
    script->answer(ui::IDOK, "Fenwa:File error! error!");
    fenwa::run_fenwa_massive_action(list, failing);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    // Messages accumulate over both runs, hence two equal entries: one from each action.
    EXPECT_EQ(script.messages(),
              (std::vector<std::string>{"Fenwa:File error! error!", "Fenwa:File error! error!"}));
    EXPECT_TRUE(log.contains("File error! in:Fenwa:369", 2));
}

TEST_F(Fenwa_Actions, fenwa_massive_pushes_no_checkpoint) {
    driver_calls calls;
    script->fltk_window("Fenwa").set("File List:", "runs.lst").press("Ok");
    fenwa::run_fenwa_massive_action(list, calls.recorder());
    ASSERT_EQ(calls.count, 1);
    EXPECT_EQ(calls.seen.fileList, "runs.lst");
    EXPECT_EQ(calls.seen.type, 1);
    // The list run gets no reference image although three images are loaded, while the background
    // is still taken from the list.
    EXPECT_EQ(calls.seen.reference, nullptr);
    EXPECT_EQ(calls.seen.background, list.at(2));
    EXPECT_TRUE(list.history().empty());
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// Each alignment keeps its own record while the plug-in is loaded.
TEST_F(Fenwa_Actions, accepted_values_come_back_at_the_next_opening_of_that_operation) {
    driver_calls calls;
    std::string shown_two, shown_many, shown_many_again;
    // If no such field is found, the text stays empty and the comparisons with "17" and "8" fail.
    auto cell_text = [](Fl_Window &w, std::string &out) {
        if (auto *in = fenwa_test::widget<Fl_Int_Input>(w, "Cell size:"))
            out = in->value();
    };
    script->fltk_window("Fenwa").set("Cell size:", "17").set("Iterations:", "3").press("Ok");
    fenwa::run_fenwa_action(list, calls.recorder());
    // The edit to 256 is left without a button press, so the window closes unaccepted. Script
    // windows are used up in the order queued: this one belongs to the list run, the next to the
    // two-image run.
    script->fltk_window("Fenwa")
        .then([&](Fl_Window &w) { cell_text(w, shown_many); })
        .set("Cell size:", "256");
    script->fltk_window("Fenwa").then([&](Fl_Window &w) { cell_text(w, shown_two); }).press("Ok");
    fenwa::run_fenwa_massive_action(list, calls.recorder()); // closed: not accepted
    fenwa::run_fenwa_action(list, calls.recorder());
    EXPECT_EQ(shown_two, "17");
    // The 17 accepted for two images must not show up in the other operation's window.
    EXPECT_NE(shown_many, "17");
    EXPECT_EQ(calls.seen.iterations, 3);

    script->fltk_window("Fenwa").set("Cell size:", "8").press("Ok");
    fenwa::run_fenwa_massive_action(list, calls.recorder());
    script->fltk_window("Fenwa").then([&](Fl_Window &w) { cell_text(w, shown_many_again); });
    fenwa::run_fenwa_massive_action(list, calls.recorder());
    EXPECT_EQ(shown_many_again, "8");
    // Three of the five runs were accepted: two for the image pair and one for the list. The two
    // closed windows did not reach the driver.
    EXPECT_EQ(calls.count, 3);
}

TEST_F(Fenwa_Actions, the_revisions_record_nothing_and_show_nothing) {
    list.select(1);
    // Puts a marker on the current image so that the revisions have something to work on; the
    // empty list covers the opposite case.
    list.current()->markers.add_xy(3.5, 2.5, true, 1);
    using action = void (*)(qor::imagesList &);
    for (action a : {fenwa::revise_cross_markers_action, fenwa::revise_pit_markers_action,
                     fenwa::revise_bump_markers_action}) {
        a(list);
        qor::imagesList empty;
        a(empty);
    }
    EXPECT_TRUE(list.history().empty());
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

} // namespace
