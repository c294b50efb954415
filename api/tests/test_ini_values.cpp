#include "api/ini_values.h"
#include "api/qor_ini_file.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// The check as it was: a classic-locale stream reads a double from the text
// with ',' made '.', and nothing but blanks follows.
bool stream_reads_a_number(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value;
    in >> value;
    if (in.fail())
        return false;
    in >> std::ws;
    return in.eof();
}

TEST(Api_IniValues, the_number_check_answers_as_a_stream_read) {
    const std::string table[] = {
        "0,5", "0.5", "-0,5", "+0.5", ",5", "5,", ".", ",", "", " ", " \t\n\v\f\r ", "1 ",
        " 1", "\t-2,5e3\n", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "e5", "-e5", ".e5",
        "5.e3", "1.5.3", "1,5,3", "1e5e5", "1e5.3", "+-1", "-+1", "--1", "+", "-", "1 2",
        "12abc", "abc", "0x10", "inf", "-inf", "nan", "1e308", "1e309", "-1e309", "1e999999",
        "1e-400", "4,9e-324", "1e-99999999", "00012", "000", "-0", "1,", "1.e", std::string("1\0", 2),
        std::string("\0" "1", 2), "1;", "\xA0" "1", "1\xA0", "\xE2\x80\x83" "5", "  +,5e-0  ",
        "12345678901234567890123456789", "0.0000000000000000000000000001e28",
    };
    for (const std::string& text : table)
        EXPECT_EQ(setting_text_is_number(text), stream_reads_a_number(text)) << '"' << text << '"';

    // Random texts of the characters that matter, of many lengths.
    const char alphabet[] = "0123456789+-.,eE \t\nx\0\xA0";
    std::mt19937 random(5);
    for (int round = 0; round < 200000; ++round) {
        std::string text(random() % 12, ' ');
        for (char& c : text)
            c = alphabet[random() % (sizeof alphabet - 1)];
        if (round % 7 == 0)
            text = std::to_string(random() % 1000) + "e" + std::to_string(int(random() % 800) - 400);
        ASSERT_EQ(setting_text_is_number(text), stream_reads_a_number(text)) << '"' << text << '"';
    }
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

// Garbage in a numeric key was read as its start or the default without a
// word, and the results computed from it looked plausible.
TEST(Api_IniValues, regression_numeric_keys_that_hold_no_number_are_kept) {
    temp_folder dir;
    const std::string path = dir / "p.kel";
    write_file(path, "[t]\ncomma=0,5\npoint=0.5\nexp=1,5e-3\nspaced= 7 \nneg=-2\nempty=\n"
                     "typo=9O000xyz\nword=abc\ntwo=1.5 2\n");
    bad_number_keys bad;
    for (const char* key : {"comma", "point", "exp", "spaced", "neg", "empty", "absent"}) {
        ini_get_double(path, "t", key, 1);
        ini_get_int(path, "t", key, 1);
        read_float_key(path, "t", key, 1);
    }
    EXPECT_TRUE(bad.found().empty());
    EXPECT_EQ(ini_get_double(path, "t", "empty", 4), 4); // the default stands
    ini_get_double(path, "t", "typo", 0);
    {
        bad_number_keys inner;
        ini_get_int(path, "t", "word", 0);
        ASSERT_EQ(inner.found().size(), 1u);
        EXPECT_EQ(inner.found()[0].key, "word");
    }
    read_float_key(path, "t", "two", 0);
    ASSERT_EQ(bad.found().size(), 2u);
    EXPECT_EQ(bad_number_text(bad.found()[0]),
              path + ": the key typo of [t] holds \"9O000xyz\", not a number");
    EXPECT_EQ(bad.found()[1].value, "1.5 2");
}

// Reading a project opened its files once per key; inside a scope each file
// is read once, and every answer is what a fresh read gives.
TEST(Api_IniValues, regression_a_read_scope_reads_each_file_once_with_the_same_answers) {
    temp_folder dir;
    const std::string path = dir / "p.ini", missing = dir / "none.ini";
    write_file(path, "[s]\na=2,5\nempty=\n[S]\nb=x\n");
    const auto answers = [&] {
        return std::vector<std::string>{
            ini_get_string(path, "s", "a", "d"),       ini_get_string(path, "s", "absent", "d1"),
            ini_get_string(path, "s", "absent", "d2"), ini_get_string(path, "s", "empty", "d3"),
            ini_get_string(path, "s", "b", "d4"),      ini_get_string(missing, "s", "a", "d5"),
            ini_get_string(path, "q", "a", "d6")};
    };
    const std::vector<std::string> fresh = answers();
    ini_read_scope once;
    EXPECT_EQ(answers(), fresh);
    {
        ini_read_scope nested;
        std::filesystem::remove(path); // answered from memory from now on
        EXPECT_EQ(answers(), fresh);
    }
    EXPECT_EQ(ini_get_string(path, "s", "a", "d"), "2,5");
    // A key set in the scope is read back from the file.
    EXPECT_TRUE(ini_set_string(path, "s", "a", "3"));
    EXPECT_EQ(ini_get_string(path, "s", "a", "d"), "3");
    EXPECT_EQ(ini_get_string(path, "s", "b", "d"), "d");
}

// A read scope answers from an index of the file's keys; on random texts with
// duplicate keys and sections, mixed case, blanks, CR LF, comments and lines
// without '=' it answers each key as a fresh read of the file does.
TEST(Api_IniValues, a_read_scope_answers_random_files_as_a_fresh_read) {
    temp_folder dir;
    const std::string path = dir / "r.ini";
    const std::vector<std::string> names = {"a", "A", "b", "key", "Key", " a", "a b", "x;y", ""};
    const std::vector<std::string> values = {"", "1", "2,5", " v ", "a=b", "v ; note", ";", "[s]"};
    const std::vector<std::string> sections = {"s", "S", "t", " s ", "", "s;x", "a"};
    std::mt19937 random(77);
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[random() % from.size()];
    };
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const int count = int(random() % 24);
        for (int i = 0; i < count; ++i) {
            switch (random() % 8) {
            case 0:
                text += "[" + pick(sections) + "]";
                break;
            case 1:
                text += " [" + pick(sections); // no closing bracket
                break;
            case 2:
                text += "; [" + pick(sections) + "] " + pick(names) + "=1";
                break;
            case 3:
                text += pick(names); // no '='
                break;
            case 4:
                text += "\t";
                break;
            default:
                text += pick(names) + (random() % 2 ? " = " : "=") + pick(values);
                break;
            }
            text += random() % 3 ? "\n" : "\r\n";
        }
        if (random() % 2)
            text += pick(names) + "=tail"; // no end of line
        write_file(path, text);
        std::vector<std::string> fresh, scoped;
        const auto ask = [&](std::vector<std::string>& answers) {
            for (const std::string& section : sections)
                for (const std::string& key : names)
                    answers.push_back(ini_get_string(path, section, key, "d"));
        };
        ask(fresh);
        {
            ini_read_scope once;
            ask(scoped);
        }
        ASSERT_EQ(scoped, fresh) << text;
        ASSERT_EQ(read_file(path), text); // neither form writes
    }
}

// A project was rewritten whole once per key: a kill between two keys left
// it without the later ones. In a batch the file changes once, at commit.
// The scope reads a file's lines without the line reader's strings; what it
// reads must still be what that reader reads: zero bytes cut the rest of a
// 4095-byte piece (and the line end in it), long lines come in pieces, one '\r'
// goes before '\n'. Files that cannot be read answer as before.
TEST(Api_IniValues, a_read_scope_reads_lines_as_the_line_reader_does) {
    temp_folder dir;
    const std::string path = dir / "z.ini";
    const auto z = [](const char* text, std::size_t size) { return std::string(text, size); };
    const std::string long_key(5000, 'k');
    std::vector<std::string> files = {
        z("[s]\na=1\0x\nb=2\n", 15),
        z("[s]\na=1\0\nb=2\nc=3", 16),
        z("[s\0]\nb=2\n[s]\nb=3\n", 17),
        z("\0", 1),
        z("[s]\n\0\na=1\r\n", 11),
        "[s]\r\r\na=1\r\rb=2\r\n",
        "[s]\na=" + std::string(4091, 'v') + "\nb=2\n", // the line end is byte 4096 of its line
        "[s]\na=" + std::string(4090, 'v') + "\r\nb=2\n",
        "[s]\n" + long_key + "=1\n" + std::string(8190, ' ') + "b=2\n",
        z("[s]\n", 4) + std::string(4093, 'x') + z("\0\nb=2\n", 6),
        "",
        "\n\n",
    };
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round) {
        std::string text = "[s]\n";
        for (int i = int(random() % 40); i > 0; --i) {
            const char* parts[] = {"a=1", "b=2", "[s]", "[t]", "\n", "\r", "\r\n", "\0", "=",
                                   "c"};
            std::size_t part = random() % std::size(parts);
            text += part == 7 ? std::string(1, '\0') : std::string(parts[part]);
            if (random() % 9 == 0)
                text += std::string(random() % 5000, 'v');
        }
        files.push_back(text);
    }
    const std::vector<std::string> keys = {"a", "b", "c", long_key};
    const auto ask = [&](const std::string& file) {
        std::vector<std::string> answers;
        for (const char* section : {"s", "t"})
            for (const std::string& key : keys)
                answers.push_back(ini_get_string(file, section, key, "d"));
        return answers;
    };
    for (const std::string& text : files) {
        write_file(path, text);
        const std::vector<std::string> fresh = ask(path);
        ini_read_scope once;
        ASSERT_EQ(ask(path), fresh) << testing::PrintToString(text);
    }
    // A folder, a missing file, no name.
    for (const std::string& file : {dir.path(), dir / "absent.ini", std::string()}) {
        const std::vector<std::string> fresh = ask(file);
        ini_read_scope once;
        EXPECT_EQ(ask(file), fresh) << file;
    }
}

TEST(Api_IniValues, regression_a_write_batch_replaces_each_file_once) {
    temp_folder dir;
    const std::string path = dir / "p.kel", other = dir / "q.ini";
    write_file(path, "[s]\na=1\n; kept\n");
    {
        ini_write_batch batch;
        EXPECT_TRUE(ini_set_string(path, "s", "a", "2"));
        EXPECT_TRUE(ini_set_string(path, "t", "b", "3"));
        EXPECT_TRUE(ini_set_string(other, "s", "c", "4"));
        EXPECT_EQ(ini_get_string(path, "s", "a", "d"), "2"); // the pending value
        EXPECT_EQ(ini_get_string(path, "t", "absent", "d"), "d");
        EXPECT_EQ(read_file(path), "[s]\na=1\n; kept\n");
        {
            ini_write_batch nested;
            EXPECT_TRUE(ini_set_string(path, "s", "a", "5"));
            EXPECT_TRUE(nested.commit()); // the outer batch writes
        }
        EXPECT_EQ(read_file(path), "[s]\na=1\n; kept\n");
        EXPECT_FALSE(std::filesystem::exists(other));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(read_file(path), "[s]\na=5\n; kept\n[t]\nb=3\n");
    EXPECT_EQ(read_file(other), "[s]\nc=4\n");
    {
        ini_write_batch dropped; // left without commit
        EXPECT_TRUE(ini_set_string(path, "s", "a", "6"));
    }
    EXPECT_EQ(read_file(path), "[s]\na=5\n; kept\n[t]\nb=3\n");
    {
        ini_write_batch failing;
        EXPECT_TRUE(ini_set_string(dir / "absent/x.ini", "s", "a", "1"));
        EXPECT_FALSE(failing.commit());
    }
}

} // namespace
