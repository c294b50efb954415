/*
 * Checks the text that write makes of a master's nodes and fields, what read gets back from it,
 * and that a failed write leaves the earlier file as it was. The first test compares whole texts
 * through written, which checks the header and then cuts its changing part. The second compares
 * nodes, topology and values after a round trip. The third provokes failures with an empty master,
 * a missing folder and output past a limit.
 */
#include "master_outline.h"
#include "pesk_fixture.h"
#include "varnok_test/expect_error.h"
#include "write_past_limit.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace pesk_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// The date and the path differ from run to run, so both are checked here and then replaced by
// HEADER; callers can compare the rest with a constant text.
std::string written(master_t &m, const std::string &path, int precision = 6) {
    write(path, m, precision);
    const std::string text = varnok_test::read_file(path);
    const std::string head = "#Scattering_3D V1.0 { info \"Drevant export Scattering_3D 1.0,  "
                             "Varnok   Date: ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::regex date(
        " \\{ info .*Date: \\d\\d/\\d\\d/\\d\\d \ttitle \"from file: ([^\n]*)\"  \\}\n");
    std::smatch found;
    EXPECT_TRUE(std::regex_search(text, found, date)) << text.substr(0, 200);
    EXPECT_EQ(found[1].str(), path);
    return std::regex_replace(text, date, " HEADER\n");
}

TEST(Pesk_WriteScattering, blocks_with_values_and_normals) {
    temp_folder dir;
    master_t m;
    plane(m, 0, 2, 1, V(0, 0, 1), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, 2), V(1, 0, 2), V(0, 1, 2)}, {{0, 1, 2}});
    set_values(m, add_scalar(m, "a b"), 0, {1, 2});
    add_scalar(m, "NodesBlock");
    // A field without data in a block is written as -10000000000.0, in block 0 for the second
    // field and in block 1 for both. The blank in "a b" becomes an underscore, and the field named
    // like the word that opens a block gets one at its end.
    EXPECT_EQ(written(m, dir / "f.scat", 1),
              "#Scattering_3D V1.0 HEADER\n  FunctionsNames\n    a_b    NodesBlock_\n"
              "    NodesBlock 0\n      Scattering\n"
              "        0.0  0.0  1.0  1.0  -10000000000.0\n"
              "        1.0  0.0  1.0  2.0  -10000000000.0\n    endBlock 0\n"
              "    NodesBlock 1\n      Scattering\n"
              "        0.0  0.0  2.0  -10000000000.0  -10000000000.0\n"
              "        1.0  0.0  2.0  -10000000000.0  -10000000000.0\n"
              "        0.0  1.0  2.0  -10000000000.0  -10000000000.0\n    endBlock 1\n");

    // Normals on block 1 only: zeros for block 0, the master unchanged.
    m.add_vector_field()->set_name("$_N");
    const int normals = int(m.fields.size()) - 1;
    m.allocate_field_block(normals, 1);
    auto *n = static_cast<vector_field *>(m.fields[size_t(normals)]);
    for (int k = 0; k < 3; ++k)
        n->blocks[1].data[k] = V(0, 0, 1);
    // Taken before the write, so the last check shows that the zeros written for block 0 were not
    // stored in the master.
    const std::string before = outline(m);
    const std::string text = written(m, dir / "f.scat", 1);
    EXPECT_NE(text.find("  -10000000000.0\n      Normal\n        0.0  0.0  0.0\n        0.0  0.0  "
                        "0.0\n    endBlock 0\n"),
              std::string::npos);
    EXPECT_NE(text.find("      Normal\n        0.0  0.0  1.0\n        0.0  0.0  1.0\n        0.0  "
                        "0.0  1.0\n    endBlock 1\n"),
              std::string::npos);
    EXPECT_FALSE(n->has_data(0));
    EXPECT_EQ(outline(m), before);
}

TEST(Pesk_WriteScattering, round_trip_gives_triangles_over_the_same_nodes) {
    temp_folder dir;
    master_t m = mixed_master();
    // With 17 decimals in scientific notation a double comes back exactly, which is why the nodes
    // below are compared with EXPECT_EQ.
    write(dir / "f.scat", m, 17, true);
    master_t back;
    read(dir / "f.scat", back);
    ASSERT_EQ(back.blocks_number(), 3);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        ASSERT_EQ(back.nodes_number(b), m.nodes_number(b));
        for (int k = 0; k < m.nodes_number(b); ++k)
            EXPECT_EQ(back.nodes[b].data[k], m.nodes[b].data[k]);
        // The topology must come back as triangles in each block, so the cast gives null for any
        // other kind.
        auto *mesh = dynamic_cast<qor::UnstructMeshElement<3> *>(back.topology(b));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->elements.size(), b == 0 ? 12u : b == 1 ? 1u : 2u);
    }
    ASSERT_EQ(back.fields.size(), 3u);
    EXPECT_EQ(back.fields[2]->name(), "wind_on");
    auto *on = static_cast<scalar_field *>(back.fields[2]);
    EXPECT_EQ(on->blocks[2].data[3], 123);
    auto *p0 = static_cast<scalar_field *>(back.fields[1]);
    // The number that stands for absent data in the file is read back as an ordinary value.
    EXPECT_EQ(p0->blocks[1].data[0], -1e10);
}

TEST(Pesk_WriteScattering, failures_leave_the_previous_file) {
    temp_folder dir;
    master_t empty;
    varnok_test::write_file(dir / "old.scat", "old");
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "old.scat", empty); }, "IO_scat", 339,
                                       "File error!"));
    master_t m = mixed_master();
    // The folder "no" was never made inside the new temp_folder, so the path cannot be opened.
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "no/f.scat", m); }, "IO_scat", 344,
                                       "File error!"));
    EXPECT_EQ(varnok_test::read_file(dir / "old.scat"), "old");

    const std::string path = dir / "big.scat";
    const std::string previous(9000, 'p');
    varnok_test::write_file(path, previous);
    write_past_limit::expect_file_error(
        [&] {
            master_t big;
            // The plane has 10000 nodes, which take far more text than the 9000 bytes of the
            // previous file.
            plane(big, 0, 100, 100, V(), V(1, 0, 0), V(0, 1, 0));
            write(path, big);
        },
        441);
    EXPECT_EQ(varnok_test::read_file(path), previous);
}

} // namespace
