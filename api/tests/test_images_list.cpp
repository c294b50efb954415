/*
 * Exercises qor::imagesList as an ordered list of images with a current index, a value range per
 * image and an undo history. The tests build tiny images with known values, hand them over as raw
 * pointers, and then compare names, indexes, ranges and records. The flag at the end of the adding
 * and removing calls asks for an undo record, which is made only while the list is recording. Undo
 * works from the newest record backwards and stops once it has taken a checkpoint, so a change
 * must be recorded before the pixels are altered.
 */
#include "api/generic_error.h"
#include "api/images_list.h"
#include "image_fixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using qor::image;
using qor::imagesList;
using qor::value_range;

namespace {

// With no image to ask, the list answers the inverted range {largest, -largest}: its low end lies
// above its high end, so it contains no value.
const double largest = std::numeric_limits<double>::max();

// A 2 x 2 image named by its data store, every value v.
image* named(const std::string& name, float v = 1.0f) {
    // The fixture's smart pointer is released at the end, so the caller holds a bare pointer that
    // nothing here deletes; pass it straight to a list.
    auto im = image_fixture::make_image(2, 2, {v, v, v, v});
    im->data().name = name;
    return im.release();
}

// Reads the names in list order, so a comparison checks both which images are left and where they
// stand. Each entry must have data, since its name is kept there.
std::vector<std::string> names(const imagesList& list) {
    std::vector<std::string> out;
    for (int k = 0; k < list.count(); ++k)
        out.push_back(list.at(k)->data().name);
    return out;
}

// The oldest record comes first, which is why trimming shows up as entries missing from the front.
std::vector<std::string> descriptions(const imagesList& list) {
    std::vector<std::string> out;
    for (const auto& a : list.history())
        out.push_back(a->description);
    return out;
}

TEST(Api_ImagesList, an_empty_list_selects_nothing) {
    imagesList list;
    EXPECT_EQ(list.select_next(), -1);
    EXPECT_EQ(list.select_previous(), -1);
    EXPECT_EQ(list.select_first(), -1);
    EXPECT_EQ(list.select_last(), -1);
    EXPECT_EQ(list.select(3), -1);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.index_of("field"), -1);
    EXPECT_EQ(list.find_image("field"), nullptr);
    EXPECT_EQ(list.current_range(), (value_range{largest, -largest}));
    EXPECT_EQ(list.range_at(0), (value_range{largest, -largest}));
    list.set_current_range(1, 2); // nothing to change
    list.set_range_at(0, {1, 2});
}

TEST(Api_ImagesList, navigation_wraps_and_clamps) {
    imagesList list;
    // The first image added to an empty list becomes current; the two adds after it leave the
    // index at 0.
    list.add(named("A"), false);
    list.add(named("Pressure"), false);
    list.add(named("A"), false);
    EXPECT_EQ(list.current_index(), 0);
    EXPECT_EQ(list.select_last(), 2);
    // Stepping wraps at both ends: with three images, next goes from 2 to 0 and previous from 0
    // back to 2.
    EXPECT_EQ(list.select_next(), 0);
    EXPECT_EQ(list.select_previous(), 2);
    EXPECT_EQ(list.select_previous(), 1);
    EXPECT_EQ(list.select_first(), 0);
    // A direct select clamps where stepping wraps: -4 becomes 0 and 10 becomes 2, the last index.
    EXPECT_EQ(list.select(-4), 0);
    EXPECT_EQ(list.select(10), 2);
    EXPECT_EQ(list.select_by_name("Pressure"), 1);
    // An unknown name leaves the selection where it was, so the answer is the old index 1 and not
    // -1.
    EXPECT_EQ(list.select_by_name("nothing"), 1);
    EXPECT_EQ(list.current(), list.at(1));

    EXPECT_EQ(list.index_of("A"), 0); // the first of two
    // Names match whole and case-sensitively: neither another case nor a prefix finds "Pressure".
    EXPECT_EQ(list.index_of("pressure"), -1);
    EXPECT_EQ(list.index_of("Press"), -1);
    EXPECT_EQ(list.find_image("Pressure"), list.at(1));
    EXPECT_EQ(list.position_of(list.at(2)), 2);
    EXPECT_EQ(list.position_of(nullptr), -1);
}

TEST(Api_ImagesList, a_lookup_meets_an_image_without_data) {
    imagesList list;
    list.add(named("A"), false);
    list.add_empty(0, 1, false);
    // The search stops at its first match, so "A" at 0 is found before the entry without data at 1
    // is touched. Looking for "B" has to pass that entry, and there it throws.
    EXPECT_EQ(list.index_of("A"), 0);
    try {
        list.find_image("B");
        FAIL() << "no error";
    } catch (const qor::AlgoError& e) {
        EXPECT_EQ(e.line, 335);
    }
}

TEST(Api_ImagesList, removing_keeps_the_index_within_the_list) {
    imagesList list;
    for (const char* n : {"A", "B", "C"})
        list.add(named(n), false);
    // The current image is also the last one, so removing it would leave index 2 past the end of a
    // list of two; the index drops to 1.
    list.select(2);
    list.remove(2, false);
    EXPECT_EQ(list.current_index(), 1);
    // An index outside the list, an unknown name and a pointer to an unlisted image are all
    // ignored, so A and B remain.
    list.remove(5, false);
    list.remove(-1, false);
    list.remove("nothing", false);
    image stranger;
    list.remove(&stranger, false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B"}));
    list.remove("A", false);
    list.remove(list.at(0), false);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current(), nullptr);
}

TEST(Api_ImagesList, add_takes_the_range_from_the_data) {
    imagesList list;
    auto* a = image_fixture::make_image(2, 1, {-3, 8}).release();
    EXPECT_EQ(list.add(a, false), a);
    EXPECT_EQ(list.current(), a);
    EXPECT_EQ(list.current_range(), (value_range{-3, 8}));

    // The given range is stored as it is, although every value of B is 1.
    list.add_with_range(named("B"), 0, 1, false);
    EXPECT_EQ(list.range_at(1), (value_range{0, 1}));
    list.set_current_range(2, 3);
    EXPECT_EQ(list.range_at(0), (value_range{2, 3}));
    list.set_range_at(9, {4, 5}); // out of range: the last image
    // Here a negative index also means the last image, unlike select, which turns -4 into 0.
    EXPECT_EQ(list.range_at(-1), (value_range{4, 5}));

    // Without a ROI mask the range cannot be made: the image is in all the same.
    auto* no_roi = image_fixture::make_image(1, 1, {1}, image_fixture::without_roi()).release();
    no_roi->data().name = "raw";
    // The image is inserted before its range is computed, so the error does not hand the pointer
    // back: the list still holds it and the caller must not delete it.
    EXPECT_THROW(list.add(no_roi, false), qor::AlgoError);
    EXPECT_EQ(list.find_image("raw"), no_roi);

    // A list emptied by clear makes its next image current.
    list.clear();
    EXPECT_EQ(list.current_index(), -1);
    list.add(named("C"), false);
    EXPECT_EQ(list.current_index(), 0);
}

// Every way of making an image leaves both masks defined (no background, all in
// the ROI), so the range that add computes reads only set values: a stray heap
// byte in a bool mask is undefined behaviour.
TEST(Api_ImagesList, images_made_every_way_have_defined_masks_and_range) {
    using maker = std::unique_ptr<image> (*)();
    // The lambdas capture nothing, so they convert to the plain function pointer type; how names
    // the failing case in the messages.
    struct Case {
        const char* how;
        maker make;
    };
    const Case cases[] = {
        {"size constructor", [] { return std::make_unique<image>(5, 3); }},
        {"create", [] {
             auto im = std::make_unique<image>();
             im->create({5, 3}, true, true, true, 5);
             return im;
         }},
        {"recreate", [] {
             auto im = std::make_unique<image>();
             im->recreate(5, 3);
             return im;
         }},
        {"recreate_dims", [] {
             // Starts with 4 cells and grows to 15, so the masks have to be defined for the new
             // size and not just for the old one.
             auto im = std::make_unique<image>(2, 2);
             im->recreate_dims({5, 3});
             return im;
         }},
        {"copy", [] {
             // The source is destroyed on return, so the copy is read only after the image it came
             // from is gone.
             image source(5, 3);
             return std::make_unique<image>(source);
         }},
        {"assignment", [] {
             image source(5, 3);
             auto im = std::make_unique<image>();
             *im = source;
             return im;
         }},
    };
    for (const Case& c : cases) {
        imagesList list;
        std::unique_ptr<image> im = c.make();
        auto& d = im->data();
        // The values run from 0 - 4 = -4 to 14 - 4 = 10 over the 15 cells. They must be set before
        // add, which takes the range from them.
        for (uint64_t k = 0; k < d.count; ++k)
            d.data[k] = float(k) - 4.0f;
        EXPECT_EQ(image_fixture::background_of(*im), std::vector<bool>(15, false)) << c.how;
        EXPECT_EQ(image_fixture::roi_of(*im), std::vector<bool>(15, true)) << c.how;
        list.add(im.release(), false);
        EXPECT_EQ(list.current_range(), (value_range{-4, 10})) << c.how;
    }
}

TEST(Api_ImagesList, replace_or_add_keeps_the_position_and_the_current_index) {
    imagesList list;
    for (const char* n : {"A", "B", "C"})
        list.add(named(n), false);
    list.select(2);
    // It shares its name with the image at 1, and the name is what picks the entry to replace. The
    // selection is at 2, so a replacement that moved the current index would show.
    image* b2 = named("B", 5);
    EXPECT_EQ(list.replace_or_add(b2, 1, 5, true), b2);
    EXPECT_EQ(list.at(1), b2);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.current_index(), 2);
    EXPECT_EQ(list.range_at(1), (value_range{1, 5}));
    ASSERT_EQ(list.history().size(), 1u);
    EXPECT_FALSE(list.history()[0]->is_checkpoint());

    image* d = named("D", 2);
    list.replace_or_add(d, false); // absent: added, range from its data
    EXPECT_EQ(list.at(3), d);
    EXPECT_EQ(list.range_at(3), (value_range{2, 2}));
}

TEST(Api_ImagesList, clear_keeps_markers_snapshot_and_recording) {
    imagesList list(false);
    list.add(named("A"), false);
    list.markers.add_xy(1, 2, true, 0);
    // The snapshot gets its own copy, because clear empties the list of its images while the
    // snapshot has to survive.
    list.snapshot.emplace_back(new image(*list.at(0)));
    list.snapshot_index = 0;
    // The list was built with recording off; without this line the checkpoint would not be
    // recorded and the empty history after clear would prove nothing.
    list.recording = true;
    list.add_checkpoint("step");
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current_index(), -1);
    EXPECT_TRUE(list.history().empty());
    EXPECT_EQ(list.markers.size(), 1);
    EXPECT_EQ(list.snapshot.size(), 1u);
    EXPECT_TRUE(list.recording);
}

TEST(Api_ImagesList, one_undo_removes_the_added_image_and_restores_the_changed_one) {
    imagesList list;
    list.add(named("A", 1), false);
    list.add(named("Z", 9), false);
    list.select(0);
    // Recorded before fill_data, so the record holds the 1s and not the 4s. The add then puts a
    // second record on top, and one undo goes through both: B leaves first, then A gets its old
    // values back.
    list.record_change(true, "");
    list.current()->fill_data(4);
    list.add(named("B"), true);
    ASSERT_EQ(list.history().size(), 2u);

    list.undo();
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "Z"}));
    EXPECT_EQ(list.at(0)->data()(1, 1), 1.0f);
    EXPECT_EQ(list.range_at(0), (value_range{0, 0})); // until the range is made again
    EXPECT_TRUE(list.history().empty());
}

// The record of an added image outlives the image when it is removed without
// a record; the next image made often lies at the same address, and undoing
// must leave that one alone.
TEST(Api_ImagesList, regression_undo_of_an_added_image_spares_a_later_one_at_its_address) {
    imagesList list;
    list.add(named("Z", 9), false);
    list.add_checkpoint("");
    image* added = list.add(named("A"), true);
    list.remove(added, false);
    image* later = named("B");
    list.add(later, false);
    // Whether the address is reused is up to the allocator; the checks below hold in both cases,
    // and the trace tells which one ran.
    SCOPED_TRACE(later == added ? "at the same address" : "at another address");
    list.undo();
    EXPECT_TRUE(list.history().empty());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Z", "B"}));
    EXPECT_NE(list.id_at(1), list.id_at(0));
    // An index outside the list has id 0, while listed images have ids that differ and lead back
    // to their position.
    EXPECT_EQ(list.id_at(2), 0u);
    EXPECT_EQ(list.position_of_id(list.id_at(1)), 1);
}

TEST(Api_ImagesList, undoing_a_removal_appends_the_copy_and_goes_on_to_older_records) {
    imagesList list;
    list.add(named("A", 1), false);
    list.add(named("Z", 9), false);
    // The removed image stood at 0, but undo puts its copy at the end, so the order becomes Z, A.
    list.remove(0, true);
    list.undo();
    EXPECT_EQ(names(list), (std::vector<std::string>{"Z", "A"}));

    // The removal record is no checkpoint: the same call undoes the older step too.
    list.select_by_name("Z");
    list.record_change(true, "");
    list.current()->fill_data(0);
    list.remove("A", true);
    list.undo();
    EXPECT_EQ(names(list), (std::vector<std::string>{"Z", "A"}));
    EXPECT_EQ(list.find_image("Z")->data()(0, 0), 9.0f);
}

TEST(Api_ImagesList, undo_stops_at_the_newest_checkpoint_record_itself) {
    imagesList list;
    list.add(named("A", 1), false);
    // With false the record is no checkpoint, so it waits below "c" until the second undo, which
    // brings the value back from 5 to 1.
    list.record_change(false, "n");
    list.add_checkpoint("c");
    list.current()->fill_data(5);
    list.undo(); // takes the checkpoint only: the change before it stays recorded
    EXPECT_EQ(descriptions(list), (std::vector<std::string>{"n"}));
    EXPECT_EQ(list.current()->data()(0, 0), 5.0f);
    list.undo(); // no checkpoint left: the rest
    EXPECT_EQ(list.current()->data()(0, 0), 1.0f);
}

TEST(Api_ImagesList, undo_text_skips_empty_descriptions) {
    imagesList list;
    list.add(named("A"), false);
    EXPECT_EQ(list.undo_text(), "");
    list.add_checkpoint("Rotate");
    list.record_change(true, "");
    list.record_markers_change(true, "");
    // The two newer records have empty descriptions, so the text comes from the checkpoint beneath
    // them.
    EXPECT_EQ(list.undo_text(), "Rotate");
    list.recording = false;
    EXPECT_EQ(list.undo_text(), "");
}

TEST(Api_ImagesList, with_recording_off_nothing_is_recorded_or_undone) {
    imagesList list(false);
    list.add(named("A", 1), true);
    list.add(named("B", 2), true);
    list.record_change(true, "x");
    list.record_change_at(0, true, "x");
    list.record_change_named("A", true, "x");
    list.record_change_of(list.at(0), true, "x");
    list.record_markers_change(true, "x");
    list.add_checkpoint("x");
    // Only the recording is off: the removal and the replacement still take effect, which leaves a
    // single A.
    list.remove(1, true);
    list.replace_or_add(named("A", 3), 0, 1, true);
    EXPECT_TRUE(list.history().empty());

    // One record is made on purpose, so that undo and trim_undo have something they could take;
    // with recording off again, both leave it alone.
    list.recording = true;
    list.record_change(true, "kept");
    list.recording = false;
    list.undo();
    list.trim_undo(0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A"}));
    EXPECT_EQ(list.history().size(), 1u);
}

TEST(Api_ImagesList, record_twins_copy_the_image_they_name) {
    imagesList list;
    list.add(named("A", 1), false);
    list.add(named("B", 2), false);
    image stranger;
    list.record_change_at(1, false, "at");
    // A target that is not in the list makes no record and no error, so "none" never appears among
    // the descriptions.
    list.record_change_at(7, false, "none");
    list.record_change_named("A", false, "named");
    list.record_change_named("C", false, "none");
    list.record_change_of(list.at(1), false, "of");
    list.record_change_of(&stranger, false, "none");
    list.record_markers_change_at(0, false, "m at");
    list.record_markers_change_named("B", false, "m named");
    list.record_markers_change_of(list.at(0), false, "m of");
    list.record_markers_change_of(nullptr, false, "none");
    EXPECT_EQ(descriptions(list),
              (std::vector<std::string>{"at", "named", "of", "m at", "m named", "m of"}));
    const auto* altered = dynamic_cast<const qor::imagesListAltered*>(list.history()[0].get());
    ASSERT_TRUE(altered);
    // The first record was made for index 1, so its copy holds B's value 2, in an object separate
    // from the listed image.
    EXPECT_EQ(altered->copy->data_const()(0, 0), 2.0f);
    EXPECT_NE(altered->copy.get(), list.at(1));
}

TEST(Api_ImagesList, trimming_keeps_whole_steps) {
    imagesList list;
    list.add(named("A"), false);
    for (int k = 1; k <= 25; ++k)
        list.add_checkpoint(std::to_string(k));
    // Each checkpoint is a whole step by itself, so exactly the five oldest go and "6" is in
    // front.
    list.trim_undo(20);
    ASSERT_EQ(list.history().size(), 20u);
    EXPECT_EQ(list.history().front()->description, "6");
    list.trim_undo(20); // nothing over
    EXPECT_EQ(list.history().size(), 20u);

    // Steps of a change and then a checkpoint: an odd count would start in the
    // middle of a step, so one more record goes.
    list.clear();
    list.add(named("A"), false);
    for (int k = 1; k <= 10; ++k) {
        list.record_change(false, "n" + std::to_string(k));
        list.add_checkpoint("c" + std::to_string(k));
    }
    // Of the 20 records the newest five would be c8, n9, c9, n10, c10; c8 has lost its n8, so it
    // goes too and four remain.
    list.trim_undo(5);
    EXPECT_EQ(descriptions(list), (std::vector<std::string>{"n9", "c9", "n10", "c10"}));
    list.trim_undo(3);
    EXPECT_EQ(descriptions(list), (std::vector<std::string>{"n10", "c10"}));

    // A history without checkpoints is one unfinished step: trimming drops it all.
    list.clear();
    list.add(named("A"), false);
    for (int k = 0; k < 10; ++k)
        list.record_change(false, "");
    list.trim_undo(4);
    EXPECT_TRUE(list.history().empty());
}

} // namespace
