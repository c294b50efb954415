/*
 * Checks the text helpers: looking up a value in an option list, date and time texts, conversion
 * of eight-bit numbers, and case mapping. Fixed results are compared directly; clock texts can
 * only be compared by shape and range.
 */
#include "api/string_utils.h"

#include <gtest/gtest.h>
#include <cctype>

namespace {

struct option_case {
    const char* list;
    const char* key;
    const char* expected;
};

// A key missing from a list with other options gives an empty string, while an empty list or an
// empty value gives the default. A value runs up to the space, so "a" in "a=1,b=2 c=3" is "1,b=2",
// yet a key is also found after a comma.
const option_case option_cases[] = {
    {"a=1 b=2", "b", "2"},
    {"", "b", "default"},
    {"a=1", "b", ""},
    {"b= c=1", "b", "default"},
    {"a=1,b=2 c=3", "a", "1,b=2"},
    {"a=1,b=2", "b", "2"},
    {"ab=1 b=2", "b", "2"},
    {"x=1 b=last", "b", "last"},
};

TEST(Api_StringUtils, option_value) {
    for (const auto& c : option_cases)
        EXPECT_EQ(option_value(c.list, c.key, "default"), c.expected)
            << "\"" << c.list << "\" / " << c.key;
}

// '9' in the pattern stands for a digit, anything else for itself.
bool fits(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size())
        return false;
    // The cast matters because isdigit is undefined for negative char values.
    for (size_t k = 0; k < text.size(); ++k)
        if (pattern[k] == '9' ? !std::isdigit((unsigned char)text[k]) : text[k] != pattern[k])
            return false;
    return true;
}

TEST(Api_StringUtils, date_and_time_texts) {
    std::string now = date_time_string();
    EXPECT_TRUE(fits(now, "99/99/99 99:99:99")) << now;
    // The month comes first, hence the limit 12; the hour starts at index 9, after the eight date
    // characters and a space.
    EXPECT_LE(std::stoi(now.substr(0, 2)), 12);
    EXPECT_LE(std::stoi(now.substr(9, 2)), 23);
    EXPECT_TRUE(fits(date_string(), "99/99/99")) << date_string();
    EXPECT_TRUE(fits(time_string(), "99:99:99")) << time_string();
}

TEST(Api_StringUtils, eight_bit_values_as_text) {
    EXPECT_EQ(byte_to_string(200), std::string("200\0", 4));
    EXPECT_EQ(byte_to_string(0), std::string("0\0", 2));
    EXPECT_EQ(char_to_string(-5), std::string("-5\0", 3));

    // Values out of range wrap modulo 256: 300 - 256 = 44 and 200 - 256 = -56. Text without a
    // number gives the default.
    EXPECT_EQ(char_from_string("300", 0), 44);
    EXPECT_EQ(char_from_string("200", 0), -56);
    EXPECT_EQ(char_from_string("", 3), 3);
    EXPECT_EQ(byte_from_string("x", 7), 7);
    EXPECT_EQ(byte_from_string("", 9), 9);
    EXPECT_EQ(byte_from_string("12abc", 0), 12);
    EXPECT_EQ(byte_from_string(byte_to_string(200), 0), 200); // as stored in the settings
}

TEST(Api_StringUtils, case_mapping) {
    EXPECT_EQ(to_lower("AbC 1E+07 INF"), "abc 1e+07 inf");
    EXPECT_EQ(to_upper("abc-x"), "ABC-X");
    EXPECT_EQ(to_lower(""), "");
}

TEST(Api_StringUtils, ascii_case_leaves_other_bytes) {
    EXPECT_EQ(ascii_lower("Key_Z9@[`\xC4"), "key_z9@[`\xC4");
    EXPECT_TRUE(same_ascii_case("Section A", "sECTION a"));
    EXPECT_TRUE(same_ascii_case("", ""));
    EXPECT_FALSE(same_ascii_case("ab", "abc"));
    // These bytes, like "@" and "`" below, differ by 0x20 just as a letter's two cases do, so a
    // comparison that merely masks that bit would wrongly match them.
    EXPECT_FALSE(same_ascii_case("\xC4", "\xE4")); // not ASCII: no case
    EXPECT_FALSE(same_ascii_case("@", "`"));
}

} // namespace
