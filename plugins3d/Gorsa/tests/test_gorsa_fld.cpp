/*
 * Checks write_fld and read_fld through exact text, a round trip, hand-made faulty files and a
 * comparison of number conversion. The writer and the reader both reverse the rows, so a round
 * trip alone would not show a reversal missing from both; the literal files test each side by
 * itself. Faults are compared by error line, message shown and what remains in the master.
 */
#include "gorsa_fixture.h"
#include "master_outline.h"
#include "varnok_test/expect_error.h"

#include "api/number_text.h"
#include <gtest/gtest.h>
#include <random>
#include <regex>

namespace {

using namespace gorsa_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// The three flow values are exact in binary, so the round trip can compare them with plain
// equality.
void write(const std::string &path, master_t &m, int precision = 6, bool scientific = false) {
    qor::ambient_flow<double> flow;
    flow.Mach = 0.75;
    flow.Alpha = 2.5;
    flow.Beta = -1;
    qor::mesh_features<double> features;
    write_fld(path, m, flow, features, precision, scientific);
}

void read(const std::string &path, master_t &m, qor::ambient_flow<double> &flow) {
    qor::mesh_features<double> features;
    read_fld(path, m, flow, features);
}

void read(const std::string &path, master_t &m) {
    qor::ambient_flow<double> flow;
    read(path, m, flow);
}

TEST(Gorsa_WriteFld, the_file_lists_structured_blocks_rows_mirrored) {
    temp_folder dir;
    master_t m = mixed_master();
    write(dir / "g.fld", m, 1);
    std::string text = varnok_test::read_file(dir / "g.fld");
    // The date changes from day to day, so its form is checked and the line removed before the
    // rest is compared.
    const std::regex date("^ \\d\\d/\\d\\d/\\d\\d\n");
    ASSERT_TRUE(std::regex_search(text, date)) << text.substr(0, 20);
    text = std::regex_replace(text, date, "");
    // The title counts two structured blocks and three fields. The triangle block and the normals
    // "$_N" are left out, and "wind on" is joined into one word.
    EXPECT_EQ(text.substr(0, text.find("\n", text.find("JOIN")) + 1),
              " 2 3  Cp  p0  wind_on\n 3 4    JOIN  JOIN  JOIN  JOIN\n");
    // Row 0 from i = 3 down to 0, with Cp, p0 and "wind on".
    EXPECT_NE(text.find("JOIN\n3.0   0.0   0.5 1.5 103.0 103.0\n2.0   0.0   0.5 1.0 102.0 102.0\n"),
              std::string::npos);
    // "p0" has no data on the second structured block.
    EXPECT_NE(
        text.find(" 2 2    JOIN  JOIN  JOIN  JOIN\n5.2   5.0   5.0 -1.5 -10000000000.0 121.0\n"),
        std::string::npos);
    // The last line break stands before the flow line, so this also shows that the file ends
    // without one. One decimal turns 0.75 into 0.8.
    EXPECT_EQ(text.substr(text.rfind('\n')), "\n 0.8 2.5 -1.0");
}

TEST(Gorsa_WriteFld, round_trip_restores_nodes_values_and_flow) {
    temp_folder dir;
    master_t m = mixed_master();
    write(dir / "g.fld", m, 17, true);
    master_t back;
    qor::ambient_flow<double> flow;
    read(dir / "g.fld", back, flow);
    // Nodes return in their original order although the file holds each row reversed. On the
    // second block p0 had no data and comes back as real values of -1e10, and "wind on" keeps its
    // file name wind_on.
    EXPECT_EQ(outline(back),
              "S 4x3: 0,0,0.5 1,0,0.5 2,0,0.5 3,0,0.5 0,1,0.5 1,1,0.5 2,1,0.5 3,1,0.5 0,2,0.5 "
              "1,2,0.5 2,2,0.5 3,2,0.5\n"
              "S 2x2: 5,5,5 5.25,5,5 5,5.5,5 5.25,5.5,5\n"
              "Cp: 0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5 -2,-1.5,-1,-0.5\n"
              "p0: 100,101,102,103,104,105,106,107,108,109,110,111 "
              "-1e+10,-1e+10,-1e+10,-1e+10\n"
              "wind_on: 100,101,102,103,104,105,106,107,108,109,110,111 120,121,122,123\n");
    EXPECT_EQ(flow.Mach, 0.75);
    EXPECT_EQ(flow.Alpha, 2.5);
    EXPECT_EQ(flow.Beta, -1);
}

TEST(Gorsa_WriteFld, refusals_leave_no_file_and_keep_the_old_one) {
    temp_folder dir;
    master_t none;
    elements<3>(none, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    // The old file is there first, to show that the refusal for having no structured block leaves
    // it untouched.
    varnok_test::write_file(dir / "old.fld", "old");
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "old.fld", none); }, "IO_gorsa", 216,
                                       "File error!"));
    EXPECT_EQ(varnok_test::read_file(dir / "old.fld"), "old");
    master_t m = mixed_master();
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "no/g.fld", m); }, "IO_gorsa", 218,
                                       "File error!"));
}

TEST(Gorsa_ReadFld, names_values_and_faults) {
    // One block with nj = 1 and ni = 2 and two functions, so each node line needs five words and
    // the two nodes change places after reading.
    const std::string head = " 01/02/03\n 1 2  $_x  q\n 1 2 J J J J\n";
    struct row {
        const char *name;
        std::string text;
        int line; // 0: no throw
        const char *shown;
        const char *outline;
    };
    // In the first row the file's second node becomes node 0, which gives 25,1 for the first
    // field. Its name "$_x" is stored as _$_x, and "abc" becomes -1e10. The two size rows fail
    // differently: 100001 is over the side limit, while 100000 x 100000 is within it but needs
    // 3e10 numbers.
    const std::vector<row> rows = {
        {"internal name and non-number", head + "0 0 0 1 abc\n1 0 0 2.5e1 3\n 0.5 1 2", 0, "",
         "S 2x1: 1,0,0 0,0,0\n_$_x: 25,1\nq: 3,-1e+10\n"},
        {"missing value at the end", head + "0 0 0 1 2\n1 0 0 3\n", 133,
         "\n\nILLEGAL FUNCTION !\nblock=0 node=1", ""},
        {"bad coordinate", head + "0 0 0 1 2\n1 x 0 3 4\n", 121,
         "\n\nILLEGAL DATA !\nblock=0 node=1", ""},
        {"missing final line", head + "0 0 0 1 2\n1 0 0 3 4\n", 146,
         "\n\n    ILLEGAL FINAL STRING !", "S 2x1: 1,0,0 0,0,0\n_$_x: 3,1\nq: 4,2\n"},
        {"1001 blocks", " d\n 1001 0\n", 75, "\n\nILLEGAL TITLE !", ""},
        {"negative function count", " d\n 1 -1\n", 75, "\n\nILLEGAL TITLE !", ""},
        {"empty", "", 75, "\n\nILLEGAL TITLE !", ""},
        {"a name missing", " d 1 2 a", 85, "\n\nILLEGAL FUNCTION NAME !", "a:\n"},
        {"100001 x 1", " d\n 1 0\n 100001 1 J J J J\n", 105, "\n\nILLEGAL SIZE !\nblock=0", ""},
        {"hostile size", " d\n 1 0\n 100000 100000 J J J J\n1 2 3\n", 105,
         "\n\nILLEGAL SIZE !\nblock=0", ""},
    };
    temp_folder dir;
    const std::string path = dir / "f.fld";
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        varnok_test::write_file(path, r.text);
        master_t m;
        shown_messages shown;
        expect_read(r.line, [&] { read(path, m); });
        EXPECT_EQ(shown.after_path(path), r.shown);
        // After a fault inside a block the fields named in the title are still in the master, so
        // the outline is not empty and the row's own outline is not used; only the block count is
        // checked.
        if (r.line != 121 && r.line != 133)
            EXPECT_EQ(outline(m), r.outline);
        else
            EXPECT_EQ(m.blocks_number(), 0);
    }
    expect_read(66, [&] {
        master_t m;
        read(dir / "none.fld", m);
    });
}

// The second read finds q by its name, so there is one field with a value on each of two blocks,
// not two fields.
TEST(Gorsa_ReadFld, a_second_file_adds_blocks_and_fills_the_same_fields) {
    temp_folder dir;
    varnok_test::write_file(dir / "f.fld", " d\n 1 1  q\n 1 1 J J J J\n1 2 3 4\n 0 0 0");
    master_t m;
    read(dir / "f.fld", m);
    read(dir / "f.fld", m);
    EXPECT_EQ(outline(m), "S 1x1: 1,2,3\nS 1x1: 1,2,3\nq: 4 4\n");
}

// Value words take the field's text conversion: the number at the word's
// start at 16 significant digits, -1e10 for none.
TEST(Gorsa_ReadFld, values_are_the_text_conversion_of_their_words) {
    std::mt19937_64 random(9);
    // Words without a leading number, numbers beyond the range of double or close to zero, letters
    // after a number, and more digits than the 16 that are kept.
    std::vector<std::string> words = {"1e",       "x1",     "-",  "1.5e400",
                                      "4.9e-324", "1e-310", "+3", ".5",
                                      "7abc",     "0x10",   "-0", "123456789012345678"};
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-300, 300);
    char buf[64];
    for (int k = 0; k < 2000; ++k) {
        // The precision runs from 1 to 19 digits, on both sides of those 16. Magnitudes stay below
        // 1e301, so none of these overflows.
        std::snprintf(buf, sizeof buf, "%.*g", 1 + k % 19,
                      mantissa(random) * std::pow(10.0, exponent(random)));
        words.push_back(buf);
    }
    // The words form one column, with nj their number and ni = 1. Rows of one node are not changed
    // by mirroring, so v[k] belongs to words[k].
    std::string text = " d\n 1 1  v\n " + std::to_string(words.size()) + " 1 J J J J\n";
    for (const std::string &w : words)
        text += "0 0 0 " + w + "\n";
    // These are the three flow numbers; without them the read would throw after the block.
    text += "0 0 0";
    temp_folder dir;
    varnok_test::write_file(dir / "f.fld", text);
    master_t m;
    read(dir / "f.fld", m);
    const double *v = static_cast<scalar_field *>(m.fields[0])->blocks[0].data;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const double expected = from_string<double>(words[k], -1e10);
        // NaN is unequal to itself, so a pair of them needs its own test.
        EXPECT_TRUE(v[k] == expected || (std::isnan(v[k]) && std::isnan(expected)))
            << words[k] << " " << v[k] << " " << expected;
    }
}

} // namespace
