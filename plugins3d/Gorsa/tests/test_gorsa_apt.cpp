/*
 * Checks write_apt and read_apt on small files whose text is known exactly. The writer is tested
 * against literal text, then both are joined in a round trip compared through outline, and last
 * the reader gets short hand-made inputs. For those the tests compare the error line, the messages
 * shown and the blocks left in the master, since a bad size can end the read without an exception.
 */
#include "gorsa_fixture.h"
#include "master_outline.h"
#include "varnok_test/expect_error.h"

#include <gtest/gtest.h>

namespace {

using namespace gorsa_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

void write(const std::string &path, master_t &m, int precision = 6, bool scientific = false) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_apt(path, m, flow, features, precision, scientific);
}

void read(const std::string &path, master_t &m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read_apt(path, m, flow, features);
}

// The first number of a heading is nj, so the 4 x 3 block starts with " 3 4", and its nodes follow
// with i rising.
TEST(Gorsa_WriteApt, one_section_per_structured_block) {
    temp_folder dir;
    master_t m = mixed_master();
    write(dir / "g.apt", m, 2);
    const std::string text = varnok_test::read_file(dir / "g.apt");
    EXPECT_EQ(text.substr(0, 43), " 3 4\n0.00   0.00   0.50\n1.00   0.00   0.50\n");
    EXPECT_NE(text.find("3.00   2.00   0.50\n 2 2\n5.00   5.00   5.00\n"), std::string::npos);
    // Each line takes 19 characters at precision 2: three numbers of 4, two gaps of 3 and the line
    // end. The sum shows that nothing follows the four nodes of the last block.
    EXPECT_EQ(text.size(), text.find(" 2 2\n") + 5 + 4 * 19);
    write(dir / "s.apt", m, 3, true);
    EXPECT_EQ(varnok_test::read_file(dir / "s.apt").substr(0, 39),
              " 3 4\n0.000e+00   0.000e+00   5.000e-01\n");
}

// Scientific form with 17 decimals gives 18 significant digits, enough to restore a double
// exactly. The triangle block is left out, so the 2 x 2 block returns as block 1 instead of 2, and
// no fields come back.
TEST(Gorsa_WriteApt, round_trip_keeps_the_structured_blocks_only) {
    temp_folder dir;
    master_t m = mixed_master();
    write(dir / "g.apt", m, 17, true);
    master_t back;
    read(dir / "g.apt", back);
    EXPECT_EQ(outline(back), "S 4x3: 0,0,0.5 1,0,0.5 2,0,0.5 3,0,0.5 0,1,0.5 1,1,0.5 2,1,0.5 "
                             "3,1,0.5 0,2,0.5 1,2,0.5 2,2,0.5 3,2,0.5\n"
                             "S 2x2: 5,5,5 5.25,5,5 5,5.5,5 5.25,5.5,5\n");
}

TEST(Gorsa_WriteApt, refusals_leave_no_file_and_keep_the_old_one) {
    temp_folder dir;
    master_t none;
    elements<3>(none, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "t.apt", none); }, "IO_gorsa", 187,
                                       "File error!"));
    EXPECT_FALSE(std::filesystem::exists(dir / "t.apt"));
    master_t m = mixed_master();
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "no/g.apt", m); }, "IO_gorsa", 189,
                                       "File error!"));
    varnok_test::write_file(dir / "old.apt", "old");
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "old.apt", none); }, "IO_gorsa", 187,
                                       "File error!"));
    EXPECT_EQ(varnok_test::read_file(dir / "old.apt"), "old");
}

TEST(Gorsa_ReadApt, sizes_ends_and_faults) {
    struct row {
        const char *name;
        std::string text;
        int blocks_before;
        int line;          // 0: no throw
        const char *shown; // after the path, "" for none
        int blocks_after;
    };
    const std::vector<row> rows = {
        {"two blocks", " 1 2\n0 0 0\n1 0 0\n 1 1\n7 7 7\n", 0, 0, "", 2},
        {"trailing 0 0", " 1 1\n1 2 3\n 0 0\n", 0, 0, "\n\nILLEGAL SIZE !\nblock=1", 1},
        {"0 0 at the end", " 1 1\n1 2 3\n 0 0", 1, 0, "\n\nILLEGAL SIZE !\nblock=2", 2},
        {"empty into empty", "", 0, 56, "\n\nGeometry is absent !", 0},
        {"empty into blocks", "", 2, 0, "", 2},
        {"bad coordinate", " 1 1\n1 2 3\n 2 1\n1 2 3\n4 x 6\n", 0, 46,
         "\n\nILLEGAL DATA !\nblock=1 node=1", 1},
        {"short last block", " 1 2\n1 2 3\n", 1, 0, "\n\nILLEGAL SIZE !\nblock=1", 1},
        {"hostile size", "100000 100000\n1 2 3\n", 0, 56,
         "\n\nILLEGAL SIZE !\nblock=0|\n\nGeometry is absent !", 0},
        {"above the largest side", " 100001 1\n", 0, 56,
         "\n\nILLEGAL SIZE !\nblock=0|\n\nGeometry is absent !", 0},
    };
    temp_folder dir;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        varnok_test::write_file(dir / "f.apt", r.text);
        master_t m;
        // Blocks present before the read shift the block number in the message: with one old and
        // one new block, the refused heading is block 2.
        for (int b = 0; b < r.blocks_before; ++b)
            plane(m, b, 1, 1, V(9, 9, 9), V(), V());
        shown_messages shown;
        expect_read(r.line, [&] { read(dir / "f.apt", m); });
        EXPECT_EQ(shown.after_path(dir / "f.apt", "|"), r.shown);
        EXPECT_EQ(m.blocks_number(), r.blocks_after);
        // A refused block must be gone altogether, not left behind without a grid.
        for (int b = 0; b < m.blocks_number(); ++b)
            EXPECT_NE(m.topologies[size_t(b)], nullptr);
    }
    expect_read(23, [&] {
        master_t m;
        read(dir / "none.apt", m);
    });
}

// Unequal sides are needed here, as a square block would look the same with ni and nj exchanged. "
// 2 3" gives two rows of three nodes.
TEST(Gorsa_ReadApt, a_block_is_ni_by_nj_from_the_second_number) {
    temp_folder dir;
    varnok_test::write_file(dir / "f.apt", " 2 3\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 0\n2 1 0\n");
    master_t m;
    read(dir / "f.apt", m);
    EXPECT_EQ(outline(m), "S 3x2: 0,0,0 1,0,0 2,0,0 0,1,0 1,1,0 2,1,0\n");
}

} // namespace
