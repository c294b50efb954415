/*
 * Checks masked float maps on 2 x 2 images with hand-worked results, then on random images against
 * a plain pixel loop. Table rows hold an operation as a callable that takes the map, a second map
 * and a ROI pointer, so one loop can build the stores, run a row and compare both values and
 * background. Unless a copy is asked for, a map is a view of the image's stores, so results are
 * read back from the stores and not from the map. Later tests turn to refused sizes, owned copies,
 * single pixels, and the vector maps and displacement sets, which own their buffers.
 */
#include "api/masked_map.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/random_image.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

using qor::arrayStore;
using map_f = masked_map<float>;

namespace {

// NaN differs from itself under ==, so expectations that contain it have to go through same_value.
const float nan = std::numeric_limits<float>::quiet_NaN();

// An image's stores of 2 x 2 pixels, in the order (0,0) (1,0) (0,1) (1,1).
struct image_stores {
    arrayStore<float, 2> values{2, 2};
    arrayStore<bool, 2> background{2, 2};
    // Both vectors need at least four elements, because the loop reads v[0] to v[3] without a
    // check. A table row with an empty list must have it replaced before it gets here.
    image_stores(std::vector<float> v, std::vector<bool> b) {
        for (int k = 0; k < 4; ++k) {
            values.data[k] = v[k];
            background.data[k] = b[k];
        }
    }
};

// Counts two NaNs as equal, which == does not. It also takes 0 and -0 as equal; the random tests
// further down compare bytes and do tell them apart.
bool same_value(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

using operation = std::function<void(map_f& self, const map_f& other, const arrayStore<bool, 2>*)>;

// One hand-worked row: the starting image, the operand, the mask and the stores expected
// afterwards, with pixels in the order of image_stores. Empty other_values mark an operation with
// a constant; the test then builds the operand from the row's own values and the callable ignores
// it.
struct op_case {
    const char* name;
    operation run;
    std::vector<float> values;
    std::vector<bool> background;
    std::vector<float> other_values;
    std::vector<bool> other_background;
    std::vector<bool> roi; // empty: no ROI mask
    // Checked at background pixels too, so a row also fixes what value remains under the mask.
    std::vector<float> want_values;
    std::vector<bool> want_background;
};

const std::vector<bool> none = {false, false, false, false};
// Marks pixel (1,0), which is index 1 in the flat order.
const std::vector<bool> second = {false, true, false, false};
const std::vector<bool> all = {true, true, true, true};

// At a background pixel the value stays and the flags of both maps are joined. In the first row
// (1,0) is background in the operand, so 2 remains and the flag spreads, while the others give 1 +
// 10, 3 + 30 and 4 + 40. Dividing 6 by 0 keeps the 6 and marks the pixel. With a ROI, an operand
// that is background everywhere marks just the pixels inside it. The chained row gives (1 + 1) * 3
// - 2 = 4 and (4 + 1) * 3 - 2 = 13, and leaves the background value 2 alone.
const op_case op_cases[] = {
    {"add, (1,0) background only in the other", [](map_f& m, const map_f& o, auto r) { m.add(o, r); },
     {1, 2, 3, 4}, none, {10, 20, 30, 40}, second, {}, {11, 2, 33, 44}, second},
    {"add, background in this map stays", [](map_f& m, const map_f& o, auto r) { m.add(o, r); },
     {1, 2, 3, 4}, second, {10, 20, 30, 40}, none, {}, {11, 2, 33, 44}, second},
    {"subtract", [](map_f& m, const map_f& o, auto r) { m.subtract(o, r); },
     {1, 2, 3, 4}, none, {10, 20, 30, 40}, none, {}, {-9, -18, -27, -36}, none},
    {"multiply", [](map_f& m, const map_f& o, auto r) { m.multiply(o, r); },
     {1, 2, 3, 4}, none, {10, 20, 30, 40}, none, {}, {10, 40, 90, 160}, none},
    {"assign", [](map_f& m, const map_f& o, auto r) { m.assign(o, r); },
     {1, 2, 3, 4}, none, {10, 20, 30, 40}, {false, false, true, false}, {},
     {10, 20, 3, 40}, {false, false, true, false}},
    {"divide, 0 at one active pixel", [](map_f& m, const map_f& o, auto r) { m.divide(o, r); },
     {8, 6, 4, 2}, none, {2, 0, 4, -1}, none, {}, {4, 6, 1, -2}, second},
    {"divide, a NaN divisor gives NaN", [](map_f& m, const map_f& o, auto r) { m.divide(o, r); },
     {8, 6, 4, 2}, none, {nan, 1, 1, 1}, none, {}, {nan, 6, 4, 2}, none},
    {"add inside a ROI", [](map_f& m, const map_f& o, auto r) { m.add(o, r); },
     {1, 2, 3, 4}, none, {10, 20, 30, 40}, all, {true, false, false, true},
     {1, 2, 3, 4}, {true, false, false, true}},
    {"divide by the constant 0", [](map_f& m, const map_f&, auto r) { m.divide(0.0f, r); },
     {1, 2, 3, 4}, second, {}, {}, {}, {1, 2, 3, 4}, all},
    {"divide by a constant", [](map_f& m, const map_f&, auto r) { m.divide(2.0f, r); },
     {1, 2, 3, 4}, second, {}, {}, {}, {0.5f, 2, 1.5f, 2}, second},
    {"limit_above 10", [](map_f& m, const map_f&, auto r) { m.limit_above(10, r); },
     {3, 12, 10, 50}, {false, false, false, true}, {}, {}, {}, {3, 10, 10, 50},
     {false, false, false, true}},
    {"limit_below 10", [](map_f& m, const map_f&, auto r) { m.limit_below(10, r); },
     {3, 12, 10, 1}, {false, false, false, true}, {}, {}, {}, {10, 12, 10, 1},
     {false, false, false, true}},
    {"mask_below 5", [](map_f& m, const map_f&, auto r) { m.mask_below(5, r); },
     {4, 5, 6, nan}, none, {}, {}, {}, {4, 5, 6, nan}, {true, false, false, false}},
    {"fill inside a ROI", [](map_f& m, const map_f&, auto r) { m.fill(7, r); },
     {1, 2, 3, 4}, second, {}, {}, {true, true, false, true}, {7, 2, 3, 7}, second},
    {"add, subtract, multiply a constant",
     [](map_f& m, const map_f&, auto r) { m.add(1, r).multiply(3, r).subtract(2, r); },
     {1, 2, 3, 4}, second, {}, {}, {}, {4, 2, 10, 13}, second},
};

TEST(Api_MaskedMap, operations_write_into_the_image_stores) {
    for (const auto& c : op_cases) {
        SCOPED_TRACE(c.name);
        image_stores self(c.values, c.background);
        // Rows with a constant have no operand lists, yet image_stores needs four elements, so the
        // row's own values and a clear background fill in.
        image_stores other(c.other_values.empty() ? c.values : c.other_values,
                           c.other_background.empty() ? none : c.other_background);
        arrayStore<bool, 2> roi(2, 2);
        // The emptiness test sits in the loop condition so that a row without a mask stops before
        // c.roi[0] is read. The roi store then stays unfilled, which does no harm because such a
        // row passes a null pointer.
        for (int k = 0; k < 4 && !c.roi.empty(); ++k)
            roi.data[k] = c.roi[k];
        {
            // The maps live in this inner scope and are gone before the checks, which therefore
            // see what was really written to the image.
            map_f map(self.values, self.background);
            // The operand's stores are passed as const, so this also checks that a map can be
            // built over stores the caller may not change.
            const map_f operand(std::as_const(other.values), std::as_const(other.background));
            c.run(map, operand, c.roi.empty() ? nullptr : &roi);
        }
        for (int k = 0; k < 4; ++k) {
            // The index k addresses values and background alike, as both stores have the same
            // shape and order.
            EXPECT_TRUE(same_value(self.values.data[k], c.want_values[k]))
                << "pixel " << k << ": " << self.values.data[k];
            EXPECT_EQ(self.background.data[k], c.want_background[k]) << "pixel " << k;
        }
    }
}

TEST(Api_MaskedMap, a_roi_false_everywhere_changes_nothing) {
    for (const auto& c : op_cases) {
        SCOPED_TRACE(c.name);
        image_stores self(c.values, c.background);
        // The operand has zeros at pixels 1 and 3 and background at pixel 1. Without the mask, a
        // divide would mark both pixels and an add would spread the flag, so the rows would show
        // an operation that skips the ROI test.
        image_stores other({5, 0, 5, 0}, second);
        arrayStore<bool, 2> roi(2, 2);
        roi.fill(false);
        map_f map(self.values, self.background);
        // This mask replaces the row's own, so rows written without a ROI are run with one here
        // too.
        c.run(map, map_f(other.values, other.background), &roi);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(same_value(self.values.data[k], c.values[k]));
            EXPECT_EQ(self.background.data[k], c.background[k]);
        }
    }
}

// Every way a map operation can be refused; none may change a pixel.
struct refusal {
    const char* name;
    // Gets the 2 x 2 map under test and a 1 x 1 mask. Rows about maps of other sizes ignore the
    // mask and build their own operand.
    std::function<void(map_f& self, arrayStore<bool, 2>& small_roi)> run;
};

const refusal refusals[] = {
    {"maps of other sizes",
     [](map_f& m, auto&) {
         // This operand differs from the 2 x 2 map in the second dimension, and the next row's
         // operand in the first, so a check of one dimension alone would let one of them pass.
         arrayStore<float, 2> v(2, 3);
         arrayStore<bool, 2> b(2, 3);
         m.add(map_f(v, b));
     }},
    {"maps of other sizes, even with no ROI pixel",
     [](map_f& m, auto&) {
         arrayStore<float, 2> v(3, 2);
         arrayStore<bool, 2> b(3, 2);
         arrayStore<bool, 2> roi(2, 2);
         // The mask fits the map but selects no pixel, so the error has to come from a size check
         // made ahead of the pixel work and not from reaching a bad index.
         roi.fill(false);
         m.divide(map_f(v, b), &roi);
     }},
    {"ROI of other sizes, map with map", [](map_f& m, auto& roi) { m.subtract(m, &roi); }},
    {"ROI of other sizes, constant", [](map_f& m, auto& roi) { m.divide(0.0f, &roi); }},
};

TEST(Api_MaskedMap, different_sizes_raise_index_error_before_any_pixel_changes) {
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // The values are k + 1 at index k and the background is clear, which is what the loop at
        // the end expects to find again.
        image_stores self({1, 2, 3, 4}, none);
        arrayStore<bool, 2> small_roi(1, 1);
        small_roi.fill(true);
        map_f map(self.values, self.background);
        // Capturing has to start before the call, since the message is logged while the error is
        // raised.
        varnok_test::log_capture log;
        try {
            r.run(map, small_roi);
            // Reached when the operation returns normally, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const qor::IndexError& e) {
            // Here what is a data member and not a function, so it is compared without a call.
            EXPECT_STREQ(e.what, "Index error!");
            EXPECT_STREQ(e.file, "bitmap_new");
            EXPECT_EQ(e.line, 379);
        }
        // The text joins the three fields checked above. Comparing with a list of one also fails
        // if the message is logged twice.
        EXPECT_EQ(log.texts(2), std::vector<std::string>{"Index error! in:bitmap_new:379"});
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(self.values.data[k], float(k + 1));
            EXPECT_FALSE(self.background.data[k]);
        }
    }
}

TEST(Api_MaskedMap, values_and_background_of_different_sizes_raise_dim_error) {
    // 4 x 3 and 3 x 4 both hold 12 elements, so a check of the element counts would not notice the
    // difference; the dimensions themselves must be compared.
    arrayStore<float, 2> values(4, 3);
    arrayStore<bool, 2> background(3, 4);
    // The sizes must be refused both when the map would view the stores and when it would copy
    // them.
    for (bool copy : {false, true}) {
        try {
            map_f map(values, background, copy);
            ADD_FAILURE() << "no error";
        } catch (const qor::DimError& e) {
            EXPECT_STREQ(e.what, "Array and bkgr have different dimensions!");
            EXPECT_STREQ(e.file, "bitmap_new");
        }
    }
    EXPECT_TRUE(values.owned); // the image's stores are untouched
    EXPECT_EQ(background.dims(), (std::array<int, 2>{3, 4}));
}

TEST(Api_MaskedMap, an_owned_copy_changes_no_image_buffer) {
    image_stores image({1, 2, 3, 4}, second);
    image.values.name = "field";
    // The third argument asks for a copy: the map gets buffers of its own and also takes over the
    // name of the values store.
    map_f copy(image.values, image.background, true);
    EXPECT_TRUE(copy.values.owned);
    EXPECT_TRUE(copy.background.owned);
    EXPECT_EQ(copy.values.name, "field");
    // Adding the map to itself doubles its active pixels, so (1,1) goes from 4 to 8. Setting the
    // whole background afterwards would show up in the image if that store were still shared.
    copy.add(copy).fill_background(true);
    EXPECT_EQ(copy.values(1, 1), 8.0f);
    EXPECT_EQ(image.values(1, 1), 4.0f);
    EXPECT_EQ(image.background.data[0], false);

    // With false the map points at the image's own buffer and does not own it, so the image has to
    // outlive the map.
    map_f view(image.values, image.background, false);
    EXPECT_EQ(view.values.data, image.values.data);
    EXPECT_FALSE(view.values.owned);
}

TEST(Api_MaskedMap, pixel_test_and_writes) {
    image_stores image({1, 2, 3, 4}, second);
    map_f map(image.values, image.background);
    // A pixel is active when it lies inside the map and is not background. Coordinates outside,
    // negative ones included, give false and no error.
    EXPECT_TRUE(map.active(0, 0));
    EXPECT_FALSE(map.active(1, 0)); // background
    EXPECT_FALSE(map.active(2, 0)); // outside
    EXPECT_FALSE(map.active(0, -1));
    // A write to an active pixel goes straight through to the image's store; the two writes after
    // it are dropped without an error.
    map.set(0, 1, 9.0f);
    map.set(1, 0, 9.0f);  // background: unchanged
    map.set(5, 5, 9.0f);  // outside: nothing happens
    EXPECT_EQ(image.values(0, 1), 9.0f);
    EXPECT_EQ(image.values(1, 0), 2.0f);
    map.set_background(1, 1, true);
    EXPECT_TRUE(image.background(1, 1));
    // Clears the flag at (1,0) that was there from the start, not just the one set a line earlier.
    map.fill_background(false);
    EXPECT_FALSE(image.background(1, 0));
    map_f().fill_background(true); // an empty map has nothing to fill
}

// Builds a field whose vectors differ from pixel to pixel, with a chequered background, so swapped
// axes or a shifted copy are noticed. With base 5, pixel (2,1) holds (7, 4) and is background
// because 2 + 1 is odd.
masked_vector_map vector_field(int nx, int ny, float base) {
    masked_vector_map field(nx, ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            field.values(i, j) = qor::idx<2, float>(base + i, base - j);
            field.background(i, j) = (i + j) % 2 == 1;
        }
    return field;
}

void expect_same_field(const masked_vector_map& a, const masked_vector_map& b) {
    // A failed ASSERT leaves this helper, so the loop below cannot run past the end of a smaller
    // store. It does not end the calling test, which carries on.
    ASSERT_EQ(a.values.dims(), b.values.dims());
    ASSERT_EQ(a.background.dims(), b.background.dims());
    for (std::uint64_t k = 0; k < a.values.count; ++k) {
        EXPECT_TRUE(a.values.data[k] == b.values.data[k]) << k;
        EXPECT_EQ(a.background.data[k], b.background.data[k]) << k;
    }
}

// The branch-free rows against the plain form: the loop of the definition,
// pixel by pixel with its tests, on random images of odd sizes with random
// background and ROI masks (NaN, infinities and signed zeros among the values).
// Results must agree bit for bit.
using plain_pixel = std::function<bool(float& v, float o)>; // false: becomes background
// Pairs a map operation with its definition for a single pixel. with_other must say whether fast
// reads its second map, because plain_rows picks its background rule by it.
struct random_op_case {
    const char* name;
    std::function<void(map_f&, const map_f&, const arrayStore<bool, 2>*)> fast;
    plain_pixel plain;
    bool with_other; // map with map; else map with a constant (o unused)
};

// Used by both the fast and the plain side of a row, so the two cannot drift apart.
const float c = 3.5f;
// The comparisons are written so that NaN behaves as in the map. mask_below returns !(c > v): for
// NaN the comparison is false and the pixel stays active, whereas v >= c would turn it into
// background.
const random_op_case random_op_cases[] = {
    {"assign", [](map_f& m, const map_f& o, auto r) { m.assign(o, r); },
     [](float& v, float o) { v = o; return true; }, true},
    {"add", [](map_f& m, const map_f& o, auto r) { m.add(o, r); },
     [](float& v, float o) { v = v + o; return true; }, true},
    {"subtract", [](map_f& m, const map_f& o, auto r) { m.subtract(o, r); },
     [](float& v, float o) { v = v - o; return true; }, true},
    {"multiply", [](map_f& m, const map_f& o, auto r) { m.multiply(o, r); },
     [](float& v, float o) { v = v * o; return true; }, true},
    {"divide", [](map_f& m, const map_f& o, auto r) { m.divide(o, r); },
     [](float& v, float o) {
         // True for -0 as well. A NaN divisor is not equal to 0, so it goes on to the division and
         // gives NaN on an active pixel.
         if (o == 0)
             return false;
         v = v / o;
         return true;
     },
     true},
    {"mask_below", [](map_f& m, const map_f&, auto r) { m.mask_below(c, r); },
     [](float& v, float) { return !(c > v); }, false},
    {"limit_above", [](map_f& m, const map_f&, auto r) { m.limit_above(c, r); },
     [](float& v, float) {
         // False for NaN, so a NaN value is kept and not replaced by the limit.
         if (c < v)
             v = c;
         return true;
     },
     false},
    {"limit_below", [](map_f& m, const map_f&, auto r) { m.limit_below(c, r); },
     [](float& v, float) {
         if (c > v)
             v = c;
         return true;
     },
     false},
    {"fill", [](map_f& m, const map_f&, auto r) { m.fill(c, r); },
     [](float& v, float) { v = c; return true; }, false},
    {"add constant", [](map_f& m, const map_f&, auto r) { m.add(c, r); },
     [](float& v, float) { v = v + c; return true; }, false},
    {"subtract constant", [](map_f& m, const map_f&, auto r) { m.subtract(c, r); },
     [](float& v, float) { v = v - c; return true; }, false},
    {"multiply constant", [](map_f& m, const map_f&, auto r) { m.multiply(c, r); },
     [](float& v, float) { v = v * c; return true; }, false},
    {"divide constant", [](map_f& m, const map_f&, auto r) { m.divide(c, r); },
     [](float& v, float) { v = v / c; return true; }, false},
    {"divide by constant 0", [](map_f& m, const map_f&, auto r) { m.divide(0.0f, r); },
     [](float&, float) { return false; }, false},
};

// The definition's loop over the image's own stores.
void plain_rows(qor::image& self, const qor::image& other, bool with_roi,
                const random_op_case& op) {
    // References to the image's own stores, so writes below change self directly.
    auto& v = self.data();
    auto& b = self.bkgr();
    // The mask is self's own. The callers give the fast form the mask of the image that self was
    // copied from, so both sides select the same pixels.
    const auto& r = self.roi();
    for (int j = 0; j < v.size[1]; ++j)
        for (int i = 0; i < v.size[0]; ++i) {
            // The ROI test comes first: outside it, not even background from the operand may
            // spread.
            if (with_roi && !r(i, j))
                continue;
            if (op.with_other) {
                // Background in either image makes the result background, and the value under it
                // is left as it was.
                if (b(i, j) || other.bkgr_const()(i, j)) {
                    b(i, j) = true;
                    continue;
                }
            } else if (b(i, j))
                continue;
            // The callable works on a copy, which is stored only when it returns true. A refused
            // pixel thus keeps its old value and just gets the flag.
            float value = v(i, j);
            if (op.plain(value, op.with_other ? other.data_const()(i, j) : 0.0f))
                v(i, j) = value;
            else
                b(i, j) = true;
        }
}

void expect_same_pixels(const qor::image& a, const qor::image& b) {
    const auto& av = a.data_const();
    // Equal counts are needed before the byte comparisons, which would otherwise read beyond the
    // shorter store.
    ASSERT_EQ(av.count, b.data_const().count);
    // memcmp tells 0 from -0 and accepts NaNs with equal bits, and == does neither.
    EXPECT_EQ(std::memcmp(av.data, b.data_const().data, av.count * sizeof(float)), 0);
    // The element count serves as the byte count, which relies on a bool taking one byte.
    EXPECT_EQ(std::memcmp(a.bkgr_const().data, b.bkgr_const().data, av.count), 0);
}

TEST(Api_MaskedMap, branch_free_rows_equal_the_plain_loop) {
    // Widths 17, 33 and 129 are one more than a power of two, so a loop that works in blocks has a
    // remainder to handle. Widths of 1 and 3 leave little or no room for a full block.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {17, 9}, {33, 7}, {1, 31}, {129, 3}};
    for (const auto& op : random_op_cases)
        for (auto [nx, ny] : sizes)
            for (bool with_roi : {false, true}) {
                SCOPED_TRACE(testing::Message() << op.name << " " << nx << "x" << ny
                                                << (with_roi ? " roi" : ""));
                // The seed depends on the size alone, so a failing case can be repeated: 17 x 9
                // gives 17 * 131 + 9 = 2236. The operand takes a seed 7 higher to get other
                // pixels.
                const std::uint32_t seed = std::uint32_t(nx * 131 + ny);
                auto fast = varnok_test::random_image({nx, ny, seed});
                // Copied before the fast operation runs, as both sides must start from the same
                // pixels.
                auto plain = std::make_unique<qor::image>(*fast);
                auto other = varnok_test::random_image({nx, ny, seed + 7});
                map_f m(fast->data(), fast->bkgr());
                op.fast(m, map_f(other->data_const(), other->bkgr_const()),
                        with_roi ? &fast->roi_mask() : nullptr);
                plain_rows(*plain, *other, with_roi, op);
                expect_same_pixels(*fast, *plain);
            }
}

// A map combined with itself reads its operands from the same buffers it writes.
TEST(Api_MaskedMap, a_map_combined_with_itself_equals_the_plain_loop) {
    for (const auto& op : random_op_cases) {
        if (!op.with_other)
            continue;
        SCOPED_TRACE(op.name);
        auto fast = varnok_test::random_image({19, 11, 5});
        auto plain = std::make_unique<qor::image>(*fast);
        // A third copy keeps the operand at its starting values while plain_rows overwrites its
        // own image.
        auto operand = std::make_unique<qor::image>(*fast);
        map_f m(fast->data(), fast->bkgr());
        op.fast(m, m, &fast->roi_mask());
        plain_rows(*plain, *operand, true, op);
        expect_same_pixels(*fast, *plain);
    }
}

TEST(Api_MaskedVectorMap, sized_and_reshaped_maps_own_their_stores) {
    masked_vector_map empty;
    EXPECT_TRUE(empty.values.empty());
    EXPECT_TRUE(empty.background.empty());

    masked_vector_map field(4, 3);
    EXPECT_EQ(field.values.dims(), (std::array<int, 2>{4, 3}));
    EXPECT_EQ(field.background.dims(), (std::array<int, 2>{4, 3}));
    EXPECT_TRUE(field.values.owned && field.background.owned);
    // The element count goes from 12 to 10, and the values and background have to change shape
    // together.
    field.reshape(2, 5);
    EXPECT_EQ(field.values.dims(), (std::array<int, 2>{2, 5}));
    EXPECT_EQ(field.background.dims(), (std::array<int, 2>{2, 5}));
    EXPECT_TRUE(field.values.owned && field.background.owned);

    empty = vector_field(3, 2, 1.0f); // assignment reshapes and copies both stores
    expect_same_field(empty, vector_field(3, 2, 1.0f));
}

TEST(Api_DisplacementMaps, assignment_copies_maps_masks_scales_and_ints) {
    displacement_maps source;
    EXPECT_EQ(source.x_scale, 1.0f);
    EXPECT_EQ(source.y_scale, 1.0f);
    EXPECT_EQ(source.extra[0], 0);
    EXPECT_EQ(source.extra[1], 0);
    // The widths 2, 3 and 4 and the bases 0, 10 and 20 differ, so maps copied to the wrong place
    // would be found out.
    for (int m = 0; m < 3; ++m)
        source.maps[m] = vector_field(2 + m, 3, float(10 * m));
    source.x_scale = 4.0f;
    source.y_scale = 2.0f;
    source.extra[0] = 7;
    source.extra[1] = -3;

    displacement_maps target;
    // The target already holds a 5 x 5 map, so the assignment must also replace a map of another
    // size and not just fill empty ones.
    target.maps[1] = vector_field(5, 5, 0.0f);
    target.assign(source);
    for (int m = 0; m < 3; ++m)
        expect_same_field(target.maps[m], source.maps[m]);
    // Different buffers show that the pixels were copied and are not shared with the source.
    EXPECT_NE(target.maps[0].values.data, source.maps[0].values.data);
    EXPECT_EQ(target.x_scale, 4.0f);
    EXPECT_EQ(target.y_scale, 2.0f);
    EXPECT_EQ(target.extra[0], 7);
    EXPECT_EQ(target.extra[1], -3);
}

TEST(Api_DisplacementMaps, set_alignment_map_copies_the_field_into_the_third_map) {
    displacement_maps maps;
    masked_vector_map field = vector_field(3, 2, 5.0f);
    // The one number sets both the x and the y scale, and the first map stays empty.
    maps.set_alignment_map(field, 8);
    expect_same_field(maps.maps[2], field);
    EXPECT_TRUE(maps.maps[2].values.owned);
    EXPECT_NE(maps.maps[2].values.data, field.values.data);
    EXPECT_EQ(maps.x_scale, 8.0f);
    EXPECT_EQ(maps.y_scale, 8.0f);
    EXPECT_TRUE(maps.maps[0].values.empty());
}

} // namespace
