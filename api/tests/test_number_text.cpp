/*
 * Tests conversion between numbers and text, and rounding to a number of significant digits, first
 * against fixed results and then against reference functions built on classic-locale streams. The
 * fixture sets up the global locale before a test body runs and puts the former one back
 * afterwards. Real results are compared with the references as bit patterns, so the sign of zero
 * and the bits of a NaN count as well.
 */
#include "api/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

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
        // The locale takes over the new facet and deletes it with the last reference, so nothing
        // here has to free it.
        if (GetParam())
            std::locale::global(std::locale(std::locale::classic(), new comma_numpunct));
        // A stream takes the global locale at the time it is built, so the probe must come after
        // the switch. If the locale is not in force, the ASSERT keeps the test body from running.
        std::ostringstream probe;
        probe << 0.5;
        ASSERT_EQ(probe.str(), GetParam() ? "0,5" : "0.5");
    }
    void TearDown() override { std::locale::global(saved); }
    // Set when the fixture object is built, which is before SetUp, so it holds the locale from
    // before the switch.
    std::locale saved = std::locale();
};

TEST_P(NumberText, to_string) {
    EXPECT_EQ(to_string(float(pi)), "3.14159");
    // Without a given precision a double gets 16 significant digits, and a float, as in the line
    // above, 6.
    EXPECT_EQ(to_string(pi), "3.141592653589793");
    // The precision counts significant digits, not decimals.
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
    // The value read is rounded to the type's default precision too: six digits make 1.23457 of
    // 1.23456789.
    EXPECT_EQ(from_string<float>("1.23456789", 0.0f), 1.23457f);
    EXPECT_EQ(from_string<double>("1.2345678901234567890", 0.0), 1.234567890123457);
    // Reading stops at the first character that cannot continue the number, so trailing text is no
    // error. For the same reason 12.7 gives 12 below, without rounding.
    EXPECT_EQ(from_string<int>("12abc", 0), 12);
    EXPECT_EQ(from_string<int>("12.7", 0), 12);
    EXPECT_EQ(from_string<int>("abc", 5), 5);
    EXPECT_EQ(from_string<int>("", 5), 5);
    EXPECT_EQ(from_string<float>("", 1.23456789f), 1.23457f); // the default is reduced too
    EXPECT_EQ(from_string<float>("2.6", 0.0f, 1), 3.0f);
    EXPECT_EQ(from_string<bool>("1", false), true);
    EXPECT_EQ(from_string<bool>("0", true), false);
    EXPECT_EQ(from_string<bool>("2", true), true);
    // The word is not read as a truth value; the read fails and the default comes back.
    EXPECT_EQ(from_string<bool>("true", false), false);
}

TEST_P(NumberText, to_precision) {
    // Integers pass through whatever the precision is.
    EXPECT_EQ(to_precision(123456789, 2), 123456789);
    EXPECT_EQ(to_precision(true, 1), true);
    EXPECT_EQ(to_precision(0.123456789, 3), 0.123);
    EXPECT_EQ(to_precision(1.23456789f, 3), 1.23f);
    EXPECT_EQ(to_precision(pi, 50), pi); // 40 digits keep every double
    EXPECT_EQ(to_precision(pi, 40), pi);
    EXPECT_TRUE(std::isnan(to_precision(std::nan(""), 6)));
    // Eight digits give 3.4028235e+38, which still reads back as the largest float.
    EXPECT_EQ(to_precision(std::numeric_limits<float>::max(), 8), std::numeric_limits<float>::max());
}

// The forms as they were: every read through a classic-locale stream.
template <class T> T stream_to_precision(T value, int p) {
    if constexpr (!number_text::is_real<T>) {
        return value;
    } else {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(std::min(p, 40));
        // std::ends adds a null character, and the read below stops there.
        out << value << std::ends;
        std::istringstream in(out.str());
        in.imbue(std::locale::classic());
        T back;
        in >> back;
        // Text such as "nan" cannot be read back, so the value is then returned unrounded.
        return in.fail() ? value : back;
    }
}

// A precision of 0 selects the default of the type. Empty or unreadable text gives the default
// value, rounded in the same way as a value that was read.
template <class T> T stream_from_string(const std::string& text, T default_value, int p = 0) {
    if (p == 0)
        p = number_text::default_precision<T>();
    if (text.empty())
        return stream_to_precision(default_value, p);
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value;
    in >> value;
    if (in.fail())
        return stream_to_precision(default_value, p);
    return stream_to_precision(value, p);
}

// Copies the bytes into a zeroed integer, so a float leaves the unused ones at 0. T may be at most
// eight bytes wide.
template <class T> std::uint64_t bits(T value) {
    std::uint64_t out = 0;
    std::memcpy(&out, &value, sizeof value);
    return out;
}

// Equal bits to the stream forms on a table of texts (decimal commas, blanks,
// signs, exponents, garbage tails, empty text, huge and tiny exponents, the
// edges of int and long) and on random texts and values.
TEST_P(NumberText, reads_and_round_trips_equal_the_stream_forms) {
    // The explicit length 3 keeps the null character inside that string, which would otherwise end
    // after the 1. Splitting a literal after an escape keeps the digit that follows from becoming
    // part of the escape.
    const std::string table[] = {
        "0,5", "0.5", "-0.5", "+0.5", ".5", "5.", ".", "", " ", " \t\n\v\f\r", " 12", "12 ",
        "12abc", "abc", "+", "-", "+-1", "--1", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "e5",
        ".e5", "5.e3", "1.5.3", "1e5e5", "0x10", "inf", "-inf", "nan", "1e38", "1e39", "-1e39",
        "3.4028235e38", "3.4028236e38", "1e308", "1e309", "1e-400", "1e-46", "4.9e-324",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "99999999999999999999999", "000123", "-0", "0", "1", "2", "01", "1.9", "-1", "true",
        std::string("1\0" "2", 3), "\xA0" "1", "1,5e3", "1.5e3,7"};
    for (const std::string& text : table) {
        EXPECT_EQ(from_string(text, 7), stream_from_string(text, 7)) << text;
        // Both defaults are tried, because a failed read cannot be seen when the default equals
        // the value read.
        EXPECT_EQ(from_string(text, true), stream_from_string(text, true)) << text;
        EXPECT_EQ(from_string(text, false), stream_from_string(text, false)) << text;
        for (int p : {0, 1, 3, 6, 9, 17, 40, 60}) {
            EXPECT_EQ(bits(from_string(text, 2.5, p)), bits(stream_from_string(text, 2.5, p)))
                << text << " p " << p;
            EXPECT_EQ(bits(from_string(text, 2.5f, p)), bits(stream_from_string(text, 2.5f, p)))
                << text << " p " << p;
        }
    }

    // The fixed seed makes a failing round repeatable.
    std::mt19937_64 random(11);
    const char alphabet[] = "0123456789+-.,eE x\t\0";
    for (int round = 0; round < 40000; ++round) {
        // Lengths run from 0 to 13, so empty texts come up too.
        std::string text(random() % 14, ' ');
        for (char& c : text)
            c = alphabet[random() % (sizeof alphabet - 1)];
        // Runs from 0, the type's default, to 41, one above the limit of 40 digits.
        const int p = int(random() % 42);
        ASSERT_EQ(from_string(text, -3, p), stream_from_string(text, -3, p)) << text;
        ASSERT_EQ(from_string(text, false, p), stream_from_string(text, false, p)) << text;
        ASSERT_EQ(bits(from_string(text, 0.25, p)), bits(stream_from_string(text, 0.25, p)))
            << text << " p " << p;
        ASSERT_EQ(bits(from_string(text, 0.25f, p)), bits(stream_from_string(text, 0.25f, p)))
            << text << " p " << p;
    }
    // Values of any bits (NaN, infinities, subnormals, -0) at every precision.
    for (int round = 0; round < 40000; ++round) {
        const std::uint64_t b = random();
        double d;
        float f;
        std::memcpy(&d, &b, sizeof d);
        const std::uint32_t b32 = std::uint32_t(b >> 13);
        std::memcpy(&f, &b32, sizeof f);
        // The exponent runs from -1075 to 1024, so these values reach down to subnormals and zero
        // and up to infinity.
        if (round % 5 == 0)
            d = std::ldexp(double(b % 1000003), int(b % 2100) - 1075); // near the edges
        const int p = 1 + int(random() % 45);
        ASSERT_EQ(bits(to_precision(d, p)), bits(stream_to_precision(d, p))) << d << " p " << p;
        ASSERT_EQ(bits(to_precision(f, p)), bits(stream_to_precision(f, p))) << f << " p " << p;
        // The text is printed with 0 to 19 digits and read with the unrelated precision p. For NaN
        // and infinity it is a word, which exercises the default 1.0.
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.precision(int(random() % 20));
        text << d;
        const std::string printed = text.str();
        ASSERT_EQ(bits(from_string(printed, 1.0, p)), bits(stream_from_string(printed, 1.0, p)))
            << printed;
    }
    // At one digit the largest double prints as 2e+308, too large to read back, so the unrounded
    // value is expected.
    for (double d : {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                     std::numeric_limits<double>::denorm_min(), -0.0,
                     std::numeric_limits<double>::infinity(), std::nan("")})
        for (int p = -2; p <= 41; ++p)
            EXPECT_EQ(bits(to_precision(d, p)), bits(stream_to_precision(d, p))) << d << " " << p;
    for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                    std::numeric_limits<float>::denorm_min(), -0.0f,
                    std::numeric_limits<float>::infinity(), std::nanf("")})
        for (int p = -2; p <= 41; ++p)
            EXPECT_EQ(bits(to_precision(f, p)), bits(stream_to_precision(f, p))) << f << " " << p;
}

INSTANTIATE_TEST_SUITE_P(Api, NumberText, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "comma_locale" : "classic"; });

} // namespace
