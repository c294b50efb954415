/*
 * Checks the text loaders and the keyword scanner that work on blank-separated keywords. The
 * loader tests write bytes to a scratch file and compare the resulting text, once against fixed
 * cases and once against a slow model of the same rules. The scanner tests then search such texts
 * with two keyword tables and check the positions, the count and the outputs left after a failure.
 * Quoted words and plain replacement are tested on literal strings.
 */
#include "api_convert/key_word.h"

#include "varnok_test/temp_folder.h"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using varnok_test::temp_folder;

// Entry 0 holds the number of keywords as text, and the keywords follow from index 1. Each carries
// its own blanks, so a search matches whole words only.
const std::string slp[] = {" 7 ",      " solid ",   " loop ",     " normal ",
                           " vertex ", " endloop ", " endfacet ", " endsolid "};
const std::string medusa[] = {" 6 ",      " MODEL ",  " OBJECT ", " TILE ",
                              " ENDPOL ", " ENDOBJ ", " ENDMOD "};

// The text a file gives, or "!" when it does not load.
std::string scan_text(const temp_folder &dir, const std::string &bytes,
                      const std::string &first = "solid") {
    varnok_test::write_file(dir / "f", bytes);
    // The old content shows that a successful load replaces the text and does not append to it.
    std::string text = "stale";
    return load_scan_text(dir / "f", first, text) ? text : "!";
}

TEST(KeyWord_LoadScanText, blanks_padding_and_first_word) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *first;
        const char *text;
    };
    // Without a NUL the text is two blanks longer than the file: two go in front, and each CR LF
    // read as one character is made up for by a blank at the end. "solid a\r\nb\r\n" has 12 bytes
    // and gives 14 characters, the last three of them blanks. A NUL cuts the text off without that
    // padding.
    const Case cases[] = {
        {"line ends and tabs", "solid a\tb\nc\rd", "solid", "  solid a b c d"},
        {"CR LF is one line end, padded", "solid a\r\nb\r\n", "solid", "  solid a b   "},
        {"byte 0xFF",
         "solid \xff"
         "x",
         "solid", "  solid  x"},
        {"NUL ends the text", std::string("solid a\0 b\r\n", 12), "solid", "  solid a"},
        {"white space before the first word", "\n\t solid", "solid", "     solid"},
        {"first word in another case", "SOLID x", "solid", "!"},
        {"first word longer", "solids x", "solid", "!"},
        {"empty file", "", "solid", "!"},
        {"blanks only", " \n ", "solid", "!"},
        {"Medusa", "MODEL m\nOBJECT", "MODEL", "  MODEL m OBJECT"},
        {"Medusa in lower case", "model m", "MODEL", "!"},
    };
    temp_folder dir;
    for (const Case &c : cases)
        EXPECT_EQ(scan_text(dir, c.bytes, c.first), c.text) << c.name;
    std::string text;
    // A missing file and a folder are both refused.
    EXPECT_FALSE(load_scan_text(dir / "missing", "solid", text));
    EXPECT_FALSE(load_scan_text(dir.path(), "solid", text));
}

// The loader in one pass equals reading the file as text character by
// character, as the readers' loader is described.
TEST(KeyWord_LoadScanText, equals_a_read_character_by_character) {
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    const char alphabet[] = {'s', 'o', 'l', 'i', 'd', ' ', '\r', '\n', '\t', '\xff', '\0', 'x'};
    temp_folder dir;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = "solid ";
        const int n = int(random() % 40);
        for (int k = 0; k < n; ++k)
            bytes += alphabet[random() % sizeof alphabet];
        // Text mode: CR LF read as LF; then blanked; past the end blanks.
        std::string chars;
        // Drops the CR of each CR LF pair and keeps a lone CR, which the next loop turns into a
        // blank.
        for (std::size_t k = 0; k < bytes.size(); ++k)
            if (!(bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n'))
                chars += bytes[k];
        std::string plain = "  ";
        // Runs over the byte count, not the shorter chars, so blanks stand in for the dropped CRs.
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            char c = k < chars.size() ? chars[k] : ' ';
            if (c == '\0')
                break;
            if (c == '\t' || c == '\n' || c == '\r' || c == '\xff')
                c = ' ';
            plain += c;
        }
        EXPECT_EQ(scan_text(dir, bytes), plain);
    }
}

TEST(KeyWord_FindKeyword, keywords_between_blanks) {
    struct Case {
        const char *name;
        std::string file; // loaded as the readers load it
        int k;
        bool found;
    };
    // A keyword at the very start is found thanks to the two blanks the loader puts in front. One
    // at the very end needs a line end after it, which becomes its closing blank. Valid k run from
    // 1 to the table's count, here 7.
    const Case cases[] = {
        {"at the very start", "solid x\n", 1, true},
        {"after a tab", "solid x\tloop \n", 2, true},
        {"after a line end", "solid x\nloop\n", 2, true},
        {"not inside endloop", "solid x endloop\n", 2, false},
        {"at the end without a line end", "solid x endloop", 5, false},
        {"at the end with a line end", "solid x endloop\n", 5, true},
        {"k = 0", "solid x\n", 0, false},
        {"k above the count", "solid endsolid x\n", 8, false},
    };
    temp_folder dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = scan_text(dir, c.file);
        key_word scanner;
        std::size_t position = 42;
        EXPECT_EQ(scanner.find_keyword(text, slp, c.k, position), c.found);
        EXPECT_EQ(scanner.count, 7);
        if (c.found) {
            EXPECT_EQ(text[position], ' ');
        }
    }
    key_word scanner;
    std::size_t next = 0;
    EXPECT_FALSE(scanner.find_keyword("  endsolid x ", slp, 1, next));
    // A failed search sets the position to npos.
    EXPECT_EQ(next, std::string::npos);
    EXPECT_FALSE(scanner.find_keyword("  Solid SOLID x ", slp, 1, next));
    // The position is the keyword's last blank, which can begin the next one.
    const std::string text = "  solid a\n  endloop endfacet  ";
    std::size_t at;
    ASSERT_TRUE(scanner.find_keyword(text, slp, 5, at));
    // The keyword with its blanks is 9 characters long, so its last blank lies 8 after the match.
    // Here the match is at 11 and the position is 19.
    EXPECT_EQ(at, text.find(" endloop ") + 8);
    // Searching on from that shared blank finds " endfacet " at once, ending at 9, and 19 + 9 = 28
    // is the blank after it in the full text.
    ASSERT_TRUE(scanner.find_keyword(text.substr(at), slp, 6, next));
    EXPECT_EQ(at + next, text.find("endfacet") + 8);
    // The search ends at the first NUL, in both overloads.
    const std::string with_nul("  a\0 solid x", 12);
    EXPECT_FALSE(scanner.find_keyword(with_nul, slp, 1, next));
    EXPECT_FALSE(scanner.find_keyword(with_nul.c_str(), slp, 1, next));
    // Starting 4 characters in skips the NUL, and the keyword's closing blank is then at 6.
    EXPECT_TRUE(scanner.find_keyword(with_nul.c_str() + 4, slp, 1, next));
    EXPECT_EQ(next, 6u);
    EXPECT_TRUE(scanner.find_keyword("x OBJECT  TILE ", medusa, 3, next));
    EXPECT_EQ(scanner.count, 6);
}

TEST(KeyWord_Table, counts_entries_and_text_after) {
    key_word scanner;
    EXPECT_EQ(scanner.count, 0);
    std::string keyword = "old";
    EXPECT_TRUE(scanner.get_keyword(medusa, 6, keyword));
    EXPECT_EQ(keyword, " ENDMOD ");
    EXPECT_FALSE(scanner.get_keyword(medusa, 7, keyword));
    EXPECT_FALSE(scanner.get_keyword(medusa, 0, keyword));
    // Both refused indices, one above the count and 0, leave the earlier keyword in place.
    EXPECT_EQ(keyword, " ENDMOD ");
    // The count text: blanks skipped, digits up to the first other character.
    const std::string odd[] = {"x  2x", " a ", " b "};
    EXPECT_TRUE(scanner.get_keyword(odd, 2, keyword));
    EXPECT_EQ(scanner.count, 2);
    const std::string none[] = {" ", " a "};
    EXPECT_FALSE(scanner.get_keyword(none, 1, keyword));
    EXPECT_EQ(scanner.count, 0);
    // A count beyond the table's entries does not reach past it.
    const std::string short_table[] = {" 9 ", " a "};
    // The table claims 9 keywords but has one, so index 2 would lie outside the array although it
    // is below the count.
    EXPECT_FALSE(scanner.get_keyword(short_table, 2, keyword));

    std::string after = "stale";
    // The text after a keyword begins with the keyword's own closing blank, so it can be searched
    // again. When the keyword is absent the output is emptied.
    EXPECT_TRUE(scanner.text_after("  MODEL m OBJECT a TILE 3 ", medusa, 2, after));
    EXPECT_EQ(after, " a TILE 3 ");
    EXPECT_FALSE(scanner.text_after("  MODEL m ", medusa, 2, after));
    EXPECT_EQ(after, "");
}

TEST(KeyWord_ReplaceAll, every_occurrence_once) {
    struct Case {
        const char *text, *from, *to, *result;
    };
    // Inserted text is not searched again, so "aaa" with a to aa ends at six letters instead of
    // growing without end. An empty search text changes nothing.
    const Case cases[] = {
        {"a,b,,c", ",", " ", "a b  c"}, {"aaa", "a", "aa", "aaaaaa"}, {"abab", "ab", "", ""},
        {"xyz", "q", "w", "xyz"},       {"", "a", "b", ""},           {"abc", "", "x", "abc"},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        replace_all(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << c.text << " " << c.from;
    }
}

TEST(KeyWord_QuotedWords, count_read_and_names) {
    key_word scanner;
    int n = -1;
    // Counts the quoted words in front of the first plain word. A text with no plain word at all
    // fails, whether it has quoted words or only blanks.
    EXPECT_TRUE(scanner.count_quoted_words("\"a\" \"b\" c", n));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(scanner.count_quoted_words("  c \"a\"", n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(scanner.count_quoted_words("\"a\" \"b\"", n));
    EXPECT_FALSE(scanner.count_quoted_words("  ", n));

    struct Case {
        const char *text;
        bool ok;
        const char *word;
    };
    // The word ends at the closing quote or at a blank, and ending at a blank is a failure that
    // still gives the part read. The prefix is written in each case, even when no word follows.
    const Case cases[] = {
        {" \"Cp\" rest", true, "p:Cp"}, {"\"a\"b\"", true, "p:a"}, {"\"\"", true, "p:"},
        {"plain", false, "p:"},         {"", false, "p:"},         {"\"open x", false, "p:open"},
        {"\"a b\"", false, "p:a"},
    };
    for (const Case &c : cases) {
        std::string word;
        EXPECT_EQ(scanner.read_quoted_word(c.text, word, "p:"), c.ok) << c.text;
        EXPECT_EQ(word, c.word) << c.text;
    }

    std::array<std::string, 3> names = {"x", "y", "z"};
    EXPECT_TRUE(scanner.read_quoted_names("\"a\" \"\" \"c\" \"d\"", names, 3, ""));
    // An empty quoted name keeps the entry's old value, here y, and the fourth word is ignored
    // because three were asked for.
    EXPECT_EQ(names, (std::array<std::string, 3>{"a", "y", "c"}));
    names = {"x", "y", "z"};
    EXPECT_FALSE(scanner.read_quoted_names("\"a\" b \"c\"", names, 3, "_"));
    // Reading stops at the unquoted b; the names stored before it stay.
    EXPECT_EQ(names, (std::array<std::string, 3>{"_a", "y", "z"}));
    // Refused are fewer words than asked for, a count of 0 and a count above the array's size.
    EXPECT_FALSE(scanner.read_quoted_names("\"a\"", names, 2, ""));
    EXPECT_FALSE(scanner.read_quoted_names("\"a\"", names, 0, ""));
    EXPECT_FALSE(scanner.read_quoted_names("\"a\" \"b\" \"c\" \"d\"", names, 4, ""));
}

TEST(KeyWord_LoadText, the_file_as_text_without_blanking) {
    temp_folder dir;
    varnok_test::write_file(dir / "f", "a\tb\r\nc\n");
    key_word scanner;
    std::string text;
    ASSERT_TRUE(scanner.load_text(dir / "f", text));
    // Tabs and line ends survive here, but the two blanks in front and the one making up for the
    // CR are added as well.
    EXPECT_EQ(text, "  a\tb\nc\n ");
    EXPECT_FALSE(scanner.load_text(dir / "none", text));
}

} // namespace
