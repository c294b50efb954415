// The shape an operation body follows, headless.
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/row_workers.h"
#include "api/generic_error.h"
#include "daxo/messages.h"
#include "tarnis_fixtures.h"
#include "ui/cursor.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

using tarnis_test::fill_list;

// What the user was shown, with the pointer and the wait cursor count of that
// moment.
struct shown {
    std::string text;
    int cursor;
    int waits;
};

// Runs operation bodies without a display. A message hook notes each text together with the cursor
// state, so the tests can tell whether a message appeared during or after the wait cursor.
class Tarnis_OperationBody : public testing::Test {
protected:
    varnok_test::ui_script script; // the headless backend
    std::vector<shown> messages;

    void SetUp() override {
        // The cursor and the wait count are read inside the hook, since both may have changed by
        // the time the test looks at them.
        qor::set_message_hook([this](qor::message_kind, const std::string& text) {
            messages.push_back({text, ui::displayed_cursor().id, ui::wait_cursor_count()});
            return false;
        });
    }
    // The hook captures this, so it has to be removed before the fixture and its vector are
    // destroyed.
    void TearDown() override { qor::set_message_hook(nullptr); }
};

TEST_F(Tarnis_OperationBody, snapshot_change_record_and_wait_cursor) {
    qor::imagesList list;
    fill_list(list, {{4, 3}, {5, 2}});
    list.select(1);
    const std::size_t history = list.history().size();

    // The body takes the image that is current when it is constructed, so the selection has to
    // come first.
    tarnis::operation_body body(list);
    ASSERT_EQ(body.image(), list.at(1));
    // Saves the whole list, hence two snapshot images, and adds a single record that is a
    // checkpoint.
    body.record_change();
    ASSERT_EQ(list.snapshot.size(), 2u);
    EXPECT_EQ(list.snapshot_index, 1);
    ASSERT_EQ(list.history().size(), history + 1);
    EXPECT_TRUE(list.history().back()->is_checkpoint());

    // Set from inside the callback, because the wait cursor is counted just while run() is
    // executing.
    int waits_inside = 0;
    body.run([&] {
        waits_inside = ui::wait_cursor_count();
        body.image()->data().fill(2.0f);
    });
    EXPECT_EQ(waits_inside, 1);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    EXPECT_TRUE(messages.empty());

    undo_last_operation(list);
    // The pixel went from 2000 to 2.0 inside run(), so 2000 here shows that the snapshot was put
    // back. The image is fetched from the list again after the undo.
    EXPECT_EQ(list.at(1)->data_const()(0, 0), 2000.0f);
}

TEST_F(Tarnis_OperationBody, message_after_the_wait_cursor) {
    qor::imagesList list;
    fill_list(list, {{4, 3}});
    {
        tarnis::operation_body body(list);
        // Asked for inside run(), yet the message must appear with the arrow and a wait count of
        // 0, like the one asked for after it.
        body.run([&] { body.message("Images Have Different Dimensions"); });
        body.message("after the run");
    }
    ASSERT_EQ(messages.size(), 2u);
    for (const shown& m : messages) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(m.cursor, ui::IDC_ARROW);
        EXPECT_EQ(m.waits, 0);
    }
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

TEST_F(Tarnis_OperationBody, wait_cursor_ends_when_the_algorithm_throws) {
    qor::imagesList list;
    fill_list(list, {{4, 3}});
    tarnis::operation_body body(list);
    // The exception must pass through run() unchanged while the wait count still drops back to 0.
    EXPECT_THROW(body.run([] { qor::raise<qor::AlgoError>("test_operation_body.cpp", 1); }),
                 qor::AlgoError);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

TEST_F(Tarnis_OperationBody, change_record_with_a_snapshot_taken_before) {
    qor::imagesList list;
    fill_list(list, {{4, 3}, {2, 2}});
    tarnis::operation_body body(list);
    // Taken while image 0 is current and before the pixels change, so the committed snapshot keeps
    // index 0 and the old value 2000 in image 1.
    tarnis::deferred_snapshot taken(list);
    list.select(1); // the chooser made the second operand current
    list.at(1)->data().fill(9.0f);
    body.record_change(taken);
    EXPECT_TRUE(taken.committed());
    EXPECT_EQ(list.snapshot_index, 0);
    EXPECT_EQ(list.snapshot[1]->data_const()(0, 0), 2000.0f);
    // The record is of the body's image, not of the image current now.
    const auto* altered = dynamic_cast<const qor::imagesListAltered*>(list.history().back().get());
    // The cast gives null for a record of another type, so this is asserted before the pointer is
    // used.
    ASSERT_NE(altered, nullptr);
    EXPECT_EQ(altered->copy->data_const().name, "a");
}

// Draw options whose copy fails, as a copy does when memory runs out.
struct failing_options : qor::draw_options {
    failing_options() : qor::draw_options(0, 1) {}
    std::unique_ptr<qor::draw_options> clone() const override { throw std::bad_alloc(); }
};

// The snapshot copies the images side by side on several workers: every copy
// equals its image, and a copy that fails leaves the snapshot taken before.
TEST_F(Tarnis_OperationBody, snapshot_copies_every_image_and_a_failed_copy_keeps_the_last) {
    // Forces four workers for this test. The destructor sets the value back to 0 even when a
    // failed assertion leaves the test early.
    struct workers_forced {
        workers_forced() { algo::detail::force_row_workers(4); }
        ~workers_forced() { algo::detail::force_row_workers(0); }
    } forced;
    qor::imagesList list;
    fill_list(list, {{4, 3}, {17, 9}, {1, 1}, {33, 5}, {2, 40}, {9, 9}, {64, 3}, {5, 7}});
    list.select(2);
    save_undo_snapshot(list);
    ASSERT_EQ(list.snapshot.size(), 8u);
    EXPECT_EQ(list.snapshot_index, 2);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        tarnis_test::expect_same_image(*list.snapshot[std::size_t(k)], *list.at(k));
    }

    const float before = list.at(0)->data_const()(0, 0);
    // Makes image 0 differ from its saved copy, so a snapshot partly replaced by the failed
    // attempt would show up as before + 1.
    list.at(0)->data().fill(before + 1);
    qor::image& failing = *list.at(6);
    // The old options are deleted just when the image owns them; the flag set below then gives it
    // ownership of the new ones.
    if (failing.options_owned)
        delete failing.options;
    failing.options = new failing_options;
    failing.options_owned = true;
    // The braces matter: with parentheses this statement would declare a new variable named list.
    EXPECT_THROW(tarnis::deferred_snapshot{list}, std::bad_alloc);
    ASSERT_EQ(list.snapshot.size(), 8u);
    EXPECT_EQ(list.snapshot[0]->data_const()(0, 0), before);
}

} // namespace
