/*
 * Checks that the number scanners behave like a classic-locale input stream, which serves as the
 * reference in place of hand-written results. Each text goes through both, and success, the stored
 * value and the stopping point must agree. Fixed lists cover the range limits and malformed
 * numbers, and seeded random texts cover odd mixtures. digits_value is tested apart, against a
 * table of expected results.
 */
#include "api_convert/number_scan.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace {

// What a stream's >> gives for the text: success, value and where it stopped.
template <class T> void stream_read(const std::string& text, bool& ok, T& value, long& stop) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    // Success is noted before clear() wipes the state. The clearing is needed because tellg gives
    // -1 on a failed stream, and also on one that merely reached its end, as after reading "1".
    ok = !in.fail();
    in.clear();
    stop = long(in.tellg());
}

template <class T>
void same_as_stream(const char* text, bool (*scan)(const char*&, const char*, T&)) {
    const std::string s = text;
    bool expected_ok;
    // Both sides start from 42, so a scanner that writes a value where the stream leaves it alone,
    // or the reverse, shows up in the comparison.
    T expected = T(42);
    long expected_stop;
    stream_read(s, expected_ok, expected, expected_stop);

    T value = T(42);
    const char* p = s.data();
    // The scanner moves p itself, so its distance from the start is the stopping point.
    const bool ok = scan(p, s.data() + s.size(), value);
    EXPECT_EQ(ok, expected_ok) << '"' << text << '"';
    EXPECT_EQ(p - s.data(), expected_stop) << '"' << text << '"';
    // Bit for bit: the sign of a zero counts too.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << '"' << text << "\": " << value << " against " << expected;
}

TEST(NumberScan_ScanDouble, values_failures_and_stops_as_a_stream) {
    // Includes exponents that overflow or underflow, such as 1e400 and 1e-400, and numbers broken
    // off in the middle, such as 1e+, where the stopping point matters as much as the result.
    for (const char* text : {"1",
                             "+1",
                             "-.5e-3",
                             "1e",
                             "1e+",
                             ".",
                             "1-2",
                             "0x10",
                             "inf",
                             "nan",
                             "1e400",
                             "1e-400",
                             "4.9e-324",
                             "1,2",
                             "-1e400",
                             "-1e-400",
                             "2e-324",
                             "0.000001e-318",
                             "123456789e300",
                             "",
                             " \t\n",
                             " \r\n 7 8",
                             "-",
                             "+.",
                             ".e1",
                             "00.5",
                             "1e5e3",
                             "1..2",
                             "5.",
                             "-0",
                             "1E+2x",
                             "0.1",
                             "1.7976931348623157e308",
                             "1.8e308",
                             "  -12.5e-1,"})
        same_as_stream<double>(text, scan_double);
}

// Random texts of number characters read as the stream reads them.
TEST(NumberScan_ScanDouble, random_texts_as_a_stream) {
    std::mt19937 random(17);
    // The dot is listed twice to make it more frequent. The random index leaves out the literal's
    // closing NUL.
    const char alphabet[] = "0123456789..eE+- x";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = 1 + int(random() % 12);
        for (int k = 0; k < n; ++k)
            text += alphabet[random() % (sizeof alphabet - 1)];
        // Every seventh text gets a huge exponent, so that range errors turn up regularly.
        if (round % 7 == 0)
            text += "e999";
        same_as_stream<double>(text.c_str(), scan_double);
    }
}

TEST(NumberScan_ScanInt, values_failures_and_stops_as_a_stream) {
    // The limits of a 32-bit int stand beside their neighbours one step outside.
    for (const char* text : {"1", "+1", "-7", "2147483647", "2147483648", "-2147483648",
                             "-2147483649", "99999999999999999999999", "1.5", "x", "", "  ", "+",
                             "-", " \n0012", "0x1f", "12e3", "-0", "+-1"})
        same_as_stream<int>(text, scan_int);
}

TEST(NumberScan_ScanUint64, values_failures_and_stops_as_a_stream) {
    // A minus sign is accepted for the unsigned type and wraps modulo 2^64: -1 gives
    // 18446744073709551615 and -18446744073709551615 gives 1. The VRML reader relies on the first
    // to recognise the end of a face.
    for (const char* text : {"0", "-1", "-2", "+3", "18446744073709551615", "18446744073709551616",
                             "-18446744073709551615", "-18446744073709551616",
                             "99999999999999999999999", "1.5", "x", "", " ", "-", "+", " \n007",
                             "0x1f", "-0", "--1", "12]", "1,2"})
        same_as_stream<std::uint64_t>(text, scan_uint64);
}

// Random texts of digits and signs read as the stream reads them, long ones
// past the 64-bit range too.
TEST(NumberScan_ScanIntegers, random_texts_as_a_stream) {
    std::mt19937 random(19);
    // The 9 appears four times to favour large values. The largest 64-bit number has 20 digits, so
    // texts of up to 24 characters can exceed it.
    const char alphabet[] = "0123456789999+- x";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = 1 + int(random() % 24);
        for (int k = 0; k < n; ++k)
            text += alphabet[random() % (sizeof alphabet - 1)];
        same_as_stream<std::uint64_t>(text.c_str(), scan_uint64);
        same_as_stream<int>(text.c_str(), scan_int);
    }
}

TEST(NumberScan_DigitsValue, counts_up_to_63_bits) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    };
    // The whole text has to be digits. 9223372036854775807 is the largest value accepted, and one
    // more is refused, as are a trailing letter and an empty text.
    const Case cases[] = {{"0", true, 0},
                          {"0017", true, 17},
                          {"9223372036854775807", true, INT64_MAX},
                          {"9223372036854775808", false, 0},
                          {"12x", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases) {
        std::int64_t value = -1;
        const bool ok = digits_value(c.text, c.text + std::strlen(c.text), value);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value is compared only after a success, so what a failure leaves in it is not fixed
        // here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace
