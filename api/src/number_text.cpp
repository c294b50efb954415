/*
 * Reads numbers from the start of a text and rounds values to a given number of digits,
 * independently of the process locale. The readers skip leading blanks, take the longest run of
 * characters that can belong to a number and ignore what follows it. They return false on failure
 * and leave the caller's value unchanged. Real numbers pass through real_characters first, which
 * keeps strtod from accepting forms such as "inf" or hexadecimal.
 */
#include "api/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool classic_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Created once on first use and kept for the life of the process, since the conversions need it at
// any time.
locale_t c_locale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// From the start of the text, its blanks skipped.
std::string leading_real_characters(const std::string& text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && classic_space(text[i]))
        ++i;
    return number_text::real_characters(text, i, false);
}

// The stream's long from the start of the text: a sign and decimal digits;
// false for no digit or a value beyond long.
bool read_long(const std::string& text, long& value) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && classic_space(text[i]))
        ++i;
    const bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    // A negative number may be one larger in size than a positive one, so the lowest long is
    // accepted with its sign and refused without it.
    const unsigned long max =
        negative ? (unsigned long)(LONG_MAX) + 1 : (unsigned long)(LONG_MAX);
    unsigned long result = 0;
    bool digits = false, overflow = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(text[i] - '0');
        digits = true;
        // Both checks come before the step that could wrap: first whether ten times the result
        // fits, then whether the digit still does.
        if (result > max / 10) {
            overflow = true;
        } else {
            result *= 10;
            overflow |= result > max - digit;
            result += digit;
        }
    }
    if (!digits || overflow)
        return false;
    value = negative ? long(0 - result) : long(result);
    return true;
}

} // namespace

// Advances i past the characters taken, so the caller can go on from there. "1.2.3" gives "1.2"
// and stops at the second point; with comma_point "1,5" gives "1.5". An exponent needs a digit
// before it.
std::string number_text::real_characters(const std::string& text, std::size_t& i,
                                         bool comma_point) {
    const std::size_t n = text.size();
    std::string taken;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        taken += text[i++];
    bool mantissa = false, point = false, exponent = false;
    for (; i < n; ++i) {
        const char c = comma_point && text[i] == ',' ? '.' : text[i];
        if (c >= '0' && c <= '9') {
            taken += c;
            mantissa = true;
        } else if (c == '.' && !point && !exponent) {
            taken += c;
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            taken += 'e';
            exponent = true;
            if (i + 1 < n && (text[i + 1] == '+' || text[i + 1] == '-'))
                taken += text[++i];
        } else {
            break;
        }
    }
    return taken;
}

namespace number_text {

// The range test comes before the narrowing, so a value that fits long but not int is refused
// rather than cut.
bool read(const std::string& text, int& value) {
    long l;
    if (!read_long(text, l) || l < INT_MIN || l > INT_MAX)
        return false;
    value = int(l);
    return true;
}

// Accepts the numbers 0 and 1 only; the word "true" has no digits and fails.
bool read(const std::string& text, bool& value) {
    long l;
    if (!read_long(text, l) || (l != 0 && l != 1))
        return false;
    value = l == 1;
    return true;
}

bool read(const std::string& text, double& value) {
    const std::string taken = leading_real_characters(text);
    char* end = nullptr;
    const double v = strtod_l(taken.c_str(), &end, c_locale());
    // Refuses a text without digits, an unfinished exponent such as "1e+", where parsing stops
    // before the end, and a value too large for the type, such as "1e999".
    if (end == taken.c_str() || *end != '\0' || std::isinf(v))
        return false;
    value = v;
    return true;
}

bool read(const std::string& text, float& value) {
    const std::string taken = leading_real_characters(text);
    char* end = nullptr;
    // Converted straight to float, so the value is rounded once and the overflow test uses the
    // range of float.
    const float v = strtof_l(taken.c_str(), &end, c_locale());
    if (end == taken.c_str() || *end != '\0' || std::isinf(v))
        return false;
    value = v;
    return true;
}

} // namespace number_text

namespace {

template <class T> T read_back(const char* text);
template <> double read_back<double>(const char* text) {
    return strtod_l(text, nullptr, c_locale());
}
template <> float read_back<float>(const char* text) {
    return strtof_l(text, nullptr, c_locale());
}

// Printed as "%.*g" prints it in the C locale, read back as the stream reads
// it: infinities and NaN do not read back, nor a text beyond the type.
template <class T> T round_trip_of(T value, int p) {
    if (!std::isfinite(value))
        return value;
    char text[64];
    // One byte is kept back because to_chars writes no terminator and the reading below needs one.
    auto printed = std::to_chars(text, text + sizeof text - 1, double(value),
                                 std::chars_format::general, p);
    if (printed.ec != std::errc())
        return value;
    *printed.ptr = '\0';
    const T back = read_back<T>(text);
    return std::isinf(back) ? value : back;
}

} // namespace

namespace number_text {

double round_trip(double value, int p) {
    return round_trip_of(value, p);
}

float round_trip(float value, int p) {
    return round_trip_of(value, p);
}

} // namespace number_text
