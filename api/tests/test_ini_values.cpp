#include "api/ini_values.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

TEST(Api_IniValues, setting_texts) {
    EXPECT_EQ(double_to_setting_text(0.02), "0,02");
    EXPECT_EQ(double_to_setting_text(255.5), "255,5");
    EXPECT_EQ(double_to_setting_text(1.9e-05), "1,9e-05");
    EXPECT_EQ(int_to_setting_text(-12), "-12");
    EXPECT_EQ(bool_to_setting_text(true), "1");
    EXPECT_EQ(setting_text_to_int("12,7", 0), 12);
    EXPECT_EQ(setting_text_to_double("2,5", 0), 2.5);
    EXPECT_EQ(setting_text_to_double("", 4), 4);
    EXPECT_EQ(setting_text_to_double("abc", 4), 4);
}

TEST(Api_IniValues, typed_keys_read_either_decimal_sign_and_keep_defaults) {
    temp_folder dir;
    std::string path = dir / "p.ini";
    write_file(path, "[s]\ncomma=2,5\npoint=2.5\nstored=no key at all\nword=abc\nlong=1.23456789\n");
    struct read_case {
        const char* key;
        double as_double;
        float as_float;
        int as_int;
    } cases[] = {
        {"comma", 2.5, 2.5f, 2},
        {"point", 2.5, 2.5f, 2},
        {"stored", -1, -1.0f, -1},
        {"word", -1, -1.0f, -1},
        {"absent", -1, -1.0f, -1},
        {"long", 1.23456789, 1.23457f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_DOUBLE_EQ(ini_get_double(path, "s", c.key, -1), c.as_double);
        EXPECT_FLOAT_EQ(read_float_key(path, "s", c.key, -1.0f), c.as_float);
        EXPECT_EQ(ini_get_int(path, "s", c.key, -1), c.as_int);
    }
    // An absent key gives the default exactly as passed.
    EXPECT_EQ(read_float_key(path, "s", "absent", 0.1234567f), 0.1234567f);
    EXPECT_EQ(read_float_key(dir / "missing.ini", "s", "k", 3.5f), 3.5f);
}

TEST(Api_IniValues, writes_use_the_comma_and_digit_flags) {
    temp_folder dir;
    std::string path = dir / "w.ini";
    EXPECT_TRUE(ini_set_double(path, "s", "d", 0.02));
    EXPECT_TRUE(ini_set_int(path, "s", "i", 512));
    EXPECT_TRUE(write_bool_key(path, "s", "t", true));
    EXPECT_TRUE(write_bool_key(path, "s", "f", false));
    EXPECT_EQ(read_file(path), "[s]\nd=0,02\ni=512\nt=1\nf=0\n");
}

} // namespace
