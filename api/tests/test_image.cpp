/*
 * Exercises the life of a qor::image: how its stores, masks, display options and displacement maps
 * come into being, are copied, replaced and freed, and which errors its accessors raise when a
 * part is absent. Failing calls go through expect_error, which checks the exception and the logged
 * text together. Ownership is observed from outside, by counting destructor runs in
 * counted_options and by comparing raw pointers before and after a call. The later tests turn to
 * the counted range an image may keep, which writable access drops, and to copies compared byte
 * for byte by same_bytes.
 */
#include "api/generic_error.h"
#include "api/image.h"
#include "image_fixture.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/random_image.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using image_fixture::make_image;
using image_fixture::values_of;
using qor::image;

namespace {

// When no pixel counts, the expected range is inverted, with this value as its minimum and the
// negative of it as its maximum.
const double largest = std::numeric_limits<double>::max();

// Display options that count their destructions.
struct counted_options : qor::draw_options {
    // Borrowed: the counter belongs to the test and must outlive the options, because the
    // destructor writes through it.
    int* deaths;
    // The base gets 1 and 2 as its range, which the release test reads back to show that the
    // object is still alive.
    counted_options(int* deaths_) : qor::draw_options(1, 2), deaths(deaths_) {}
    // An image can know these options only by their base type, so the count depends on the base
    // destructor being virtual; override makes the compiler insist on that.
    ~counted_options() override { ++*deaths; }
};

// Runs the call and expects an AlgoError with exactly this text, file and line. It then compares
// the whole list from texts(2), so a missing message or a second one fails as well. For the first
// accessor below the expected message is "Algorithm error! in:image.h:335".
void expect_error(const char* what, const char* file, int line, const std::function<void()>& call) {
    // The capture has to exist before the call, or a message written during the raise would be
    // missed.
    varnok_test::log_capture log;
    try {
        call();
        // ADD_FAILURE records the failure and carries on, so the log comparison below still runs.
        ADD_FAILURE() << file << ":" << line << " not raised";
    } catch (const qor::AlgoError& e) {
        EXPECT_STREQ(e.what, what);
        EXPECT_STREQ(e.file, file);
        EXPECT_EQ(e.line, line);
    }
    EXPECT_EQ(log.texts(2), std::vector<std::string>{std::string(what) + " in:" + file + ":" +
                                                     std::to_string(line)});
}

// An image built without a size has null stores but still a two-entry dimension list and a filled
// description, so size and info can be read before anything is created.
TEST(Api_Image, default_image_is_empty_and_every_guarded_part_throws) {
    image im;
    EXPECT_EQ(im.data_store, nullptr);
    EXPECT_EQ(im.bkgr_store, nullptr);
    EXPECT_EQ(im.roi_store, nullptr);
    EXPECT_EQ(im.options, nullptr);
    EXPECT_EQ(im.maps, nullptr);
    EXPECT_EQ(im.size(), (qor::image_size{0, 0}));
    EXPECT_EQ(im.dim_list, (std::vector<int>{0, 0}));
    EXPECT_EQ(im.info.name, "Unnamed");
    EXPECT_EQ(im.info.type, 5);
    EXPECT_EQ(im.info.flags, 1);
    EXPECT_EQ(im.info.cp1, 0.0);
    EXPECT_EQ(im.info.cp2, 1.0);
    EXPECT_TRUE(im.listed);
    EXPECT_FALSE(im.flags[0] || im.flags[1]);
    EXPECT_EQ(im.name, "");
    EXPECT_EQ(im.memory_size(), 0u);
    EXPECT_FALSE(im.has_bkgr() || im.has_roi() || im.has_displacement_maps() ||
                 im.has_draw_options());

    // The line is compared exactly, so it identifies the guard that fired: 343 for bkgr, 367 for
    // bkgr_const. A change that moves the reported line has to be matched here.
    const struct {
        int line;
        std::function<void()> call;
    } accessors[] = {
        {335, [&] { im.data(); }},        {343, [&] { im.bkgr(); }},
        {351, [&] { im.roi(); }},         {359, [&] { im.data_const(); }},
        {367, [&] { im.bkgr_const(); }},  {375, [&] { im.roi_mask(); }},
        {389, [&] { im.displacement_maps(); }},
    };
    for (const auto& a : accessors)
        expect_error("Algorithm error!", "image.h", a.line, a.call);
}

TEST(Api_Image, sized_image_owns_three_stores_and_recreate_clears_them) {
    image im(3, 2);
    // ASSERT ends the test here, since the accessors below would throw on a missing store.
    ASSERT_TRUE(im.data_store && im.bkgr_store && im.roi_store);
    EXPECT_TRUE(im.data_owned && im.bkgr_owned && im.roi_owned);
    EXPECT_EQ(im.data().name, "field");
    EXPECT_EQ(im.bkgr().name, "bkgr");
    EXPECT_EQ(im.roi().name, "ROI");
    for (const auto* sizes : {im.data().size, im.bkgr().size, im.roi().size}) {
        EXPECT_EQ(sizes[0], 3);
        EXPECT_EQ(sizes[1], 2);
    }
    im.name = "ab";
    // The expected size counts name lengths as well as pixels: 2 for "ab", 5 + 24 for the float
    // store, 4 + 6 and 3 + 6 for the two masks, 50 in all.
    EXPECT_EQ(im.memory_size(), 2u + (5 + 6 * 4) + (4 + 6) + (3 + 6));

    // The contents are moved away from their fresh state first; otherwise the checks after
    // recreate would pass even if nothing had been cleared.
    im.fill_data(7);
    im.fill_background(true);
    im.fill_roi(false);
    im.markers.add_xy(1, 1, true, 0);
    im.info.name = "frame.spe";
    im.info.type = 4;
    // The size is unchanged, so this also catches a recreate that stops early because the stores
    // already fit.
    im.recreate(3, 2);
    EXPECT_EQ(values_of(im), std::vector<float>(6, 0.0f));
    EXPECT_EQ(image_fixture::background_of(im), std::vector<bool>(6, false));
    // The masks have opposite fresh states, background false and ROI true, so after a recreate no
    // pixel is excluded.
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(im.roi().data[k]);
    EXPECT_EQ(im.info.name, "Unnamed");
    EXPECT_EQ(im.info.type, 5);
    EXPECT_EQ(im.markers.size(), 1); // markers stay

    // A missing dimension becomes 0, so {4} gives 4 x 0, and entries after the second do not reach
    // the size, so {5, 6, 7} gives 5 x 6.
    const struct {
        std::vector<int> dims;
        qor::image_size size;
    } dims_cases[] = {{{4}, {4, 0}}, {{}, {0, 0}}, {{5, 6, 7}, {5, 6}}};
    for (const auto& c : dims_cases) {
        im.recreate_dims(c.dims);
        EXPECT_EQ(im.size(), c.size);
        EXPECT_EQ(im.data().size[0], c.size[0]);
        EXPECT_EQ(im.data().size[1], c.size[1]);
    }
}

// Walks two option objects through both ownership modes. The counter stays at 0 over the release
// because kept is only lent, reaches 1 when owned is replaced, and 2 when kept, by then handed
// over, is replaced in turn.
TEST(Api_Image, release_frees_only_owned_parts_and_keeps_size_and_description) {
    int deaths = 0;
    // A raw pointer, because the object is first lent to the image and later given to it; the test
    // never deletes it itself.
    auto* kept = new counted_options(&deaths);
    image im(2, 2);
    im.create_displacement_maps();
    im.markers.add_xy(1, 1, true, 0);
    im.set_draw_options(kept, false);
    im.release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(kept->range(), (qor::value_range{1, 2})); // still alive
    EXPECT_FALSE(im.data_store || im.bkgr_store || im.roi_store || im.options || im.maps);
    // The ownership marks must drop together with the pointers; one left true would describe a
    // part that is no longer there.
    EXPECT_FALSE(im.data_owned || im.bkgr_owned || im.roi_owned || im.options_owned);
    EXPECT_EQ(im.size(), (qor::image_size{2, 2}));
    EXPECT_EQ(im.markers.size(), 1);

    // Owned options die with the image, and when replaced.
    auto* owned = new counted_options(&deaths);
    im.set_draw_options(owned, true);
    // The same object as before, now passed with true: from here on the image has to delete it,
    // and the owned options it displaces die at once.
    im.set_draw_options(kept, true);
    EXPECT_EQ(deaths, 1);
    // The image makes new options from the range 3 to 4, and kept is destroyed as they take its
    // place.
    im.reset_draw_options(3, 4);
    EXPECT_EQ(deaths, 2);
    im.delete_draw_options();
    EXPECT_FALSE(im.has_draw_options());
}

// Copies one source by constructor and by assignment and holds both results to the same
// expectations. Afterwards the source is changed to show that the constructed copy shares nothing
// with it.
TEST(Api_Image, copies_are_deep_and_take_the_range_as_limits) {
    // Pixels run row by row, so entry 1 is (1, 0) and entry 2 is (0, 1); the masks follow as
    // background, then ROI.
    auto src =
        make_image(2, 2, {1, 2, 3, 4}, {{false, true, false, false}, {true, true, false, true}});
    src->name = "source";
    src->flags[0] = src->flags[1] = true;
    src->listed = false;
    src->data().name = "Pressure";
    src->info.name = "run7.imp";
    src->info.type = 4;
    src->info.cp1 = 100;
    src->info.mach = 0.8;
    src->markers.add_xy(1, 1, true, 0);
    src->reset_draw_options(0, 10);
    // Limits narrower than the range show which of the two a copy takes: the copies come out with
    // limits {0, 10}, not {2, 5}.
    src->draw_options().set_limits({2, 5});
    src->create_displacement_maps();
    src->displacement_maps().maps[0].reshape(2, 1);
    src->displacement_maps().maps[0].values(1, 0) = qor::idx<2, float>(0.5f, -0.5f);
    src->displacement_maps().x_scale = 4;

    image copy(*src);
    // Starts at 5 x 5, so the assignment has to change the size as well as the contents.
    image assigned(5, 5);
    assigned = *src;
    for (image* c : {&copy, &assigned}) {
        EXPECT_EQ(values_of(*c), values_of(*src));
        EXPECT_EQ(image_fixture::background_of(*c), image_fixture::background_of(*src));
        EXPECT_FALSE(c->roi().data[2]);
        EXPECT_EQ(c->data().name, "Pressure");
        EXPECT_EQ(c->size(), (qor::image_size{2, 2}));
        EXPECT_EQ(c->draw_options().range(), (qor::value_range{0, 10}));
        EXPECT_EQ(c->draw_options().limits(), (qor::value_range{0, 10}));
        EXPECT_EQ(c->info.name, "run7.imp");
        EXPECT_EQ(c->info.type, 4);
        EXPECT_EQ(c->info.cp1, 100.0);
        EXPECT_EQ(c->info.mach, 0.8);
        EXPECT_EQ(c->markers.size(), 1);
        EXPECT_EQ(c->displacement_maps().maps[0].values(1, 0), (qor::idx<2, float>(0.5f, -0.5f)));
        EXPECT_EQ(c->displacement_maps().x_scale, 4.0f);
    }
    // The copy's own name and flags are not carried over.
    EXPECT_EQ(copy.name, "");
    EXPECT_FALSE(copy.flags[0] || copy.flags[1]);
    EXPECT_TRUE(copy.listed);

    // Independent of the source.
    src->fill_data(9);
    src->markers.clear();
    src->displacement_maps().maps[0].values(1, 0) = qor::idx<2, float>(7.0f);
    src->draw_options().set_range(-1, 1);
    EXPECT_EQ(values_of(copy), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(copy.markers.size(), 1);
    EXPECT_EQ(copy.displacement_maps().maps[0].values(1, 0), (qor::idx<2, float>(0.5f, -0.5f)));
    EXPECT_EQ(copy.draw_options().range(), (qor::value_range{0, 10}));
}

// Assignment also removes. The target has an ROI, display options and displacement maps beforehand
// and must lose them because the source has none; merging would leave old parts beside the new
// data.
TEST(Api_Image, a_copy_has_exactly_the_parts_of_its_source) {
    auto no_roi = make_image(2, 1, {1, 2}, image_fixture::without_roi());
    image target(2, 1);
    target.reset_draw_options(0, 1);
    target.create_displacement_maps();
    target = *no_roi;
    EXPECT_FALSE(target.has_roi());
    EXPECT_FALSE(target.has_draw_options());
    EXPECT_FALSE(target.has_displacement_maps());
    EXPECT_TRUE(target.has_bkgr());

    // The source has no stores at all. Copying must carry their absence over and not raise,
    // although the accessors of such an image throw.
    const image blank;
    image empty_copy(blank);
    EXPECT_EQ(empty_copy.data_store, nullptr);
    EXPECT_EQ(empty_copy.info.name, "Unnamed");
}

// Source and target are the same stores here, so freeing the target first would destroy the data
// to be copied. The unchanged pointers show that nothing was reallocated.
TEST(Api_Image, self_assignment_changes_nothing) {
    auto im = make_image(2, 1, {1, 2});
    im->reset_draw_options(0, 10);
    im->draw_options().set_limits({2, 5});
    const auto* data = im->data_store;
    const auto* options = im->options;
    image& same = *im;
    *im = same;
    im->assign(same);
    EXPECT_EQ(im->data_store, data);
    EXPECT_EQ(im->options, options);
    EXPECT_EQ(values_of(*im), (std::vector<float>{1, 2}));
    // An ordinary copy would have set the limits to the range {0, 10}, so {2, 5} shows that the
    // options were left alone.
    EXPECT_EQ(im->draw_options().limits(), (qor::value_range{2, 5}));
}

TEST(Api_Image, fills_set_every_pixel_and_throw_without_their_store) {
    image im(2, 2);
    im.fill_data(1.5f);
    im.fill_background(true);
    // set_roi gives back the image itself, so calls can be chained; comparing addresses rules out
    // a returned copy.
    EXPECT_EQ(&im.set_roi(false), &im);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(im.data().data[k], 1.5f);
        EXPECT_TRUE(im.bkgr().data[k]);
        EXPECT_FALSE(im.roi().data[k]);
    }

    image none;
    const struct {
        int line;
        std::function<void()> call;
    } fills[] = {
        {150, [&] { none.fill_data(0); }},
        {157, [&] { none.fill_background(false); }},
        {164, [&] { none.fill_roi(true); }},
        {164, [&] { none.set_roi(true); }},
    };
    for (const auto& f : fills)
        expect_error("Algorithm error!", "image.cpp", f.line, f.call);
}

// Options come into being in two ways here: draw_options() makes them from the counted pixels when
// there are none, and set_range makes them from the given range. The first skips 40, which is
// background, and so finds -2 to 5.
TEST(Api_Image, display_range_is_made_from_the_counted_pixels_on_demand) {
    auto im = make_image(3, 1, {5, -2, 40}, {{false, false, true}});
    EXPECT_FALSE(im->has_draw_options());
    EXPECT_EQ(im->draw_options().range(), (qor::value_range{-2, 5}));
    EXPECT_EQ(im->draw_options().limits(), (qor::value_range{-2, 5}));

    im->draw_options().set_limits({0, 1});
    im->set_range({-10, 10}); // present: the limits stay
    EXPECT_EQ(im->draw_options().range(), (qor::value_range{-10, 10}));
    EXPECT_EQ(im->draw_options().limits(), (qor::value_range{0, 1}));

    // clone sets the limits to the range, just as copying an image does; the limits {0, 1} set
    // above are not passed on.
    auto clone = im->draw_options().clone();
    EXPECT_EQ(clone->limits(), (qor::value_range{-10, 10}));

    im->delete_draw_options();
    im->set_range({3, 4}); // absent: new options with the range as limits
    EXPECT_EQ(im->draw_options().limits(), (qor::value_range{3, 4}));

    // With the whole image in the background nothing is counted, and the existing options get the
    // inverted range in place of {3, 4}.
    im->fill_background(true);
    im->update_draw_range();
    EXPECT_EQ(im->draw_options().range(), (qor::value_range{largest, -largest}));

    auto no_roi = make_image(1, 1, {1}, image_fixture::without_roi());
    // Finding the range needs the ROI mask: 375 is the line that roi_mask reports in the first
    // test.
    expect_error("Algorithm error!", "image.h", 375, [&] { no_roi->update_draw_range(); });
}

// The maps start out alike, so a difference between them after clear_values can only come from
// that call.
TEST(Api_Image, clearing_values_resets_the_third_displacement_map_only) {
    image im(2, 1);
    im.create_displacement_maps();
    auto* maps = im.maps;
    im.create_displacement_maps(); // already there: kept
    EXPECT_EQ(im.maps, maps);
    for (auto& m : maps->maps) {
        m.reshape(2, 1);
        m.values.fill(qor::idx<2, float>(3.0f));
        // The cleared state of a map's background is true, the reverse of an image's own mask, so
        // false is the value that lets the reset be seen.
        m.background.fill(false);
    }
    maps->extra[0] = 5;
    im.clear_values();
    EXPECT_EQ(maps->maps[2].values(1, 0), (qor::idx<2, float>(0.0f)));
    EXPECT_TRUE(maps->maps[2].background(0, 0) && maps->maps[2].background(1, 0));
    EXPECT_EQ(maps->maps[0].values(1, 0), (qor::idx<2, float>(3.0f)));
    EXPECT_FALSE(maps->maps[1].background(0, 0));
    EXPECT_EQ(maps->extra[0], 5);
    im.delete_displacement_maps();
    EXPECT_FALSE(im.has_displacement_maps());
}

TEST(Api_Image, recreate_from_stores_copies_them_and_refuses_other_sizes) {
    qor::arrayStore<float, 2> values(2, 1);
    // The store named wrong is 1 x 2, the same two elements in another shape, so comparing counts
    // alone would let it through.
    qor::arrayStore<bool, 2> background(2, 1), region(2, 1), wrong(1, 2);
    values.name = "Cp";
    values(0, 0) = 1;
    values(1, 0) = 2;
    background.fill(false);
    background(1, 0) = true;
    region.fill(true);
    image im;
    im.recreate_from(values, background, region);
    EXPECT_EQ(im.size(), (qor::image_size{2, 1}));
    EXPECT_EQ(im.data().name, "Cp");
    EXPECT_EQ(values_of(im), (std::vector<float>{1, 2}));
    EXPECT_EQ(image_fixture::background_of(im), (std::vector<bool>{false, true}));
    EXPECT_THROW(im.recreate_from(values, background, wrong), qor::IndexError);
    // The refused call leaves the values of the earlier, successful one in place.
    EXPECT_EQ(values_of(im), (std::vector<float>{1, 2}));
}

} // namespace

namespace {

// A range found by a reader stands until a part may change; then the image
// scans again. Copies keep it, and the images list takes it without a scan.
TEST(Api_Image, a_kept_range_stands_until_a_part_may_change) {
    auto im = image_fixture::make_image(5, 3, {4, -2, 7, 1, 0}, {{false, true}});
    // The parts are read through a const reference and the const accessors, since the writable
    // ones count as a possible change and would drop the range.
    const qor::image& shown = *im;
    qor::range_lanes lanes;
    for (int j = 0; j < 3; ++j)
        lanes.add_row(shown.data_const().row(j), shown.bkgr_const().row(j), nullptr, 5);
    // The image takes over the range that the lanes gathered row by row, so later queries need no
    // scan of their own.
    im->keep_counted_range(lanes);
    EXPECT_TRUE(im->has_known_range());

    struct step {
        const char* name;
        std::function<void(qor::image&)> change;
    };
    // Merely calling data(), bkgr() or roi() loses the range: the caller gets a writable
    // reference, and the image cannot see what is written through it later.
    const step changes[] = {
        {"data", [](qor::image& i) { i.data(); }},
        {"bkgr", [](qor::image& i) { i.bkgr(); }},
        {"roi", [](qor::image& i) { i.roi(); }},
        {"fill_roi", [](qor::image& i) { i.fill_roi(true); }},
        {"add_constant", [](qor::image& i) { i.add_constant(1.0f); }},
        {"recreate", [](qor::image& i) { i.recreate(5, 3); }},
    };
    for (const step& s : changes) {
        SCOPED_TRACE(s.name);
        // A new copy for each step keeps the steps independent and leaves im with its range for
        // the checks at the end.
        qor::image copy(*im);
        EXPECT_TRUE(copy.has_known_range());
        double min = 0, max = 0;
        copy.min_max(min, max);
        EXPECT_EQ(std::pair(min, max), std::pair(0.0, 7.0)); // -2 is background
        copy.update_draw_range();
        // Still no scan, so both min_max and update_draw_range answered from the kept range.
        EXPECT_EQ(copy.range_scans, 0u);
        s.change(copy);
        EXPECT_FALSE(copy.has_known_range());
        copy.min_max(min, max);
        EXPECT_EQ(copy.range_scans, 1u);
    }
    // Reading parts leaves it.
    shown.data_const();
    shown.bkgr_const();
    shown.roi_mask();
    EXPECT_TRUE(im->has_known_range());
}

} // namespace

namespace {

// Counts are compared first, because memcmp reads da.count elements from each store whatever it
// holds. Bytes are compared instead of floats since under == a NaN differs from itself and -0
// equals 0.
bool same_bytes(const qor::image& a, const qor::image& b) {
    const auto& da = a.data_const();
    const auto& db = b.data_const();
    return da.count == db.count && a.bkgr_const().count == da.count &&
           b.bkgr_const().count == da.count && a.roi_mask().count == da.count &&
           b.roi_mask().count == da.count &&
           std::memcmp(da.data, db.data, da.count * sizeof(float)) == 0 &&
           std::memcmp(a.bkgr_const().data, b.bkgr_const().data, da.count) == 0 &&
           std::memcmp(a.roi_mask().data, b.roi_mask().data, da.count) == 0;
}

// Copies write every element of their fresh stores, which are not cleared
// first: each byte (NaN, -0, masks) equals the source's, also where the new
// stores reuse memory that held an image of the same size just before.
TEST(Api_Image, copies_equal_their_source_byte_for_byte_over_reused_memory) {
    struct size_case {
        int nx, ny;
    };
    // The last two have image-sized values; in the last the masks are too.
    for (const size_case& c : {size_case{1, 1}, size_case{1, 9}, size_case{13, 1},
                               size_case{31, 7}, size_case{2049, 1031}, size_case{4096, 2049}}) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny);
        // The third number follows from the size, so a failing case can be repeated: 31 x 7 gives
        // 31 * 7 + 7 = 224.
        auto src = varnok_test::random_image({c.nx, c.ny, std::uint32_t(c.nx * 7 + c.ny)});
        {
            qor::image stale(c.nx, c.ny); // freed just before the copies are made
            // Together with the masks set below this leaves NaN values, a full background and an
            // empty ROI in the freed memory, so an element that a copy skips is likely to show as
            // a difference.
            stale.fill_data(std::numeric_limits<float>::quiet_NaN());
            stale.bkgr().fill(true);
            stale.roi().fill(false);
        }
        image copied(*src);
        EXPECT_TRUE(same_bytes(copied, *src));
        // Begins with 6 pixels, a count that no size case has, so the old stores cannot simply be
        // filled again.
        image assigned(3, 2);
        assigned = *src;
        EXPECT_TRUE(same_bytes(assigned, *src));
        // Begins with the size of the source but other contents, so here the assignment meets
        // stores that already fit.
        image refilled(c.nx, c.ny);
        refilled.fill_data(1.0f);
        refilled.bkgr().fill(true);
        refilled = *src;
        EXPECT_TRUE(same_bytes(refilled, *src));
    }
}

} // namespace
