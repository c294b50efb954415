/*
 * Checks the way from an intensity ratio to a pressure: coefficients that are quadratics in the
 * temperature, the factor f that solves p = A + B f + C f^2, and the conversion of a whole image
 * with its thresholds, units and log entries. The free tests build their paint with paint_of and
 * record the messages shown. The fixture tests share a 3 x 2 image with one background pixel,
 * which convert_ratio_to_pressure changes in place, so names, values and mask are read back from
 * that same image.
 */
#include "qor/psp_calibration.h"

#include "../../algorithms/tests/message_recorder.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "varnok_test/log_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

const char* const incorrect =
    "Calibration coefficients for PSP acquisition are incorrect. Pressure field will be wrong";
const char* const error_text = "Error in Paint Calibration Coefficients";

// Only the first column of gamma is set, and it holds the constant terms. A, B and C are therefore
// a, b and c at any valid temperature, and a test can choose the quadratic directly.
qor::paintFeatures paint_of(double a, double b, double c) {
    qor::paintFeatures paint;
    for (auto& row : paint.gamma)
        for (double& g : row)
            g = 0.0;
    paint.gamma[0][0] = a;
    paint.gamma[1][0] = b;
    paint.gamma[2][0] = c;
    paint.default_pressure_unit = "Pa";
    paint.default_temperature_unit = "K";
    return paint;
}

TEST(Qor_PspCoefficients, quadratics_in_the_temperature) {
    qor::paintFeatures paint;
    double k = 1;
    // Filling row by row with 1 to 9 makes the terms distinct, so swapped rows and columns would
    // show: A is 1 + 4 + 12 = 17, but read down the first column it would be 1 + 8 + 28 = 37.
    for (auto& row : paint.gamma)
        for (double& g : row)
            g = k++;
    double A, B, C;
    psp_coefficients(2.0, paint, A, B, C);
    EXPECT_EQ(A, 1 + 2 * 2 + 3 * 4);
    EXPECT_EQ(B, 4 + 5 * 2 + 6 * 4);
    EXPECT_EQ(C, 7 + 8 * 2 + 9 * 4);
}

TEST(Qor_PspRatioFactor, cases) {
    struct row {
        const char* what;
        double a, b, c, T, p;
        double f;          // expected (NaN: solve and check the model)
        const char* shown; // nullptr: no message
    };
    const double solve = std::nan("");
    // In the first row 0.4 f^2 + 0.5 f - 1.9 = 0 has the discriminant 0.25 + 3.04 = 3.29, so the
    // plus root is about 1.64. In "negative discriminant" it is 0 - 4 * 1 * 4 = -16: the factor
    // falls back to 1 and a notice is shown. A missing or NaN temperature also gives 1, but
    // silently.
    const row rows[] = {
        {"quadratic", 0.1, 0.5, 0.4, 300, 2.0, solve, nullptr},
        {"quadratic, negative B", 3.0, -0.5, 0.4, 300, 4.0, solve, nullptr},
        {"missing temperature", 0.1, 0.5, 0.4, -1e10, 2.0, 1.0, nullptr},
        {"NaN temperature", 0.1, 0.5, 0.4, std::nan(""), 2.0, 1.0, nullptr},
        {"negative discriminant", 5.0, 0.0, 1.0, 300, 1.0, 1.0, error_text},
        {"linear paint (mended)", 0.25, 2.0, 0.0, 300, 3.0, (3.0 - 0.25) / 2.0, nullptr},
        {"default paint (mended)", 0.0, 1.0, 0.0, 300, 7.5, 7.5, nullptr},
        {"no B and no C", 0.25, 0.0, 0.0, 300, 3.0, 1.0, incorrect},
        {"B and C at the single bound", 0.25, 1e-10, -1e-10, 300, 3.0, 1.0, incorrect},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        message_recorder shown;
        const qor::paintFeatures paint = paint_of(r.a, r.b, r.c);
        const double f = psp_ratio_factor(r.T, paint, r.p);
        // Putting f back into the model accepts either root. The choice of the plus root is pinned
        // by the next test.
        if (std::isnan(r.f))
            EXPECT_NEAR(r.a + r.b * f + r.c * f * f, r.p, 1e-12);
        else
            EXPECT_EQ(f, r.f);
        if (r.shown) {
            ASSERT_EQ(shown.texts.size(), 1u);
            EXPECT_EQ(shown.texts[0], r.shown);
            EXPECT_EQ(shown.kinds[0], qor::message_kind::notice);
        } else {
            EXPECT_TRUE(shown.texts.empty());
        }
    }
}

// For a small C and a positive B the plus root subtracts nearly equal numbers: with B = 1 and
// ratio 1e-9, sqrt(D) is about 1 + 3e-9. With B = -1 the same root is about 1e9, which is why the
// tolerance is relative.
TEST(Qor_PspRatioFactor, small_quadratic_terms_keep_their_digits_mended) {
    message_recorder shown;
    for (double ratio = 1e-3; ratio >= 1e-9; ratio /= 10) {
        for (double B : {1.0, -1.0, 3.5}) {
            const double C = ratio * B * B, A = 0.2, p = 1.7;
            // The plus root in long double.
            const long double Bl = B, Cl = C, D = Bl * Bl - 4 * Cl * (A - p);
            const long double ref = (std::sqrt(D) - Bl) / (2 * Cl);
            const double f = psp_ratio_factor(290.0, paint_of(A, B, C), p);
            EXPECT_NEAR(f, double(ref), 1e-6 * std::fabs(double(ref))) << ratio << " " << B;
        }
    }
    EXPECT_TRUE(shown.texts.empty());
}

struct Qor_ConvertRatio : ::testing::Test {
    qor::image img{3, 2};
    qor::paintFeatures paint = paint_of(0.0, 1.0, 0.0);
    qor::flowFeatures flow;
    void SetUp() override {
        img.recreate(3, 2);
        for (int i = 0; i < 6; ++i)
            img.data().data[i] = 0.5f + float(i);
        // Pixel (2, 1) is the last of the six. Its value of 42 is far from the others, so a
        // conversion that touched the background would be noticed.
        img.bkgr()(2, 1) = true;
        img.data()(2, 1) = 42.0f;
        flow.p_unit = "Pa";
        flow.t_unit = "K";
        flow.wind_off_p = 1000.0;
        flow.static_p = 500.0;
        flow.dynamic_p = 250.0;
        flow.wind_off_t = flow.wind_on_t = 290.0;
    }
};

TEST_F(Qor_ConvertRatio, field_names_and_values) {
    // The default paint: f = wind-off pressure, pressure = ratio * wind-off pressure.
    struct row {
        int idx;
        const char* name;
        double (*value)(double ratio);
    };
    // For ratio 1.5 the pressure is 1500 Pa, so Cp is (1500 - 500) / 250 = 4 and P_Pstat is 3. The
    // indexes 5 and -1 select no field: the name becomes empty, the ratios stay and the call still
    // returns true.
    const row rows[] = {
        {0, "Cp", [](double r) { return (r * 1000.0 - 500.0) / 250.0; }},
        {1, "P_Pstat", [](double r) { return r * 1000.0 / 500.0; }},
        {2, "Pressure", [](double r) { return r * 1000.0; }},
        {3, "Irefe_Isens", [](double r) { return r; }},
        {5, "", [](double r) { return r; }},
        {-1, "", [](double r) { return r; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The conversion overwrites the image, so without a new SetUp a row would start from the
        // results of the row before.
        SetUp();
        qor::convert_options o;
        o.field_idx = r.idx;
        EXPECT_TRUE(convert_ratio_to_pressure(img, o, paint, flow));
        EXPECT_EQ(img.data().name, r.name);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(img.data().data[i], float(r.value(0.5 + i))) << i;
        EXPECT_EQ(img.data()(2, 1), 42.0f); // background keeps its value
    }
}

TEST_F(Qor_ConvertRatio, log_entries_at_level_4) {
    varnok_test::log_capture log;
    qor::convert_options o;
    o.field_idx = 1;
    convert_ratio_to_pressure(img, o, paint, flow);
    const auto texts = log.texts(4);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "adj_flow.wind_on_t=290.000000");
    EXPECT_EQ(texts[1], "fa=1000.000000");
    EXPECT_EQ(texts[2], "a=0.000000 b=1.000000 c=0.000000");

    log.clear();
    o.field_idx = 3;
    convert_ratio_to_pressure(img, o, paint, flow);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(Qor_ConvertRatio, zero_static_pressure_masks_every_active_pixel) {
    // P_Pstat divides by the static pressure, so with zero no pixel has a result. The loop can
    // cover all six because SetUp has already masked the last one.
    flow.static_p = 0.0;
    qor::convert_options o;
    o.field_idx = 1;
    convert_ratio_to_pressure(img, o, paint, flow);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(img.bkgr().data[i]) << i;
}

TEST_F(Qor_ConvertRatio, threshold_masks_below_and_clips_above) {
    qor::convert_options o;
    o.field_idx = 3; // values unchanged: 0.5 1.5 2.5 / 3.5 4.5 (42 background)
    o.threshold = true;
    // The two limits act differently: 0.5 lies below the minimum and goes to the background, while
    // 3.5 and 4.5 become 3.0 and stay active.
    o.min_f = 1.0;
    o.max_f = 3.0;
    convert_ratio_to_pressure(img, o, paint, flow);
    EXPECT_TRUE(img.bkgr()(0, 0));
    EXPECT_FALSE(img.bkgr()(1, 0));
    EXPECT_EQ(img.data()(1, 0), 1.5f);
    EXPECT_EQ(img.data()(2, 0), 2.5f);
    EXPECT_FALSE(img.bkgr()(0, 1));
    EXPECT_EQ(img.data()(0, 1), 3.0f);
    EXPECT_EQ(img.data()(1, 1), 3.0f);
    EXPECT_EQ(img.data().name, "Irefe_Isens");
}

TEST_F(Qor_ConvertRatio, pressure_in_the_flow_unit) {
    flow.p_unit = "bar";
    flow.wind_off_p = 0.01; // 1000 Pa
    qor::convert_options o;
    o.field_idx = 2;
    convert_ratio_to_pressure(img, o, paint, flow);
    // In the paint's Pa: ratio * 1000; out in bar.
    EXPECT_FLOAT_EQ(img.data()(1, 0), 1.5f * 1000.0f / 100000.0f);
}

TEST_F(Qor_ConvertRatio, an_image_without_values_throws_algo_error_across_the_library) {
    qor::image empty;
    qor::convert_options o;
    o.field_idx = 3;
    EXPECT_THROW(convert_ratio_to_pressure(empty, o, paint_of(0, 1, 0), qor::flowFeatures{}),
                 qor::AlgoError);
}

} // namespace
