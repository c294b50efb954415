/*
 * Checks flip_rotate, which permutes an image, its two masks and its markers together, in place,
 * by a regime number. Regimes 0, 3 and 4 keep the shape and work on any image, while 1, 2, 5 and 6
 * exchange the axes and need a square one; other numbers move no pixel. source_of states the
 * permutation as a plain lookup from new to old position, and the tests compare every pixel with
 * it. Markers follow the forward direction of the same map, and refused calls must leave all four
 * objects alone.
 */
#include "algorithms/core/flip_rotate.h"

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "marked_image.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using samples::filled;

// Bundles the four objects that have to move together, so a test can flip them in one call and
// compare each with its copy.
struct image : samples::marked_image {
    using marked_image::marked_image;
    void flip(int regime) { flip_rotate(data, bkgr, roi, markers, regime); }
};

// The pixel of the old image that lands on (x, y).
std::pair<int, int> source_of(int regime, int x, int y, int nx, int ny) {
    // Regimes 1, 2, 5 and 6 use a single side n, which is right only when nx equals ny; callers
    // skip them for other shapes.
    const int n = nx;
    // Maps new to old, so each target pixel has exactly one source. For regime 1 with n = 2, the
    // new (0, 0) comes from the old (0, 1), which is c in the table below.
    switch (regime) {
    case 0:
        return {nx - 1 - x, ny - 1 - y};
    case 1:
        return {y, n - 1 - x};
    case 2:
        return {n - 1 - y, x};
    case 3:
        return {nx - 1 - x, y};
    case 4:
        return {x, ny - 1 - y};
    case 5:
        return {n - 1 - y, n - 1 - x};
    case 6:
        return {y, x};
    default:
        return {x, y};
    }
}

TEST(Algorithms_FlipRotate, two_by_two_table) {
    const float a = 1, b = 2, c = 3, d = 4;
    // The four values differ, so each result identifies one permutation; 9 stands for an unknown
    // regime and leaves the order as it was.
    const std::pair<int, std::vector<float>> cases[] = {
        {0, {d, c, b, a}}, {1, {c, a, d, b}}, {2, {b, d, a, c}}, {3, {b, a, d, c}},
        {4, {c, d, a, b}}, {5, {d, b, c, a}}, {6, {a, c, b, d}}, {9, {a, b, c, d}},
    };
    for (const auto& [regime, expected] : cases) {
        float_store data(2, 2);
        std::copy_n(std::vector<float>{a, b, c, d}.data(), 4, data.data);
        bool_store bkgr = samples::drawn({"#.", ".."}), roi = samples::drawn({"..", ".#"});
        qor::markersArray markers;
        flip_rotate(data, bkgr, roi, markers, regime);
        EXPECT_EQ(std::vector<float>(data.data, data.data + 4), expected) << regime;
        // The masks marked a and d.
        for (int k = 0; k < 4; ++k) {
            // Wherever a went, the background mark must be there and nowhere else; the same goes
            // for d and the ROI mark.
            EXPECT_EQ(bkgr.data[k], expected[k] == a) << regime << " " << k;
            EXPECT_EQ(roi.data[k], expected[k] == d) << regime << " " << k;
        }
    }
}

TEST(Algorithms_FlipRotate, every_regime_equals_the_plain_permutation_on_random_images) {
    std::mt19937 rng(23);
    const samples::shape shapes[] = {{0, 0}, {1, 1},   {1, 7},   {9, 1},  {35, 17},
                                     {3, 3}, {33, 33}, {65, 65}, {31, 31}};
    for (auto [nx, ny] : shapes)
        for (int regime = 0; regime <= 7; ++regime) {
            // On a non-square shape only the regimes that keep the shape are run, plus 7, which
            // moves nothing.
            if (nx != ny && regime != 0 && regime != 3 && regime != 4 && regime != 7)
                continue;
            SCOPED_TRACE(testing::Message() << nx << " x " << ny << " regime " << regime);
            image im(nx, ny, rng);
            // The flip overwrites its input, so the old pixels are read from copies.
            const float_store data = samples::copy_of(im.data);
            const bool_store bkgr = samples::copy_of(im.bkgr), roi = samples::copy_of(im.roi);
            im.flip(regime);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const auto [sx, sy] = source_of(regime, x, y, nx, ny);
                    ASSERT_EQ(im.data(x, y), data(sx, sy)) << x << ", " << y;
                    ASSERT_EQ(im.bkgr(x, y), bkgr(sx, sy)) << x << ", " << y;
                    ASSERT_EQ(im.roi(x, y), roi(sx, sy)) << x << ", " << y;
                }
        }
}

TEST(Algorithms_FlipRotate, inverse_regimes_give_back_the_image) {
    std::mt19937 rng(29);
    // Regimes 1 and 2 undo each other; each of the others listed is its own inverse.
    const std::vector<int> sequences[] = {{0, 0}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {1, 2}, {2, 1}};
    for (const auto& seq : sequences)
        for (auto [nx, ny] : {std::pair{17, 17}, {41, 41}, {1, 1}, {23, 9}, {1, 5}}) {
            // Looking at the first entry is enough, because no sequence mixes a shape-keeping
            // regime with a square one.
            if (nx != ny && (seq[0] == 1 || seq[0] == 2 || seq[0] == 5 || seq[0] == 6))
                continue;
            SCOPED_TRACE(testing::Message() << nx << " x " << ny << " regime " << seq[0]);
            image im(nx, ny, rng);
            im.markers.add_full(2, 3, 7, 8, true, 4);
            im.markers.add_full(-1, 30, 0, 0, false, 9); // outside: moved, not clipped
            const float_store data = samples::copy_of(im.data);
            const bool_store bkgr = samples::copy_of(im.bkgr), roi = samples::copy_of(im.roi);
            for (int regime : seq)
                im.flip(regime);
            EXPECT_TRUE(samples::same_bits(im.data, data));
            EXPECT_TRUE(samples::same_bits(im.bkgr, bkgr));
            EXPECT_TRUE(samples::same_bits(im.roi, roi));
            // Whole coordinates survive the rounding to float, so they return exactly. The outside
            // marker with n = 17 goes from (-1, 30) to (-14, -1) under regime 1 and back under
            // regime 2.
            EXPECT_EQ(im.markers.at(0).x, 2);
            EXPECT_EQ(im.markers.at(0).y, 3);
            EXPECT_EQ(im.markers.at(1).x, -1);
            EXPECT_EQ(im.markers.at(1).y, 30);
        }
}

TEST(Algorithms_FlipRotate, markers_move_with_their_pixels_and_keep_the_rest) {
    // Targets of the marker at (2, 3) in a 10 x 10 image, the opposite direction to source_of.
    // Regime 1 gives (9 - 3, 2) = (6, 2), and source_of(1, 6, 2) leads back to (2, 3).
    const std::pair<int, std::pair<double, double>> cases[] = {
        {0, {7, 6}}, {1, {6, 2}}, {2, {3, 7}}, {3, {7, 3}},
        {4, {2, 6}}, {5, {6, 7}}, {6, {3, 2}}, {9, {2, 3}},
    };
    std::mt19937 rng(31);
    for (const auto& [regime, to] : cases) {
        image im(10, 10, rng);
        im.markers.add_full(2, 3, 1.5, 2.5, true, 7);
        im.markers.add_full(0, 0, -1, 0.25, false, 3);
        im.flip(regime);
        ASSERT_EQ(im.markers.size(), 2);
        // The markers keep their order in the array, so index 0 is still the first one added.
        const marker m = im.markers.at(0), second = im.markers.at(1);
        EXPECT_EQ(std::pair(m.x, m.y), to) << regime;
        EXPECT_EQ(m.z, 1.5);
        EXPECT_EQ(m.f, 2.5);
        EXPECT_TRUE(m.active);
        EXPECT_EQ(m.id, 7);
        EXPECT_EQ(second.id, 3);
        EXPECT_FALSE(second.active);
    }
}

TEST(Algorithms_FlipRotate, roi_pixel_follows_its_pixel_under_the_half_turn) {
    float_store data = filled(5, 3, 0.0f);
    bool_store bkgr = filled(5, 3, false), roi = filled(5, 3, false);
    roi(0, 0) = true;
    qor::markersArray markers;
    flip_rotate(data, bkgr, roi, markers, 0);
    // (0, 0) lands on (5 - 1 - 0, 3 - 1 - 0) = (4, 2); the count below also proves that the old
    // place was cleared.
    EXPECT_TRUE(roi(4, 2));
    EXPECT_EQ(std::count(roi.data, roi.data + roi.count, true), 1);
}

TEST(Algorithms_FlipRotate, square_regimes_refuse_other_shapes_unless_quiet) {
    std::mt19937 rng(37);
    for (int regime : {1, 2, 5, 6})
        for (int quiet : {0, 1}) {
            image im(4, 3, rng);
            // 0.1 has no exact float form, so even a rounding pass over the markers would be
            // noticed.
            im.markers.add_xy(0.1, 0.2, true, 1);
            const float_store data = samples::copy_of(im.data);
            const bool_store bkgr = samples::copy_of(im.bkgr), roi = samples::copy_of(im.roi);
            message_recorder rec;
            {
                // The inner scope ends the quiet setting right after the flip; with 0 the message
                // is still expected.
                algo::quiet_guard guard(quiet);
                im.flip(regime);
            }
            EXPECT_EQ(rec.texts, quiet ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Image Must Be Square!"});
            EXPECT_TRUE(samples::same_bits(im.data, data));
            EXPECT_TRUE(samples::same_bits(im.bkgr, bkgr));
            EXPECT_TRUE(samples::same_bits(im.roi, roi));
            EXPECT_EQ(im.markers.at(0).x, 0.1); // not even rounded
            EXPECT_EQ(im.markers.at(0).y, 0.2);
        }
}

TEST(Algorithms_FlipRotate, unknown_regime_moves_no_pixel_and_rounds_markers_to_float) {
    std::mt19937 rng(41);
    image im(10, 10, rng);
    const float_store data = samples::copy_of(im.data);
    // Floats near 2.5 lie about 2.4e-7 apart, so the extra 1e-9 is lost and y becomes exactly 2.5.
    im.markers.add_xy(0.1, 2.500000001, true, 1);
    im.flip(9);
    EXPECT_TRUE(samples::same_bits(im.data, data));
    EXPECT_EQ(im.markers.at(0).x, double(0.1f));
    EXPECT_EQ(im.markers.at(0).y, 2.5); // 9 - (9 - 2.5f), exact in float
}

TEST(Algorithms_FlipRotate, empty_image_fails_nothing_and_still_moves_markers) {
    for (int regime = 0; regime <= 7; ++regime) {
        float_store data;
        bool_store bkgr, roi;
        qor::markersArray none;
        message_recorder rec;
        // An empty image counts as square, so regimes 1, 2, 5 and 6 give no message either.
        flip_rotate(data, bkgr, roi, none, regime);
        EXPECT_TRUE(rec.texts.empty());
    }
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers;
    markers.add_xy(2, 3, true, 1);
    flip_rotate(data, bkgr, roi, markers, 3); // x -> nx - 1 - x with nx = 0
    // 0 - 1 - 2 = -3: the formula is applied without clipping, while y is left alone by regime 3.
    EXPECT_EQ(markers.at(0).x, -3);
    EXPECT_EQ(markers.at(0).y, 3);
}

TEST(Algorithms_FlipRotate, masks_of_another_size_leave_everything_alone) {
    float_store data = filled(3, 3, 1.0f);
    // The ROI is one row short. A half turn would carry the 5 from (0, 0) to (2, 2) and move the
    // marker, so finding both in place shows that nothing was done in part.
    bool_store bkgr = filled(3, 3, false), roi = filled(3, 2, true);
    data(0, 0) = 5;
    qor::markersArray markers;
    markers.add_xy(0.1, 0, true, 1);
    flip_rotate(data, bkgr, roi, markers, 0);
    EXPECT_EQ(data(0, 0), 5.0f);
    EXPECT_EQ(markers.at(0).x, 0.1);
}

} // namespace
