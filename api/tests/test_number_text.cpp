#include "api/number_text.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <locale>

namespace {

const double pi = 3.14159265358979323846;

// Runs every check once with the classic global locale and once with a global
// locale whose decimal sign is a comma: the texts must not change.
struct comma_numpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

class NumberText : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam())
            std::locale::global(std::locale(std::locale::classic(), new comma_numpunct));
        std::ostringstream probe;
        probe << 0.5;
        ASSERT_EQ(probe.str(), GetParam() ? "0,5" : "0.5");
    }
    void TearDown() override { std::locale::global(saved); }
    std::locale saved = std::locale();
};

TEST_P(NumberText, to_string) {
    EXPECT_EQ(to_string(float(pi)), "3.14159");
    EXPECT_EQ(to_string(pi), "3.141592653589793");
    EXPECT_EQ(to_string(pi, 3), "3.14");
    EXPECT_EQ(to_string(true), "1");
    EXPECT_EQ(to_string(false), "0");
    EXPECT_EQ(to_string(-42), "-42");
    EXPECT_EQ(to_string(4000000000u), "4000000000");
    EXPECT_EQ(to_string(std::uint64_t(1) << 40), "1099511627776");
    EXPECT_EQ(to_string(1e-07), "1e-07");
    EXPECT_EQ(to_string(1.5e20f), "1.5e+20");
    EXPECT_EQ(to_string(0.5f), "0.5");
    EXPECT_EQ(to_string(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(to_string(0.1, 20), "0.10000000000000000555"); // not capped
}

TEST_P(NumberText, from_string) {
    EXPECT_EQ(from_string<float>("1.23456789", 0.0f), 1.23457f);
    EXPECT_EQ(from_string<double>("1.2345678901234567890", 0.0), 1.234567890123457);
    EXPECT_EQ(from_string<int>("12abc", 0), 12);
    EXPECT_EQ(from_string<int>("12.7", 0), 12);
    EXPECT_EQ(from_string<int>("abc", 5), 5);
    EXPECT_EQ(from_string<int>("", 5), 5);
    EXPECT_EQ(from_string<float>("", 1.23456789f), 1.23457f); // the default is reduced too
    EXPECT_EQ(from_string<float>("2.6", 0.0f, 1), 3.0f);
    EXPECT_EQ(from_string<bool>("1", false), true);
    EXPECT_EQ(from_string<bool>("0", true), false);
    EXPECT_EQ(from_string<bool>("2", true), true);
    EXPECT_EQ(from_string<bool>("true", false), false);
}

TEST_P(NumberText, to_precision) {
    EXPECT_EQ(to_precision(123456789, 2), 123456789);
    EXPECT_EQ(to_precision(true, 1), true);
    EXPECT_EQ(to_precision(0.123456789, 3), 0.123);
    EXPECT_EQ(to_precision(1.23456789f, 3), 1.23f);
    EXPECT_EQ(to_precision(pi, 50), pi); // 40 digits keep every double
    EXPECT_EQ(to_precision(pi, 40), pi);
    EXPECT_TRUE(std::isnan(to_precision(std::nan(""), 6)));
    EXPECT_EQ(to_precision(std::numeric_limits<float>::max(), 8), std::numeric_limits<float>::max());
}

INSTANTIATE_TEST_SUITE_P(Api, NumberText, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "comma_locale" : "classic"; });

} // namespace
