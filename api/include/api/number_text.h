#pragma once

#include "api/string_utils.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

// Numbers to text and back. Streams always use the classic locale, so a decimal
// comma in the user's locale never reaches stored texts. Precision 0 means the
// type's default: 6 significant digits for float, 16 for double; it has no
// effect on integers and bool.

namespace number_text {

template <class T>
constexpr int default_precision() {
    if constexpr (std::is_same_v<T, float>)
        return 6;
    else if constexpr (std::is_same_v<T, double>)
        return 16;
    else
        return 0;
}

template <class T>
constexpr bool is_real = std::is_same_v<T, float> || std::is_same_v<T, double>;

// The stream reads of from_string and to_precision without a stream, which
// cost more than the rest of many reads: the same characters are taken and
// converted the same way in the C locale. False where the stream read fails.
bool read(const std::string& text, int& value);
bool read(const std::string& text, bool& value);
bool read(const std::string& text, double& value);
bool read(const std::string& text, float& value);
// The characters a classic-locale stream takes for a floating-point number
// from text[i] on, i past them: a sign, digits with one decimal point, an
// exponent after a digit with its sign. comma_point takes ',' for the point.
std::string real_characters(const std::string& text, std::size_t& i, bool comma_point);
// to_precision for p from 1 to 40.
double round_trip(double value, int p);
float round_trip(float value, int p);

template <class T>
constexpr bool reads_without_stream = std::is_same_v<T, int> || std::is_same_v<T, bool> ||
                                      is_real<T>;

} // namespace number_text

// The nearest value of p significant digits (p at most 40) for float and double;
// any other value unchanged. A value that cannot be read back (infinity, NaN)
// stays as it is.
template <class T>
T to_precision(T value, int p) {
    if constexpr (!number_text::is_real<T>) {
        (void)p;
        return value;
    } else {
        if (p >= 1)
            return number_text::round_trip(value, std::min(p, 40));
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(std::min(p, 40));
        out << value << std::ends;
        std::istringstream in(out.str());
        in.imbue(std::locale::classic());
        T back;
        in >> back;
        return in.fail() ? value : back;
    }
}

// Text of the value in general notation with p significant digits, lower-cased;
// bool as the digit 0 or 1.
template <class T>
std::string to_string(T value, int p = 0) {
    if (p == 0)
        p = number_text::default_precision<T>();
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if constexpr (number_text::is_real<T>)
        out.precision(p);
    out << value;
    return to_lower(out.str());
}

// The value at the start of the text (reading stops at the first character that
// cannot continue it), or the default when the text is empty or holds none;
// either way brought to p significant digits.
template <class T>
T from_string(const std::string& text, T default_value, int p = 0) {
    if (p == 0)
        p = number_text::default_precision<T>();
    if (text.empty())
        return to_precision(default_value, p);
    if constexpr (number_text::reads_without_stream<T>) {
        T value;
        return to_precision(number_text::read(text, value) ? value : default_value, p);
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value;
    in >> value;
    if (in.fail())
        return to_precision(default_value, p);
    return to_precision(value, p);
}
