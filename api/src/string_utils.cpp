/*
 * Helpers for letter case, option lists, the current date and time, and small integers as text.
 * to_lower and to_upper follow the user's locale, while the ascii_ functions change only A to Z
 * and give the same result everywhere. Numbers are written and read in the classic locale, so no
 * digit grouping gets in.
 */
#include "api/string_utils.h"

#include <ctime>
#include <locale>
#include <sstream>

namespace {

const std::ctype<char>& user_ctype() {
    // Built once and kept for the life of the process, which keeps the returned facet reference
    // valid. std::locale("") throws when the environment names an unknown locale; the classic one
    // then serves.
    static const std::locale loc = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<char>>(loc);
}

char ascii_lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string now_text(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    // strftime returns 0 when the text does not fit, which gives an empty string; the longest
    // format used here needs 17 characters.
    size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

template <class V>
std::string small_int_text(V value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // int() prints the number instead of the character. std::ends adds a NUL that counts in
    // size(): 65 gives a string of size 3.
    out << int(value) << std::ends;
    return out.str();
}

// The decimal number in the text, or false when there is none.
bool read_int(const std::string& text, int& value) {
    if (text.empty())
        return false;
    // Reading stops at the first character that cannot continue the number, so "12abc" gives 12; a
    // number too large for int fails.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail();
}

} // namespace

std::string to_lower(const std::string& text) {
    std::string out = text;
    user_ctype().tolower(out.data(), out.data() + out.size());
    return out;
}

std::string to_upper(const std::string& text) {
    std::string out = text;
    user_ctype().toupper(out.data(), out.data() + out.size());
    return out;
}

void ascii_lower_in_place(std::string& text) {
    for (char& c : text)
        c = ascii_lower_char(c);
}

std::string ascii_lower(std::string text) {
    ascii_lower_in_place(text);
    return text;
}

bool same_ascii_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower_char(a[i]) != ascii_lower_char(b[i]))
            return false;
    return true;
}

std::string option_value(const std::string& list, const std::string& key,
                         const std::string& default_value) {
    if (list.empty())
        return default_value;
    // The key must open the list or follow a blank or comma, so "b" does not match inside "ab=1".
    // In "a=1,b=2 c=3", ",b=" is found at 3, start is 6 and the value "2".
    size_t start;
    if (list.compare(0, key.size() + 1, key + "=") == 0)
        start = key.size() + 1;
    else if (size_t at = list.find(" " + key + "="); at != std::string::npos)
        start = at + key.size() + 2;
    else if (size_t at = list.find("," + key + "="); at != std::string::npos)
        start = at + key.size() + 2;
    else
        return "";
    // A blank ends the value before a ',' does: "a=1,b=2 c=3" gives a "1,b=2".
    size_t end = list.find(' ', start);
    if (end == std::string::npos)
        end = list.find(',', start);
    if (end == std::string::npos)
        end = list.size();
    std::string value = list.substr(start, end - start);
    // An empty value or an empty list gives the default, but a key that is not in a filled list
    // gives "".
    return value.empty() ? default_value : value;
}

std::string date_time_string() { return now_text("%m/%d/%y %H:%M:%S"); }
std::string date_string() { return now_text("%m/%d/%y"); }
std::string time_string() { return now_text("%H:%M:%S"); }

std::string char_to_string(signed char value) { return small_int_text(value); }
std::string byte_to_string(unsigned char value) { return small_int_text(value); }

signed char char_from_string(const std::string& text, signed char default_value) {
    int value;
    // Only the low eight bits are kept: 200 becomes -56 here, and 300 becomes 44.
    return read_int(text, value) ? static_cast<signed char>(value & 0xff) : default_value;
}

unsigned char byte_from_string(const std::string& text, unsigned char default_value) {
    int value;
    return read_int(text, value) ? static_cast<unsigned char>(value & 0xff) : default_value;
}
