/*
 * Checks that typed settings survive a write and a read, and what the readers return for missing
 * or malformed text. The fixture points VARNOK_HOME at a temporary folder, so each test starts
 * without stored values. Its two helpers go past the typed functions to the raw text, which lets a
 * test check the stored form separately from the value read back.
 */
#include "api/settings.h"
#include "api/string_utils.h"
#include "daxo/settings.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <locale>

namespace {

// Settings in a folder of their own.
class Api_Settings : public testing::Test {
protected:
    // Must stay before env: members are built in order, and env takes its path from this folder.
    // Destruction runs the other way, so the variable is dealt with before the folder goes.
    varnok_test::temp_folder home;
    varnok_test::env_guard env{"VARNOK_HOME", home.path().c_str()};

    // The text "absent" marks a key that was never written, so it differs from one stored as
    // empty.
    std::string stored(const std::string& key) { return qor::reg_get_string("Test", key, "absent"); }
    void store(const std::string& key, const std::string& text) {
        qor::reg_set_string("Test", key, text);
    }
};

TEST_F(Api_Settings, numbers_are_stored_with_a_decimal_comma_and_read_back) {
    EXPECT_TRUE(write_float_setting("Test", "f", 0.5f));
    EXPECT_EQ(stored("f"), "0,5");
    EXPECT_EQ(read_float_setting("Test", "f", 0.0f), 0.5f);

    // Without a decimal point there is nothing to turn into a comma: the exponent form is stored
    // as it is.
    EXPECT_TRUE(write_double_setting("Test", "d", 1e-07));
    EXPECT_EQ(stored("d"), "1e-07");
    EXPECT_EQ(read_double_setting("Test", "d", 0.0), 1e-07);

    EXPECT_TRUE(write_double_setting("Test", "pi", 3.14159265358979));
    EXPECT_EQ(stored("pi"), "3,14159265358979");
    EXPECT_EQ(read_double_setting("Test", "pi", 0.0), 3.14159265358979);

    EXPECT_TRUE(write_int_setting("Test", "i", -12));
    EXPECT_EQ(read_int_setting("Test", "i", 0), -12);
    EXPECT_TRUE(write_bool_setting("Test", "b", true));
    EXPECT_EQ(stored("b"), "1");
    EXPECT_TRUE(read_bool_setting("Test", "b", false));

    EXPECT_TRUE(write_string_setting("Test", "s", "C:\\x y,z"));
    EXPECT_EQ(read_string_setting("Test", "s", ""), "C:\\x y,z");

    // Font bytes are kept with the NUL that byte_to_string leaves after the digits.
    write_string_setting("Test", "font", byte_to_string(200));
    // The length 4 is given because a plain literal would end at the NUL and compare only three
    // characters.
    EXPECT_EQ(read_string_setting("Test", "font", ""), std::string("200\0", 4));
    EXPECT_EQ(byte_from_string(read_string_setting("Test", "font", ""), 0), 200);
}

// Stored texts and what each reader makes of them, defaults 3, 1.2345678f, false.
struct read_case {
    const char* text; // null: nothing stored
    int as_int;
    float as_float;
    bool as_bool;
};

const float odd_default = 1.2345678f; // would change if reduced to 6 digits

// A missing value and the texts starting with "no key" return the default untouched. Other text
// without a number returns the float default cut to six digits, 1.2345678 becoming 1.23457; stored
// numbers are cut likewise. As a bool, "1" and "1,23456789" are true, while "2" is false.
const read_case read_cases[] = {
    {nullptr, 3, odd_default, false},
    {"no key", 3, odd_default, false},
    {"no key at all", 3, odd_default, false},
    {"12,7", 12, 12.7f, false},
    {"1", 1, 1.0f, true},
    {"0", 0, 0.0f, false},
    {"true", 3, 1.23457f, false},
    {"2", 2, 2.0f, false},
    {"abc", 3, 1.23457f, false},
    {"", 3, 1.23457f, false},
    {"1,23456789", 1, 1.23457f, true},
};

TEST_F(Api_Settings, readers_fall_back_to_the_default) {
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.text ? c.text : "(nothing stored)");
        std::string key = "k";
        // All rows share the key "k", so a row with nothing stored needs another key, or it could
        // read the text of an earlier row.
        if (c.text)
            store(key, c.text);
        else
            key = "never written";
        EXPECT_EQ(read_int_setting("Test", key, 3), c.as_int);
        EXPECT_EQ(read_float_setting("Test", key, odd_default), c.as_float);
        EXPECT_EQ(read_bool_setting("Test", key, false), c.as_bool);
    }
    EXPECT_EQ(read_double_setting("Test", "never written", 0.1234567890123456789),
              0.1234567890123456789);
    EXPECT_EQ(read_string_setting("Test", "never written", "no key"), "no key");
}

TEST_F(Api_Settings, stored_texts_do_not_follow_the_global_locale) {
    struct comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale object owns the new facet and deletes it. Both writing and reading happen under
    // the comma locale; the old one is restored before the expectations, so a failing check cannot
    // leave it changed for other tests.
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new comma));
    write_float_setting("Test", "f", 0.25f);
    write_double_setting("Test", "d", 1234.5);
    float f = read_float_setting("Test", "f", 0.0f);
    double d = read_double_setting("Test", "d", 0.0);
    std::locale::global(saved);
    EXPECT_EQ(stored("f"), "0,25");
    EXPECT_EQ(stored("d"), "1234,5");
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(d, 1234.5);
}

} // namespace
