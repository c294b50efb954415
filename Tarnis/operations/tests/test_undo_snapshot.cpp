// The one-step undo: snapshot, "UnDo", and the snapshot a body takes early and
// commits late.
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"

#include "tarnis_fixtures.h"

#include <gtest/gtest.h>

// Allocations of one byte count fail while armed, so a test can run out of
// memory in the middle of a snapshot.
#include "varnok_test/replaced_new.h"

using varnok_test::failing_size;

namespace {

using tarnis_test::expect_same_image;
using tarnis_test::fill_list;
using tarnis_test::make_image;

// Copies of the list's images as they are now, to compare with later.
std::vector<std::unique_ptr<qor::image>> copies_of(const qor::imagesList& list) {
    std::vector<std::unique_ptr<qor::image>> out;
    for (int k = 0; k < list.count(); ++k)
        out.push_back(std::make_unique<qor::image>(*list.at(k)));
    return out;
}

TEST(Tarnis_UndoSnapshot, empty_list_gives_an_empty_snapshot) {
    qor::imagesList list;
    save_undo_snapshot(list);
    EXPECT_TRUE(list.snapshot.empty());
    EXPECT_EQ(list.snapshot_index, -1);
    EXPECT_FALSE(undo_snapshot_present(list));
}

TEST(Tarnis_UndoSnapshot, undo_restores_all_images_in_order) {
    qor::imagesList list;
    fill_list(list, {{6, 5}, {7, 3}, {1, 1}});
    list.select(1);
    const auto before = copies_of(list);

    save_undo_snapshot(list);
    EXPECT_EQ(list.current_index(), 1);
    ASSERT_EQ(list.snapshot.size(), 3u);
    for (int k = 0; k < 3; ++k)
        expect_same_image(*list.snapshot[std::size_t(k)], *list.at(k)); // shares nothing

    // An operation on the second image: values, masks, markers and its name.
    qor::image& b = *list.current();
    list.record_change(true, "");
    b.data().fill(-1.0f);
    b.bkgr().fill(true);
    b.roi()(0, 0) = false;
    b.markers.clear();
    b.data().name = "renamed";
    list.add(make_image(2, 2, 9, "extra").release(), true);
    list.select(3);

    ASSERT_TRUE(undo_snapshot_present(list));
    undo_last_operation(list);
    ASSERT_EQ(list.count(), 3);
    for (int k = 0; k < 3; ++k)
        expect_same_image(*list.at(k), *before[std::size_t(k)]);
    EXPECT_EQ(list.current_index(), 1);

    // The history holds only the restored images' creation.
    ASSERT_EQ(list.history().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto* created =
            dynamic_cast<const qor::imagesListCreated*>(list.history()[std::size_t(k)].get());
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->added, list.id_at(k));
    }

    // One step deep.
    EXPECT_TRUE(list.snapshot.empty());
    EXPECT_FALSE(undo_snapshot_present(list));
}

TEST(Tarnis_UndoSnapshot, survives_clearing_the_list) {
    qor::imagesList list;
    fill_list(list, {{4, 4}, {3, 5}});
    list.select(1);
    const auto before = copies_of(list);
    save_undo_snapshot(list);

    list.clear();
    EXPECT_EQ(list.count(), 0);
    ASSERT_TRUE(undo_snapshot_present(list));
    undo_last_operation(list);
    ASSERT_EQ(list.count(), 2);
    expect_same_image(*list.at(0), *before[0]);
    expect_same_image(*list.at(1), *before[1]);
    EXPECT_EQ(list.current_index(), 1);
}

// Mended: "UnDo" with an empty snapshot used to empty the list.
TEST(Tarnis_UndoSnapshot, regression_undo_without_snapshot_keeps_the_list) {
    qor::imagesList list;
    fill_list(list, {{4, 4}, {3, 5}});
    list.select(1);
    undo_last_operation(list);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.current_index(), 1);
    EXPECT_EQ(list.history().size(), 2u);
}

TEST(Tarnis_UndoSnapshot, a_new_snapshot_replaces_the_previous) {
    qor::imagesList list;
    fill_list(list, {{4, 4}, {3, 5}});
    save_undo_snapshot(list);
    list.remove(0, false);
    save_undo_snapshot(list);
    ASSERT_EQ(list.snapshot.size(), 1u);
    EXPECT_EQ(list.snapshot[0]->data_const().name, "b");
}

// Mended: the previous snapshot used to go before the copies were made, so a
// failure left half a snapshot and no undo.
TEST(Tarnis_UndoSnapshot, regression_memory_exhausted_keeps_previous_snapshot) {
    qor::imagesList list;
    fill_list(list, {{6, 5}, {7, 3}});
    list.select(1);
    save_undo_snapshot(list);
    const qor::image* first = list.snapshot[0].get();
    const auto previous = copies_of(list);

    // A third image of a size no other store has; copying its values fails.
    list.add(make_image(37, 23, 3, "c").release(), true);
    list.select(2);
    failing_size = 37 * 23 * sizeof(float);
    EXPECT_THROW(save_undo_snapshot(list), std::bad_alloc);
    failing_size = 0;

    ASSERT_EQ(list.snapshot.size(), 2u);
    EXPECT_EQ(list.snapshot[0].get(), first);
    EXPECT_EQ(list.snapshot_index, 1);
    expect_same_image(*list.snapshot[0], *previous[0]);
    expect_same_image(*list.snapshot[1], *previous[1]);
    // The list itself is untouched.
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.current_index(), 2);
    EXPECT_EQ(list.at(2)->data_const()(36, 22), 3000.0f + 36 + 7 * 22);
}

TEST(Tarnis_DeferredSnapshot, dropped_keeps_the_previous_snapshot) {
    qor::imagesList list;
    fill_list(list, {{4, 4}, {3, 5}});
    save_undo_snapshot(list);
    const qor::image* kept = list.snapshot[0].get();
    list.select(1);
    {
        tarnis::deferred_snapshot taken(list);
        list.current()->data().fill(0.0f);
    } // a cancel: never committed
    ASSERT_EQ(list.snapshot.size(), 2u);
    EXPECT_EQ(list.snapshot[0].get(), kept);
    EXPECT_EQ(list.snapshot_index, 0);
}

TEST(Tarnis_DeferredSnapshot, committed_equals_the_list_at_capture) {
    qor::imagesList list;
    fill_list(list, {{4, 4}, {3, 5}, {2, 6}});
    save_undo_snapshot(list);
    list.select(2);
    const auto at_capture = copies_of(list);

    tarnis::deferred_snapshot taken(list);
    // What a body does between the capture and its first change.
    list.remove(1, false);
    list.select(0);
    list.current()->data().fill(5.0f);
    EXPECT_FALSE(taken.committed());
    taken.commit();
    EXPECT_TRUE(taken.committed());
    taken.commit(); // once only

    ASSERT_EQ(list.snapshot.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        expect_same_image(*list.snapshot[k], *at_capture[k]);
    EXPECT_EQ(list.snapshot_index, 2);
    EXPECT_EQ(list.current_index(), 0); // the body's choice stays
}

} // namespace
