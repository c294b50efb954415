/*
 * Checks how flags are read from and floats written to the [Parameters] section of a project file,
 * including what happens when a key or a file is missing.
 */
#include "kel/ini_keys.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

TEST(Kel_IniKeys, flags_read_with_their_default_for_anything_else) {
    temp_folder dir;
    std::string path = dir / "p.kel";
    write_file(path, "[Parameters]\none=1\nzero=0\nnokey=no key\nnokey2=no keys here\n"
                     "word=yes\nempty=\ncomma=1,0\n");
    // Each key is read with both defaults. Equal results mean the file decided, as for zero;
    // different results mean the default came back, as for "yes" or an empty value. The value
    // "1,0" still counts as true.
    struct Case {
        const char* key;
        bool if_false;
        bool if_true;
    } cases[] = {
        {"one", true, true},     {"zero", false, false}, {"absent", false, true},
        {"nokey", false, true},  {"nokey2", false, true}, {"word", false, true},
        {"empty", false, true},  {"comma", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini_get_bool(path, "Parameters", c.key, false), c.if_false) << c.key;
        EXPECT_EQ(ini_get_bool(path, "Parameters", c.key, true), c.if_true) << c.key;
    }
    // Reading must not create the file it failed to find.
    EXPECT_TRUE(ini_get_bool(dir / "missing.kel", "Parameters", "one", true));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.kel"));
    EXPECT_TRUE(setting_text_to_bool("1", false));
    EXPECT_FALSE(setting_text_to_bool("", false));
}

TEST(Kel_IniKeys, floats_written_with_a_decimal_comma_and_six_digits) {
    temp_folder dir;
    std::string path = dir / "p.kel";
    EXPECT_TRUE(ini_set_float(path, "Parameters", "half", 0.5f));
    // One third is cut to six digits, 0,333333, while 100000 keeps its plain form without an
    // exponent.
    EXPECT_TRUE(ini_set_float(path, "Parameters", "third", 1.0f / 3.0f));
    EXPECT_TRUE(ini_set_float(path, "Parameters", "whole", 100000.0f));
    EXPECT_EQ(read_file(path), "[Parameters]\nhalf=0,5\nthird=0,333333\nwhole=100000\n");
    // A failed write is reported by the return value here, not by an exception.
    EXPECT_FALSE(ini_set_float(dir / "no/such/folder.kel", "Parameters", "half", 0.5f));
}

} // namespace
