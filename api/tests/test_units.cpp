/*
 * Checks the unit converters for pressure, temperature, length and angle. Known pairs are compared
 * by value. For an unknown unit the tests expect the number to come back unchanged along with a
 * message on stderr, so each such case captures stderr around the call and compares the whole
 * text.
 */
#include "api/units.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

struct unit_case {
    // The converters share this signature, so one table can drive them all.
    double (*convert)(double, const std::string&, const std::string&);
    double value;
    const char* from;
    const char* to;
    double expected;
};

// Unit names are matched without case, as "MM" shows. The Fahrenheit result is written as a sum
// because 17.777778 + 255.382222 - 273.16 nearly cancels: a rounded -2.2e-7 would lie outside the
// few units in the last place that EXPECT_DOUBLE_EQ allows.
const unit_case cases[] = {
    {convert_pressure, 1, "bar", "Pa", 100000},
    {convert_pressure, 1, "atm", "bar", 1},
    {convert_pressure, 1, "psi", "psia", 1},
    {convert_pressure, 1, "psia", "psi", 1},
    {convert_pressure, 1, "mm_hg", "torr", 1},
    {convert_pressure, 1, "kg/sm2", "kg/m2", 10000},
    {convert_temperature, 0, "c", "k", 273.16},
    {convert_temperature, 273.16, "k", "c", 0},
    {convert_temperature, 1, "r", "k", 1.8},
    {convert_temperature, 32, "f", "c", 5.0 / 9.0 * 32 + 255.382222 - 273.16},
    {convert_length, 1500, "MM", "m", 1.5},
    {convert_length, 2, "km", "sm", 200000},
};

TEST(Api_Units, conversions) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_DOUBLE_EQ(c.convert(c.value, c.from, c.to), c.expected);
    }
    // Fahrenheit's freezing point misses 0 by the table's rounding.
    double f = convert_temperature(32, "f", "c");
    EXPECT_NE(f, 0.0);
    EXPECT_NEAR(f, -2.2e-7, 1e-8);
}

TEST(Api_Units, unknown_units_count_as_one_and_are_reported) {
    struct bad_case {
        const char* from;
        const char* to;
        // The message tells the source unit from the target one by the word "new". With both
        // unknown, the source is reported first. A leading space is not trimmed, so " m" is
        // unknown.
        const char* report;
    } cases[] = {
        {"in", "m", "in: Incorrect length unit\n"},
        {"", "m", ": Incorrect length unit\n"},
        {" m", "m", " m: Incorrect length unit\n"},
        {"m", "yd", "yd: Incorrect new length unit\n"},
        {"in", "yd", "in: Incorrect length unit\nyd: Incorrect new length unit\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_DOUBLE_EQ(convert_length(3, c.from, c.to), 3);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    }
    // One capture spans both calls, so the three messages must appear in call order.
    testing::internal::CaptureStderr();
    EXPECT_DOUBLE_EQ(convert_pressure(2, "hPa", "x"), 2);
    EXPECT_DOUBLE_EQ(convert_temperature(2, "q", "k"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hPa: Incorrect pressure unit\nx: Incorrect new pressure unit\nq: Incorrect temperature unit\n");
}

} // namespace

// The angle units also ignore case, but the plural "degrees" is unknown. Pi is taken as acos(-1),
// so 30 degrees must give pi / 6.
TEST(Api_Units, angles_take_a_degree_as_pi_over_180) {
    EXPECT_DOUBLE_EQ(convert_angle(30, "degree", "radian"), std::acos(-1.0) / 6);
    EXPECT_DOUBLE_EQ(convert_angle(std::acos(-1.0) / 6, "radian", "degree"), 30);
    EXPECT_DOUBLE_EQ(convert_angle(45, "Degree", "DEGREE"), 45);
    struct bad_case {
        const char* from;
        const char* to;
        const char* report;
    } cases[] = {
        {"grad", "radian", "grad: Incorrect angle unit\n"},
        {"", "radian", ": Incorrect angle unit\n"},
        {"radian", "degrees", "degrees: Incorrect new angle unit\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        // The value 1 comes back unchanged, even where the other unit of the pair is known.
        EXPECT_DOUBLE_EQ(convert_angle(1, c.from, c.to), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    }
}
