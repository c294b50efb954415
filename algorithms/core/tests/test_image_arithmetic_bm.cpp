/*
 * Checks addition, subtraction, multiplication and division of two images, once with background
 * and ROI masks and once on bare values. Two seven-column operands put a different combination of
 * masks and divisors in each column, so one call exercises the mask rules together. Other tests
 * cover refused calls, results that share stores with an operand, and unusual shapes. The masked
 * call reports through an error argument as well as a message, and a mask that does not fit its
 * values raises an exception instead.
 */
#include "algorithms/core/image_arithmetic_bm.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::drawing;
using samples::drawn;
using samples::filled;
using samples::same_bits;

using image = samples::masked_image;

// Spreads three masked images over the nine stores the function takes. The operands are const
// here, yet a caller may pass the same image as operand and result.
void run(const image &a, const image &b, image &r, int code, int &error) {
    ImageArithmeticBM(a.v, a.bg, a.roi, b.v, b.bg, b.roi, r.v, r.bg, r.roi, code, error);
}

// Columns: A background; B background; both ROIs; outside B's ROI; outside
// A's ROI; a divisor of 1e-11; a divisor of -1e-9.
image operand_a() {
    image a{float_store(7, 1), drawn({"#......"}), drawn({"####.##"})};
    const float v[] = {6, 6, 6, 6, 6, 6, 6};
    std::copy(std::begin(v), std::end(v), a.v.data);
    return a;
}
image operand_b() {
    image b{float_store(7, 1), drawn({".#....."}), drawn({"###.###"})};
    const float v[] = {3, 3, 3, 3, 3, 1e-11f, -1e-9f};
    std::copy(std::begin(v), std::end(v), b.v.data);
    return b;
}

TEST(Algorithms_ImageArithmeticBM, four_rules_for_each_code) {
    // The field both is the value where the two operands are processed; small and negative_small
    // belong to the divisors 1e-11 and -1e-9. Codes 1 to 4 add, subtract, multiply and divide, so
    // 6 and 3 give 9, 3, 18 and 2. The result's background is the union of the operands'
    // backgrounds and its ROI the intersection of their ROIs. In a division, the 1e-11 column also
    // joins the background with value 0, while -1e-9 still divides.
    struct Case {
        int code;
        float both, small, negative_small;
        const char *bg, *roi;
    } const cases[] = {
        {1, 9, 6, 6 - 1e-9f, "##.....", "###..##"},
        {2, 3, 6, 6 + 1e-9f, "##.....", "###..##"},
        {3, 18, 6.0f * 1e-11f, 6.0f * -1e-9f, "##.....", "###..##"},
        {4, 2, 0, 6 / -1e-9f, "##...#.", "###..##"},
    };
    const image a = operand_a(), b = operand_b();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The result starts with values and masks that differ from the expected ones in nearly
        // every column, so a skipped write is visible.
        image r{filled(7, 1, -7.0f), filled(7, 1, true), filled(7, 1, false)};
        // Starting from -1 shows that success is reported by writing 0, not by leaving the
        // variable alone.
        int error = -1;
        message_recorder messages;
        run(a, b, r, c.code, error);
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(messages.texts.empty());
        // Columns 0 and 1 are background and columns 3 and 4 lie outside the joint ROI, so they
        // receive 0 and lose the -7.
        const float expected[] = {0, 0, c.both, 0, 0, c.small, c.negative_small};
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(r.v(x, 0), expected[x]) << x;
        EXPECT_EQ(drawing(r.bg), drawing(drawn({c.bg})));
        EXPECT_EQ(drawing(r.roi), drawing(drawn({c.roi})));

        float_store plain = filled(7, 1, -7.0f);
        ImageArithmetic(a.v, b.v, plain, c.code);
        // Without masks the first five columns all combine 6 with 3, so they share one value.
        const float values[] = {c.both, c.both, c.both, c.both, c.both, c.small, c.negative_small};
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(plain(x, 0), values[x]) << x;
    }
}

TEST(Algorithms_ImageArithmeticBM, refusals) {
    const image a = operand_a(), b = operand_b();
    const image wide{filled(8, 1, 1.0f), filled(8, 1, false), filled(8, 1, true)};
    struct Case {
        const char *name;
        // These are references, so the operands and the wide image must outlive the table.
        const image &a, &b;
        int nx, code;
        bool quiet;
        std::vector<std::string> texts;
    } const cases[] = {
        {"code 5",
         a,
         b,
         7,
         5,
         false,
         {"ImageArithmeticBM: Unknown Arithmetic Operation. Operation is Canceled"}},
        {"code 0, quiet", a, b, 7, 0, true, {}},
        {"B wider",
         a,
         wide,
         7,
         1,
         false,
         {"ImageArithmeticBM: Images Have Different Dimensions. Operation is Canceled"}},
        {"result wider",
         a,
         b,
         8,
         1,
         false,
         {"ImageArithmeticBM: Images Have Different Dimensions. Operation is Canceled"}},
        {"B wider, quiet", a, wide, 7, 1, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The untouched reference. With nx = 8 the result alone is too wide for the operands,
        // which separates that refusal from a mismatch between the operands.
        const image start{filled(c.nx, 1, -7.0f), filled(c.nx, 1, true), filled(c.nx, 1, false)};
        image r = copy_of(start);
        message_recorder messages;
        // The guard lasts until the end of the iteration, so it covers the call without masks
        // further down too.
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        int error = 0;
        run(c.a, c.b, r, c.code, error);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(messages.texts, c.texts);
        EXPECT_TRUE(same_bits(r.v, start.v));
        EXPECT_TRUE(same_bits(r.bg, start.bg));
        EXPECT_TRUE(same_bits(r.roi, start.roi));

        float_store plain = copy_of(start.v);
        // Drops what the masked call reported, so that the next comparison sees the messages of
        // ImageArithmetic alone.
        messages.texts.clear();
        ImageArithmetic(c.a.v, c.b.v, plain, c.code);
        EXPECT_TRUE(same_bits(plain, start.v));
        // If the widths agree, the refusal came from the code, which the unmasked function ignores
        // silently.
        if (c.nx == 7 && c.b.v.size[0] == 7) {
            EXPECT_TRUE(messages.texts.empty()); // an unknown code says nothing
        } else if (!c.quiet) {
            EXPECT_EQ(
                messages.texts,
                std::vector<std::string>{
                    "ImageArithmetic: Images Have Different Dimensions. Operation is Canceled"});
        }
    }
    image r = copy_of(a);
    int error = 0;
    // The background mask has two rows while its values have one. This inner mismatch raises
    // DimError, unlike images of different sizes, which set the error to 1.
    const image bad{copy_of(b.v), filled(7, 2, false), copy_of(b.roi)};
    EXPECT_THROW(run(a, bad, r, 1, error), qor::DimError);
    EXPECT_TRUE(same_bits(r.v, a.v));
}

// Mended: a result that shares an operand's stores gets what separate stores get.
TEST(Algorithms_ImageArithmeticBM, mended_result_sharing_an_operand) {
    std::mt19937 rng(4);
    for (int code = 1; code <= 4; ++code) {
        SCOPED_TRACE(code);
        const image a{samples::random_image(17, 11, rng), samples::random_mask(17, 11, rng, 0.2),
                      samples::random_mask(17, 11, rng, 0.8)};
        image b{samples::random_image(17, 11, rng), samples::random_mask(17, 11, rng, 0.2),
                samples::random_mask(17, 11, rng, 0.8)};
        b.v(3, 4) = 0; // a division into background
        // The result in stores of its own is the reference for the shared variants below.
        image separate{float_store(17, 11), bool_store(17, 11), bool_store(17, 11)};
        int error = 1;
        run(a, b, separate, code, error);
        ASSERT_EQ(error, 0);

        image into_a = copy_of(a);
        run(into_a, b, into_a, code, error);
        image into_b = copy_of(b);
        run(a, into_b, into_b, code, error);
        // The result's values over A's, its masks over B's.
        image mixed = copy_of(a), b_masks = copy_of(b);
        // The value store belongs to A and the mask stores to B, so one output overwrites each
        // operand in part. The outcome can match only if nothing of an operand is overwritten
        // while it is still needed.
        ImageArithmeticBM(mixed.v, a.bg, a.roi, b.v, b_masks.bg, b_masks.roi, mixed.v, b_masks.bg,
                          b_masks.roi, code, error);
        for (const image *r : {&into_a, &into_b}) {
            EXPECT_TRUE(same_bits(r->v, separate.v));
            EXPECT_TRUE(same_bits(r->bg, separate.bg));
            EXPECT_TRUE(same_bits(r->roi, separate.roi));
        }
        EXPECT_TRUE(same_bits(mixed.v, separate.v));
        EXPECT_TRUE(same_bits(b_masks.bg, separate.bg));
        EXPECT_TRUE(same_bits(b_masks.roi, separate.roi));

        float_store plain_into_a = copy_of(a.v);
        ImageArithmetic(plain_into_a, b.v, plain_into_a, code);
        float_store plain(17, 11);
        ImageArithmetic(a.v, b.v, plain, code);
        EXPECT_TRUE(same_bits(plain_into_a, plain));
    }
}

TEST(Algorithms_ImageArithmeticBM, small_and_odd_shapes_stay_inside) {
    std::mt19937 rng(6);
    // Codes 0 and 5 sit just outside the valid range 1 to 4, so refusal is tried on each shape as
    // well.
    for (const samples::shape s : samples::shapes_with_long_rows())
        for (int code = 0; code <= 5; ++code) {
            // The generator is captured by reference and advances with each call, so the two
            // operands and the result get different contents.
            auto make = [&] {
                return image{samples::random_image(s.nx, s.ny, rng),
                             samples::random_mask(s.nx, s.ny, rng),
                             samples::random_mask(s.nx, s.ny, rng)};
            };
            const image a = make(), b = make();
            image r = make();
            message_recorder messages;
            int error = 0;
            run(a, b, r, code, error);
            EXPECT_EQ(error, code >= 1 && code <= 4 ? 0 : 1);
            ImageArithmetic(a.v, b.v, r.v, code);
        }
}

} // namespace
