/*
 * Checks pixel arithmetic on images from two tables, one for operations between two images and one
 * for operations with a constant or an array. A row carries the operation, the error line expected
 * without a background store, and the complete values and mask expected afterwards. Each table is
 * run twice on newly made images: once for the results and once for the refusals, where the pixels
 * must stay as they were. The inputs are chosen so that background, ROI and a zero divisor each
 * meet at least one pixel.
 */
#include "api/generic_error.h"
#include "api/image.h"
#include "image_fixture.h"
#include "varnok_test/log_capture.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using image_fixture::background_of;
using image_fixture::make_image;
using image_fixture::masks;
using image_fixture::values_of;
using qor::image;

namespace {

constexpr bool T = true, F = false;

// 3 x 2 pixels. Pixel 3 is background here, pixel 1 only in the other image,
// pixel 5 is outside this image's ROI and background in the other, and the
// other holds 0 at pixel 4.
const std::vector<float> self_values = {8, 6, 4, 2, 10, 12};
const std::vector<bool> self_background = {F, F, F, T, F, F};
const std::vector<bool> self_roi = {T, T, T, T, T, F};
const std::vector<float> other_values = {2, 3, 4, 5, 0, 6};
const std::vector<bool> other_background = {F, T, F, F, F, T};

using with_image = std::function<image&(image&, const image&)>;

// The expected vectors describe the image operated on and list all six pixels, including those
// that must not change.
struct image_case {
    const char* name;
    with_image op;
    int line; // of the missing-store error
    // False leaves out this image's ROI mask, and then pixel 5 takes part like the others.
    bool with_roi;
    std::vector<float> values;
    std::vector<bool> background;
};

// The return type is written out because the lambda would otherwise return a copy of the image,
// while the test compares the address of the result with the image it passed in.
const with_image copy_values = [](image& a, const image& b) -> image& { return a.copy_values(b); };
const with_image add_image = [](image& a, const image& b) -> image& { return a.add_image(b); };
const with_image subtract_image = [](image& a, const image& b) -> image& {
    return a.subtract_image(b);
};
const with_image multiply_image = [](image& a, const image& b) -> image& {
    return a.multiply_image(b);
};
const with_image divide_image = [](image& a, const image& b) -> image& {
    return a.divide_image(b);
};

// Take add_image: pixel 0 becomes 8 + 2 = 10. Pixel 1 is background in the other image, so it
// keeps 6 and turns into background here. Pixel 3 is background already and keeps 2. Pixel 5 lies
// outside the ROI, so neither its value nor its mask changes; without an ROI it too turns into
// background. In divide_image pixel 4 would be 10 / 0, so it keeps 10 and becomes background.
const image_case image_cases[] = {
    {"copy_values", copy_values, 223, true, {2, 6, 4, 2, 0, 12}, {F, T, F, T, F, F}},
    {"add_image", add_image, 282, true, {10, 6, 8, 2, 10, 12}, {F, T, F, T, F, F}},
    {"add_image, no ROI", add_image, 282, false, {10, 6, 8, 2, 10, 12}, {F, T, F, T, F, T}},
    {"subtract_image", subtract_image, 341, true, {6, 6, 0, 2, 10, 12}, {F, T, F, T, F, F}},
    {"multiply_image", multiply_image, 355, true, {16, 6, 16, 2, 0, 12}, {F, T, F, T, F, F}},
    {"divide_image", divide_image, 369, true, {4, 6, 1, 2, 10, 12}, {F, T, F, T, T, F}},
};

TEST(Api_ImageArithmetic, image_with_image) {
    for (const auto& c : image_cases) {
        SCOPED_TRACE(c.name);
        auto self = make_image(3, 2, self_values, {self_background, self_roi, c.with_roi});
        auto other = make_image(3, 2, other_values, {other_background});
        EXPECT_EQ(&c.op(*self, *other), self.get());
        EXPECT_EQ(values_of(*self), c.values);
        EXPECT_EQ(background_of(*self), c.background);
        EXPECT_EQ(values_of(*other), other_values); // the other is only read
    }
}

// Three refusals per operation: the other image lacks its background store, this one lacks it, or
// the sizes differ.
TEST(Api_ImageArithmetic, image_with_image_checks_everything_before_changing_a_pixel) {
    for (const auto& c : image_cases) {
        SCOPED_TRACE(c.name);
        auto self = make_image(3, 2, self_values, {self_background});
        auto no_mask = std::make_unique<image>();
        // The second flag is false, which leaves out the background store.
        no_mask->create({3, 2}, true, false, true, 5);
        no_mask->fill_data(1);
        // 2 x 3 against 3 x 2: six pixels on both sides, so the shapes have to be compared and not
        // the counts.
        auto other_size = make_image(2, 3, other_values);

        varnok_test::log_capture log;
        try {
            c.op(*self, *no_mask);
            ADD_FAILURE() << "other without background";
        } catch (const qor::AlgoError& e) {
            EXPECT_STREQ(e.file, "image.cpp");
            EXPECT_EQ(e.line, c.line);
        }
        // The roles are swapped; a store missing on this side is reported at the same line as one
        // missing on the other.
        try {
            c.op(*no_mask, *self);
            ADD_FAILURE() << "this without background";
        } catch (const qor::AlgoError& e) {
            EXPECT_EQ(e.line, c.line);
        }
        try {
            c.op(*self, *other_size);
            ADD_FAILURE() << "sizes differ";
        } catch (const qor::IndexError& e) {
            EXPECT_STREQ(e.file, "bitmap_new");
            EXPECT_EQ(e.line, 379);
        }
        // One message for each of the three refused calls, since the capture spans them all.
        EXPECT_EQ(log.texts(2).size(), 3u);
        EXPECT_EQ(values_of(*self), self_values);
        EXPECT_EQ(background_of(*self), self_background);
        EXPECT_EQ(values_of(*no_mask), std::vector<float>(6, 1.0f));
    }
}

// 3 x 2 pixels 4 .. 9; pixel 4 (value 8) is background, pixel 5 (value 9) outside the ROI.
const std::vector<float> base = {4, 5, 6, 7, 8, 9};
const std::vector<bool> base_background = {F, F, F, F, T, F};
const std::vector<bool> base_roi = {T, T, T, T, T, F};

// Element k holds k + 1, so a 3 x 2 array reads 1 to 6 and a result shows which element met which
// pixel.
qor::arrayStore<std::uint16_t, 2> u16_array(int nx, int ny) {
    qor::arrayStore<std::uint16_t, 2> a(nx, ny);
    for (std::uint64_t k = 0; k < a.count; ++k)
        a.data[k] = std::uint16_t(k + 1);
    return a;
}

// The same numbers as in the 16-bit array, so both overloads of set_values and add_values can be
// held to equal results.
qor::arrayStore<float, 2> float_array(int nx, int ny) {
    qor::arrayStore<float, 2> a(nx, ny);
    for (std::uint64_t k = 0; k < a.count; ++k)
        a.data[k] = float(k + 1);
    return a;
}

struct constant_case {
    const char* name;
    std::function<image&(image&)> op;
    int line;
    std::vector<float> values;
    std::vector<bool> background;
};

// The lambdas in the table use these arrays without a capture, which works because they have
// namespace scope.
const auto u16 = u16_array(3, 2);
const auto f32 = float_array(3, 2);

// Pixels 0 to 3 are active; 8 and 9 must survive each operation. mask_below 5 marks only the 4,
// since 5 itself is not below. Dividing by 0 keeps the values and turns the active pixels into
// background, but not pixel 5 outside the ROI. Adding an array gives 4 + 1, 5 + 2, 6 + 3 and 7 +
// 4. The rows copy base and base_background while the table is built, so those must be defined
// above it.
const constant_case constant_cases[] = {
    {"mask_below 5", [](image& m) -> image& { return m.mask_below(5); }, 383, base,
     {T, F, F, F, T, F}},
    {"clamp_max 6", [](image& m) -> image& { return m.clamp_max(6); }, 396, {4, 5, 6, 6, 8, 9},
     base_background},
    {"clamp_min 6", [](image& m) -> image& { return m.clamp_min(6); }, 409, {6, 6, 6, 7, 8, 9},
     base_background},
    {"set_constant 1", [](image& m) -> image& { return m.set_constant(1); }, 422,
     {1, 1, 1, 1, 8, 9}, base_background},
    {"add_constant 1", [](image& m) -> image& { return m.add_constant(1); }, 435,
     {5, 6, 7, 8, 8, 9}, base_background},
    {"subtract_constant 1", [](image& m) -> image& { return m.subtract_constant(1); }, 449,
     {3, 4, 5, 6, 8, 9}, base_background},
    {"multiply_constant 2", [](image& m) -> image& { return m.multiply_constant(2); }, 461,
     {8, 10, 12, 14, 8, 9}, base_background},
    {"divide_constant 2", [](image& m) -> image& { return m.divide_constant(2); }, 473,
     {2, 2.5, 3, 3.5, 8, 9}, base_background},
    {"divide_constant 0", [](image& m) -> image& { return m.divide_constant(0); }, 473, base,
     {T, T, T, T, T, F}},
    {"set from 16-bit", [](image& m) -> image& { return m.set_values(u16); }, 236,
     {1, 2, 3, 4, 8, 9}, base_background},
    {"set from float", [](image& m) -> image& { return m.set_values(f32); }, 259,
     {1, 2, 3, 4, 8, 9}, base_background},
    {"add 16-bit", [](image& m) -> image& { return m.add_values(u16); }, 296,
     {5, 7, 9, 11, 8, 9}, base_background},
    {"add float", [](image& m) -> image& { return m.add_values(f32); }, 318,
     {5, 7, 9, 11, 8, 9}, base_background},
};

TEST(Api_ImageArithmetic, image_with_constant_or_array_touches_active_pixels_only) {
    for (const auto& c : constant_cases) {
        SCOPED_TRACE(c.name);
        auto im = make_image(3, 2, base, {base_background, base_roi});
        EXPECT_EQ(&c.op(*im), im.get());
        EXPECT_EQ(values_of(*im), c.values);
        EXPECT_EQ(background_of(*im), c.background);
    }
}

// Uses the same table for its error lines only; the expected values and masks of the rows play no
// part, and the image must keep the ones it was filled with.
TEST(Api_ImageArithmetic, without_a_background_mask_each_raises_its_line) {
    for (const auto& c : constant_cases) {
        SCOPED_TRACE(c.name);
        image im;
        im.create({3, 2}, true, false, true, 5);
        im.fill_data(1);
        try {
            c.op(im);
            ADD_FAILURE() << "no error";
        } catch (const qor::AlgoError& e) {
            EXPECT_STREQ(e.file, "image.cpp");
            EXPECT_EQ(e.line, c.line);
        }
        EXPECT_EQ(values_of(im), std::vector<float>(6, 1.0f));
    }
}

// An array of another size would be read past its end.
TEST(Api_ImageArithmetic, arrays_of_another_size_are_refused) {
    auto im = make_image(3, 2, base);
    // Four elements for six pixels, so the last two reads would fall outside the array.
    const auto small = float_array(2, 2);
    // Eight elements would be enough to read from, but with another width element k belongs to
    // another pixel, so larger arrays are refused too.
    const auto wide = u16_array(4, 2);
    EXPECT_THROW(im->set_values(small), qor::IndexError);
    EXPECT_THROW(im->add_values(wide), qor::IndexError);
    EXPECT_EQ(values_of(*im), base);
}

} // namespace
