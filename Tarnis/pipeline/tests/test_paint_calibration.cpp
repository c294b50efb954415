// Ratios, pressure and temperature from a paint calibration, P/Pstat and Cp.
#include "tarnis/pipeline/paint_calibration.h"

#include "dialog_fixtures.h"

#include "algorithms/core/quiet_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using tarnis::card_of;
using tarnis::view_of;

// A one-row image of the given values, every pixel processed.
qor::image row_image(const std::vector<float> &values) {
    qor::image im(int(values.size()), 1);
    for (std::size_t x = 0; x < values.size(); ++x)
        im.data()(int(x), 0) = values[x];
    return im;
}

std::vector<float> values_of(const qor::image &im) {
    std::vector<float> v;
    for (int x = 0; x < im.data_const().size[0]; ++x)
        v.push_back(im.data_const()(x, 0));
    return v;
}

// Keys are two digits, row then column, both counted from 1, so 31 sets gamma[2][0]. In the law A
// + B x + C x^2 used by the tests, row 1 is A, row 2 is B and row 3 is C; column 1 is the constant
// part and column 2 multiplies the temperature for psp or the pressure for tsp.
qor::paintFeatures paint_with(std::initializer_list<std::pair<int, double>> elements) {
    // A default record already holds a working calibration, so every element is zeroed before the
    // listed ones are set; a leftover would add itself to the law under test.
    qor::paintFeatures paint;
    for (auto &row : paint.gamma)
        for (double &g : row)
            g = 0;
    for (auto [rc, value] : elements)
        paint.gamma[rc / 10 - 1][rc % 10 - 1] = value;
    return paint;
}

// The tests replace these images and then call psp or tsp, which build their views at the call and
// so see the current ones. The card starts at 7, which no test expects as a computed result, so a
// 7 left behind means the pixel was not written.
class Tarnis_PaintCalibration : public tarnis_test::dialog_test {
  protected:
    // Wind-off sensor, references and wind-on sensor of n pixels, all 1.
    qor::image off_s = row_image({1, 1, 1}), off_r = row_image({1, 1, 1}),
               on_s = row_image({1, 1, 1}), on_r = row_image({1, 1, 1}),
               card = row_image({7, 7, 7});

    bool psp(const qor::paintFeatures &paint, float toff = 20, float ton = 20,
             float pref = 100000) {
        return psp_pressure_from_images(view_of(off_s), view_of(off_r), view_of(on_s),
                                        view_of(on_r), toff, ton, card_of(card), pref, paint);
    }
    // The wind-on pressure is pstat + q. The defaults give 90000 + 10000 = 100000 = pref, so the
    // wind-on law is then the same as the wind-off one.
    bool tsp(const qor::paintFeatures &paint, float pref = 100000, float pstat = 90000,
             float q = 10000, float toff = 20) {
        return tsp_temperature_from_images(view_of(off_s), view_of(off_r), view_of(on_s),
                                           view_of(on_r), pref, pstat, q, card_of(card), toff,
                                           paint);
    }
};

TEST_F(Tarnis_PaintCalibration, ratio_of_the_four_images_with_their_masks) {
    off_s = row_image({2, 3, 4, 5});
    off_r = row_image({1, 2, 2, 5});
    on_s = row_image({4, 3, 1, 5});
    on_r = row_image({2, 1, 4, 5});
    card = row_image({9, 9, 9, 9});
    // The two masks sit on different images, one wind-off and one wind-on, so the card has to
    // combine the masks of its inputs.
    off_r.bkgr()(3, 0) = true;
    on_s.roi()(2, 0) = false;
    ASSERT_TRUE(ratio_from_images(view_of(off_s), view_of(off_r), view_of(on_s), view_of(on_r),
                                  card_of(card)));
    // (2/1)/(4/2) = 1, (3/2)/(3/1) = 0.5; pixel 2 outside the ROI, pixel 3 background.
    EXPECT_EQ(values_of(card), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(card.roi_mask()(2, 0));
    EXPECT_FALSE(card.bkgr_const()(2, 0));
    EXPECT_TRUE(card.bkgr_const()(3, 0));
    EXPECT_TRUE(card.roi_mask()(3, 0));

    card = row_image({9, 9, 9, 9});
    // The reference images are not passed here, so the background pixel of off_r has no effect and
    // pixel 3 gets a ratio; the ROI hole in on_s still counts.
    ASSERT_TRUE(ratio_from_constants(view_of(off_s), 2, view_of(on_s), 4, card_of(card)));
    // (2/2)/(4/4) = 1, (3/2)/(3/4) = 2, pixel 2 outside the ROI, (5/2)/(5/4) = 2.
    EXPECT_EQ(values_of(card), (std::vector<float>{1.0f, 2.0f, 0.0f, 2.0f}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarnis_PaintCalibration, card_of_another_size_changes_nothing) {
    qor::image other = row_image({7, 7});
    other.bkgr()(0, 0) = true;
    EXPECT_FALSE(ratio_from_images(view_of(off_s), view_of(off_r), view_of(on_s), view_of(on_r),
                                   card_of(other)));
    EXPECT_FALSE(psp_pressure_from_constants(view_of(off_s), 1, view_of(on_s), 1, 20, 20,
                                             card_of(other), 1, paint_with({{31, 1}})));
    EXPECT_EQ(values_of(other), (std::vector<float>{7, 7}));
    EXPECT_TRUE(other.bkgr_const()(0, 0));
    EXPECT_EQ(messages(),
              (std::vector<std::string>(2, "Working Bitmaps Have Different Dimensions!")));
}

TEST_F(Tarnis_PaintCalibration, psp_quadratic_law) {
    off_s = row_image({1, 1, 4});
    on_s = row_image({1, 2, 1});
    // R = 1, 0.5 and 4 with C = 1, A = B = 0: f = sqrt(Pref).
    ASSERT_TRUE(psp(paint_with({{31, 1}})));
    // The wind-on law is C (R f)^2 = R^2 Pref, hence 0.25 and 16 times 100000. The tolerances
    // allow for single precision, whose neighbouring values near 1600000 are 0.125 apart.
    const std::vector<float> p = values_of(card);
    EXPECT_NEAR(p[0], 100000, 0.05);
    EXPECT_NEAR(p[1], 25000, 0.01);
    EXPECT_NEAR(p[2], 1600000, 0.5);

    // D = 0: B = -2, C = 1, A = Pref + 1 gives the double root f = 1.
    card = row_image({7, 7, 7});
    ASSERT_TRUE(psp(paint_with({{11, 100001}, {21, -2}, {31, 1}})));
    EXPECT_FLOAT_EQ(values_of(card)[0], 100000);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarnis_PaintCalibration, negative_discriminant_writes_masks_only) {
    // One record fails in both routines because the target is 20 each time, Pref for psp and Toff
    // for tsp: B^2 - 4 (A - 20) C = -4 * 199980.
    for (bool temperature : {false, true}) {
        card = row_image({7, 7, 7});
        // The card's own background pixel must be cleared and the one of off_s taken over: the
        // masks are written although the coefficients are refused and the values stay at 7.
        card.bkgr()(1, 0) = true;
        off_s.bkgr()(2, 0) = true;
        // A above the target with B = 0 and C > 0 has no real root.
        const qor::paintFeatures paint = paint_with({{11, 200000}, {31, 1}});
        EXPECT_FALSE(temperature ? tsp(paint, 100000, 0, 0, 20) : psp(paint, 20, 20, 20));
        EXPECT_EQ(values_of(card), (std::vector<float>{7, 7, 7}));
        EXPECT_FALSE(card.bkgr_const()(1, 0));
        EXPECT_TRUE(card.bkgr_const()(2, 0));
        off_s.bkgr()(2, 0) = false;
    }
    EXPECT_EQ(messages(), (std::vector<std::string>(2, "Error in Paint Calibration Coefficients")));
}

TEST_F(Tarnis_PaintCalibration, tsp_mirrors_psp_at_the_wind_on_pressure) {
    off_s = row_image({1, 1, 1});
    on_s = row_image({1, 2, 1});
    // T = A + B x with A depending on the pressure: A(v) = 0.0001 v, B = 2.
    // At Pref = 100000: f = (20 - 10) / 2 = 5; at O = 50000: A' = 5.
    ASSERT_TRUE(tsp(paint_with({{12, 0.0001}, {21, 2}}), 100000, 40000, 10000, 20));
    // The wind-on temperature is A' + B R f: 5 + 2 * 5 = 15 where R is 1, and 5 + 2 * 2.5 = 10
    // where R is 0.5.
    EXPECT_EQ(values_of(card), (std::vector<float>{15, 10, 15}));
    // C = 1: f = sqrt(20), R = 1 gives Toff again when O = Pref.
    ASSERT_TRUE(tsp(paint_with({{31, 1}}), 100000, 90000, 10000, 20));
    EXPECT_NEAR(values_of(card)[0], 20, 1e-5);
    EXPECT_NEAR(values_of(card)[1], 5, 1e-5);
}

TEST_F(Tarnis_PaintCalibration, regression_linear_calibration_is_solved_directly) {
    off_s = row_image({1, 1, 1});
    on_s = row_image({1, 2, 4});
    // The default record: p = R Pref.
    ASSERT_TRUE(psp(qor::paintFeatures{}));
    EXPECT_EQ(values_of(card), (std::vector<float>{100000, 50000, 25000}));
    // Stern-Volmer with a temperature term: A = 0.2 + 0.01 T, B = 0.8, values in bar.
    ASSERT_TRUE(psp(paint_with({{11, 0.2}, {12, 0.01}, {21, 0.8}}), 20, 30, 1.0f));
    // f is solved with A at Toff: (1 - 0.4) / 0.8 = 0.75. The wind-on value uses A at Ton = 30, so
    // pixel 1 gets 0.5 * 0.75 * 0.8 + 0.5 = 0.8.
    const float f = (1.0f - (0.01f * 20 + 0.2f)) / 0.8f;
    EXPECT_FLOAT_EQ(values_of(card)[1], 0.5f * f * 0.8f + (0.01f * 30 + 0.2f));
    ASSERT_TRUE(tsp(qor::paintFeatures{}, 100000, 90000, 10000, 20));
    EXPECT_EQ(values_of(card), (std::vector<float>{20, 10, 5}));
    EXPECT_TRUE(messages().empty());

    // With every coefficient zero the law does not depend on f and cannot be solved for it. Both
    // routines refuse, and tsp reports it with the same text as psp.
    EXPECT_FALSE(psp(paint_with({})));
    EXPECT_FALSE(tsp(paint_with({})));
    EXPECT_EQ(messages(), (std::vector<std::string>(2, "Calibration coefficients for PSP "
                                                       "acquisition are incorrect. Pressure "
                                                       "field will be wrong")));
}

TEST_F(Tarnis_PaintCalibration, regression_small_quadratic_term_keeps_the_root) {
    // f read back through a wind-on law p = x: at Ton = 1 the table's A, B, C
    // turn into 0, 1, 0 (exact in single precision for these B).
    for (double b : {1.0, -1.0, 0.375, -2.5})
        for (double ratio : {1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9}) {
            const double c = ratio * b * b, a = 0.1, pref = 1.0;
            // For b = 1 and ratio 1e-9, d is 1 + 3.6e-9, while single-precision numbers just above
            // 1 are about 1.2e-7 apart: in that precision sqrt(d) - b would be 0 instead of
            // leading to f of about 0.9. The reference is therefore computed in double.
            const double d = b * b - (a - pref) * 4 * c;
            const double reference = (std::sqrt(d) - b) / (2 * c);
            qor::paintFeatures paint =
                paint_with({{11, a}, {12, -a}, {21, b}, {22, 1 - b}, {31, c}, {32, -c}});
            // Toff = 0 leaves only column 1 for solving f, and R is 1 at pixel 0, so the card
            // shows f unscaled. The tolerance is relative because f runs from about 0.9 to about
            // 1e9 (b = -1, ratio 1e-9).
            ASSERT_TRUE(psp(paint, 0, 1, float(pref)));
            EXPECT_NEAR(values_of(card)[0], reference, 1e-6 * std::fabs(reference))
                << "B " << b << " C/B^2 " << ratio;
        }
}

TEST_F(Tarnis_PaintCalibration, regression_pixel_without_a_ratio_is_background) {
    off_s = row_image({1, 1, 1, 1});
    off_r = row_image({0, 1, 1, 1});
    on_s = row_image({1, 0, 1, 1});
    on_r = row_image({1, 1, 0, 1});
    for (int routine = 0; routine < 3; ++routine) {
        card = row_image({7, 7, 7, 7});
        // A = 3 tells the cases apart: a ratio of 0 sent through the law would give 3, whereas a
        // background pixel must hold 0. At pixel 3, f = (10 - 3) / 1 = 7 and 3 + 7 = 10, the
        // target again.
        const qor::paintFeatures paint = paint_with({{11, 3}, {21, 1}});
        if (routine == 0)
            ASSERT_TRUE(ratio_from_images(view_of(off_s), view_of(off_r), view_of(on_s),
                                          view_of(on_r), card_of(card)));
        else if (routine == 1)
            ASSERT_TRUE(psp(paint, 20, 20, 10));
        else
            ASSERT_TRUE(tsp(paint, 100000, 90000, 10000, 10));
        EXPECT_EQ(values_of(card), (std::vector<float>{0, 0, 0, routine == 0 ? 1.0f : 10.0f}))
            << routine;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(card.bkgr_const()(x, 0), x < 3) << routine << " " << x;
    }
    // A constant reference not above epsilon: the whole card.
    card = row_image({7, 7, 7, 7});
    // An unusable constant is not a failure: the call returns true and marks every pixel
    // background, even pixel 3, whose sensor values are both 1.
    ASSERT_TRUE(ratio_from_constants(view_of(off_s), 0, view_of(on_s), 1, card_of(card)));
    EXPECT_EQ(values_of(card), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(card.bkgr_const()(3, 0));
}

TEST_F(Tarnis_PaintCalibration, quiet_mode_keeps_only_the_psp_image_refusal) {
    // The guard holds until the end of the test. Messages are held back, but the return values
    // must still report each refusal.
    algo::quiet_guard quiet;
    const qor::paintFeatures none = paint_with({});
    EXPECT_FALSE(psp(none));
    EXPECT_FALSE(psp_pressure_from_constants(view_of(off_s), 1, view_of(on_s), 1, 20, 20,
                                             card_of(card), 1, none));
    EXPECT_FALSE(tsp(none));
    EXPECT_FALSE(psp(paint_with({{11, 200000}, {31, 1}}), 20, 20, 20));
    qor::image small = row_image({1});
    EXPECT_FALSE(pressure_to_p_pstat(view_of(off_s), 0, card_of(card)));
    EXPECT_FALSE(pressure_to_cp(view_of(off_s), 0, 0, card_of(card)));
    EXPECT_FALSE(ratio_from_images(view_of(off_s), view_of(off_r), view_of(on_s), view_of(on_r),
                                   card_of(small)));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Calibration coefficients for PSP acquisition "
                                                    "are incorrect. Pressure field will be "
                                                    "wrong"}));
}

TEST_F(Tarnis_PaintCalibration, p_pstat_and_cp) {
    qor::image p = row_image({50000, 100000, 150000});
    p.bkgr()(2, 0) = true;
    p.roi()(0, 0) = false;
    EXPECT_FALSE(pressure_to_p_pstat(view_of(p), 0, card_of(card)));
    EXPECT_EQ(values_of(card), (std::vector<float>{7, 7, 7}));
    // This refusal comes before the masks are touched, unlike a negative discriminant: pixel 0 of
    // the card is still in the ROI although p has it outside.
    EXPECT_TRUE(card.roi_mask()(0, 0));
    // A static pressure of 0 is accepted for Cp, since only the dynamic pressure is a divisor:
    // (100000 - 0) / 50000 = 2.
    ASSERT_TRUE(pressure_to_cp(view_of(p), 0, 50000, card_of(card)));
    EXPECT_EQ(values_of(card), (std::vector<float>{0, 2, 0}));
    EXPECT_FALSE(card.roi_mask()(0, 0));
    EXPECT_TRUE(card.bkgr_const()(2, 0));
    EXPECT_FALSE(pressure_to_cp(view_of(p), 1, 0, card_of(card)));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Static Pressure Value is Too Small!",
                                                    "Dynamic Pressure Value is Too Small!"}));

    const float eps = tarnis::calibration_epsilon;
    ASSERT_TRUE(pressure_to_p_pstat(view_of(p), eps, card_of(card)));
    EXPECT_FLOAT_EQ(values_of(card)[1], 100000 / eps);
    ASSERT_TRUE(pressure_to_p_pstat(view_of(p), 50000, card_of(card)));
    EXPECT_EQ(values_of(card), (std::vector<float>{0, 2, 0}));
}

TEST_F(Tarnis_PaintCalibration, clear_bms_resets_everything) {
    qor::image im = row_image({1, 2});
    // Each state is set opposite to what clearing must leave: a background pixel, a pixel outside
    // the ROI and one marker.
    im.bkgr()(0, 0) = true;
    im.roi()(1, 0) = false;
    im.markers.add_xy(1, 0, true, 1);
    clear_bms(im.data(), im.bkgr(), im.roi(), im.markers);
    EXPECT_EQ(values_of(im), (std::vector<float>{0, 0}));
    EXPECT_FALSE(im.bkgr_const()(0, 0));
    EXPECT_TRUE(im.roi_mask()(1, 0));
    EXPECT_TRUE(im.markers.markers.empty());
}

} // namespace
