/*
 * Checks that a newly read image joins the list only when its reader succeeds, together with one
 * undo record. A reader that throws must leave the list and its history as they were.
 */
#include "frame2d/read_function.h"
#include "varnok_test/expect_error.h"

#include <gtest/gtest.h>

namespace {

using varnok_test::throws;

void fill_2x2(qor::image& im) {
    im.recreate(2, 2);
}

TEST(Frame_ReadFunction, appends_with_undo_record) {
    qor::imagesList list;
    qor::image* im = read_new_image(list, fill_2x2);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), im);
    EXPECT_EQ(list.current_index(), 0);
    ASSERT_EQ(list.history().size(), 1u);
    list.undo();
    EXPECT_EQ(list.count(), 0);
}

TEST(Frame_ReadFunction, failure_appends_nothing) {
    qor::imagesList list;
    list.add(new qor::image(2, 2), true);
    // Fails after it has already sized its image, so a half-read image exists when the error
    // passes through.
    auto failing = [](qor::image& im) {
        im.recreate(4, 4);
        qor::raise<qor::AlgoError>("reader", 5);
    };
    // The error passes as it is ...
    EXPECT_TRUE(throws<qor::AlgoError>([&] { read_new_image(list, failing); }, "reader", 5,
                                       "Algorithm error!"));
    // ... or, for a FileError, as the format's own.
    auto file_failing = [](qor::image&) { qor::raise<qor::FileError>("reader", 6, "Bad"); };
    // The reader's own place and text, "reader", 6 and "Bad", are replaced by the format's; the
    // AlgoError below keeps its own.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_new_image_as(list, file_failing, "Nidor", 261); },
                                       "Nidor", 261, "File error!"));
    EXPECT_TRUE(throws<qor::AlgoError>([&] { read_new_image_as(list, failing, "Nidor", 261); },
                                       "reader", 5, "Algorithm error!"));
    // Still the image added at the start and its one record, after four failed reads.
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.history().size(), 1u);
}

} // namespace
