/*
 * Covers the choice of backend, the start and stop of the UI layer, the owner a dialog gets, and
 * the queue of scripted answers that replaces a user. A case queues entries first and then runs a
 * dialog or a message, which takes its answer from the queue or falls back to a default. The
 * script and the main window are global, so a case that installs its own handler or main window
 * takes it away again before its locals end.
 */
#include "sample_dialogs.h"
#include "ui/common_dialogs.h"
#include "ui/framework.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include "daxo/messages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ui::backend_kind;

namespace {

TEST(Ui_Framework, backend_choice) {
    struct choice {
        std::vector<std::string> args;
        const char *headless;
        const char *display;
        backend_kind expected;
    };
    // The flag wins over a display, and so does a headless value of "1", while "0" counts like an
    // unset one: "0" with ":99" gives fltk. An empty display string is the same as none.
    const std::vector<choice> cases = {
        {{"--headless"}, nullptr, ":0", backend_kind::headless},
        {{"file.kel", "--headless"}, "0", ":1", backend_kind::headless},
        {{}, "1", ":0", backend_kind::headless},
        {{}, nullptr, nullptr, backend_kind::headless},
        {{}, nullptr, "", backend_kind::headless},
        {{}, nullptr, ":0", backend_kind::fltk},
        {{"/p", "a.xyz"}, "0", ":99", backend_kind::fltk},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::choose_backend(c.args, c.headless, c.display), c.expected)
            << (c.display ? c.display : "(no display)");
}

TEST(Ui_Framework, start_routes_qor_messages_and_stop_removes_the_hook) {
    {
        varnok_test::ui_script script;
        script->answer(ui::IDYES, "Go on?");
        EXPECT_TRUE(qor::message("Go on?", true));
        ASSERT_EQ(script.shown().size(), 1u);
    }
    ui::stop();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qor::message("After stop?", true)); // libDaxo's own answer
    EXPECT_NE(testing::internal::GetCapturedStderr().find("After stop?"), std::string::npos);
}

TEST(Ui_Framework, an_unscripted_dialog_whose_ok_fails_ends_cancel_and_logs) {
    varnok_test::ui_script script;
    varnok_test::log_capture log;
    sample::new_bitmap d;
    // OK runs the range check on 7 and refuses it. With no script entry to correct the value, the
    // dialog has to end by itself, or do_modal would never return.
    d.width = 7; // out of range from the start
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    EXPECT_TRUE(log.contains("accepted unscripted"));
    EXPECT_TRUE(log.contains("refused OK; ends IDCANCEL"));
    ASSERT_EQ(script.shown().size(), 2u); // the range message, then the dialog
    EXPECT_EQ(script.shown()[0].text, "Please enter an integer between 8 and 8192.");
    sample::new_bitmap fine;
    EXPECT_EQ(fine.do_modal(), ui::IDOK);
}

TEST(Ui_Framework, a_script_expecting_another_dialog_reports_a_failure) {
    ui::start(ui::backend_kind::headless);
    ui::script &s = ui::headless_script();
    std::vector<std::string> failures;
    s.clear();
    s.set_failure_handler([&](const std::string &t) { failures.push_back(t); });
    // The trailing space is part of the title and shows up again in the reported text.
    s.dialog("Resection Methods ").ok();
    sample::new_bitmap d;
    EXPECT_EQ(d.do_modal(), ui::IDOK); // handled as unscripted
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0],
              "expected dialog \"Resection Methods \", but dialog \"New Bitmap Features\" came");
    // A mismatch does not use up the entry, so each part below starts with clear().
    EXPECT_EQ(s.remaining(), 1u);
    s.clear();
    s.answer(ui::IDOK, "one text");
    ui::message_box("another text");
    EXPECT_EQ(failures.size(), 2u);
    s.clear();
    s.dialog("New Bitmap Features").set(1999, "8").ok(); // a control the dialog lacks
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[2], "no control 1999 in dialog \"New Bitmap Features\"");
    s.clear();
    // The handler refers to the local vector, so it must be gone before the test returns.
    s.set_failure_handler(nullptr);
}

TEST(Ui_Framework, a_parentless_dialog_is_owned_by_the_main_window) {
    sample::new_bitmap main_frame, parentless, owned;
    owned.set_owner(&parentless);
    EXPECT_EQ(parentless.owner(), nullptr);
    ui::set_main_window(&main_frame);
    EXPECT_EQ(parentless.owner(), &main_frame);
    EXPECT_EQ(owned.owner(), &parentless);
    // The main window is not made its own owner.
    EXPECT_EQ(main_frame.owner(), nullptr);
    ui::set_main_window(nullptr);
}

TEST(Ui_Framework, entries_left_unused_fail_the_test) {
    // The unused entry is reported when the script object ends, so its whole life has to lie
    // inside the macro's statement.
    EXPECT_NONFATAL_FAILURE(
        {
            varnok_test::ui_script script;
            script->dialog("New Bitmap Features").ok();
        },
        "entry not used: dialog \"New Bitmap Features\"");
    EXPECT_NONFATAL_FAILURE(
        {
            varnok_test::ui_script script;
            script->dialog("Three Fields").set(1002, "500");
            sample::three_fields d;
            d.do_modal(); // the range message comes unscripted
        },
        "stays open after its script entry");
}

} // namespace
