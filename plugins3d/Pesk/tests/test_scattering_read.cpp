/*
 * Checks the reading of Scattering_3D files, from the cleaned text to the blocks and fields in a
 * master. Tables of small files give the expected text, or the expected error, message and number
 * of blocks left, each row starting from an empty master. Another test reads one file twice into
 * the same master. The last one cuts and changes a written file and accepts either a read or a
 * FileError, as long as the triangles left keep to the nodes of their block.
 */
#include "daxo/format_managers.h"
#include "master_outline.h"
#include "pesk_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_3dio.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace pesk_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

const std::string header = "#Scattering_3D V1.0 { info }\n";
// The corners of a unit square with the values 1 to 4, for a names list of one name.
const std::string square = "0 0 0 1\n1 0 0 2\n0 1 0 3\n1 1 0 4\n";

TEST(Pesk_Record, one_record) {
    qor::register_plugins("*.3dio", nullptr);
    varnok_test::expect_one_full_format("Pesk", "scat", "Scattering_3D");
}

TEST(Pesk_LoadScatteringText, header_and_separators) {
    struct row {
        const char *name;
        std::string file;
        bool ok;
        const char *text;
    };
    // The length 6 keeps the NUL and what follows it in the string. The literal after \xff is
    // split, as the 2 would otherwise join the hex escape. In the "comment" row the blank before
    // '#', the comment and the line end give three blanks.
    const std::vector<row> rows = {
        {"plain", header + "a\tb,c\rd\n", true, "a b c d "},
        {"text before the header", "\xef\xbb\xbfnote " + header + "x", true, "x"},
        {"comment", header + "1 2 # 3 4\n5", true, "1 2   5"},
        {"comment at the end", header + "1 #2", true, "1  "},
        {"NUL ends", header + std::string("1 2\0 3", 6), true, "1 2"},
        {"byte 0xFF",
         header + "1\xff"
                  "2",
         true, "1 2"},
        {"tab after the tag", "#Scattering_3D\tV1.0\n1", false, ""},
        {"no #", "Scattering_3D V1.0\n", false, ""},
        {"other version", "#Scattering_3D V2.0\n", false, ""},
        {"header without line end", "#Scattering_3D V1.0 x", false, ""},
    };
    temp_folder dir;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        varnok_test::write_file(dir / "f.scat", r.file);
        // Old content shows that a load replaces the text and does not append to it.
        std::string text = "stale";
        EXPECT_EQ(load_scattering_text(dir / "f.scat", text), r.ok);
        if (r.ok)
            EXPECT_EQ(text, r.text);
    }
    std::string text;
    EXPECT_FALSE(load_scattering_text(dir / "none.scat", text));
}

TEST(Pesk_ReadScattering, blocks_values_and_faults) {
    const std::string names = "FunctionsNames p\n";
    auto block = [](int k, const std::string &body) {
        return "NodesBlock " + std::to_string(k) + " Scattering\n" + body + "endBlock " +
               std::to_string(k) + "\n";
    };
    struct row {
        const char *name;
        std::string file;
        // The number expected in the FileError, 0 when the read must succeed.
        int line;
        const char *shown; // after the path; "!" for the text alone
        int blocks;
    };
    // The joined 0-2.5 is read as 0 and -2.5. The block in a message is the number of blocks kept
    // so far: 1 after the good square, 0 after a 1-node block, which is removed.
    const std::vector<row> rows = {
        {"commas, comments, joined numbers",
         header + names + block(0, "0,0,0,1 # 9 9\n1 0 0-2.5\n0 1 0 3\n1 0 0 7\n"), 0, "", 1},
        {"1- and 2-node blocks only",
         header + names + block(0, "0 0 0 1\n") + block(1, "0 0 0 1\n1 1 1 2\n"), 0, "", 0},
        {"an empty block ends the reading",
         header + names + block(0, square) + block(1, "") + block(2, square), 0, "", 1},
        {"empty first block", header + names + block(0, ""), 164, "\n\nGeometry is absent !", 0},
        {"bad number", header + names + block(0, square) + block(1, "0 0 0 1\n1 x 0 2\n"), 170,
         "\n\nILLEGAL DATA !\nBlock=1", 1},
        {"no block", header + names, 170, "\n\nILLEGAL DATA !\nBlock=0", 0},
        {"ends in a block", header + names + "NodesBlock 0 Scattering 0 0 0 1", 170,
         "\n\nILLEGAL DATA !\nBlock=0", 0},
        {"collinear block",
         header + names + block(0, square) + block(1, "0 0 0 1\n1 1 1 1\n2 2 2 1\n"), 155,
         "!It is Scattering!", 1},
        // Blocks come in file order: an earlier block's fault is the one told.
        {"collinear block before a bad number",
         header + names + block(0, square) + block(1, "0 0 0 1\n1 1 1 1\n2 2 2 1\n") +
             block(2, "0 0 0 1\n1 x 0 2\n"),
         155, "!It is Scattering!", 1},
        {"a bad number after a removed 1-node block",
         header + names + block(0, "0 0 0 1\n") + block(1, "0 0 0 1\n1 x 0 2\n"), 170,
         "\n\nILLEGAL DATA !\nBlock=0", 0},
        {"no header", "# none\n", 40, "", 0},
    };
    temp_folder dir;
    const std::string path = dir / "f.scat";
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        varnok_test::write_file(path, r.file);
        master_t m;
        shown_messages shown;
        if (r.line)
            EXPECT_TRUE(
                throws<qor::FileError>([&] { read(path, m); }, "IO_scat", r.line, "File error!"));
        else
            EXPECT_NO_THROW(read(path, m));
        EXPECT_EQ(shown.after_path(path), r.shown);
        EXPECT_EQ(m.blocks_number(), r.blocks);
        // Blocks kept after a fault must be whole, with their triangles.
        for (int b = 0; b < m.blocks_number(); ++b)
            EXPECT_NE(m.topologies[size_t(b)], nullptr);
    }

    varnok_test::write_file(path, rows[0].file);
    master_t m;
    read(path, m);
    // The fourth node lies on the second: the corner takes the lower index.
    EXPECT_EQ(outline(m), "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0 1,0,0\np: 1,-2.5,3,7\n");
}

// The scalar name "$_N" in the list comes back as "_$_N", which keeps it apart from the vector
// field of normals. That field comes last because it is made when the first block with normals is
// reached, after the named ones. The second read adds a block and no field.
TEST(Pesk_ReadScattering, a_second_file_adds_blocks_to_the_same_fields) {
    temp_folder dir;
    varnok_test::write_file(dir / "f.scat",
                            header + "FunctionsNames $_N q\nNodesBlock 0 Scattering\n" +
                                "0 0 0 1 2\n1 0 0 1 2\n0 1 0 1 2\nNormal\n0 0 1 0 0 1 0 0 1\n"
                                "endBlock 0\n");
    master_t m;
    read(dir / "f.scat", m);
    read(dir / "f.scat", m);
    ASSERT_EQ(m.blocks_number(), 2);
    ASSERT_EQ(m.fields.size(), 3u);
    EXPECT_EQ(m.fields[0]->name(), "_$_N");
    EXPECT_EQ(m.fields[1]->name(), "q");
    EXPECT_EQ(m.fields[2]->name(), "$_N");
    EXPECT_EQ(m.fields[2]->element(), qor::field_element::vector);
    EXPECT_TRUE(m.fields[1]->has_data(1) && m.fields[2]->has_data(1));
    EXPECT_EQ(static_cast<vector_field *>(m.fields[2])->blocks[1].data[2], V(0, 0, 1));
}

// Every prefix and random byte changes of a written file read or throw FileError.
TEST(Pesk_ReadScattering, cut_and_changed_files_read_or_fail_cleanly) {
    temp_folder dir;
    master_t m = mixed_master();
    // Gives the written file its Normal parts, so that cuts and changes reach them too.
    m.compute_normals();
    write(dir / "g.scat", m, 3);
    const std::string text = varnok_test::read_file(dir / "g.scat");
    shown_messages quiet;
    // Only FileError is caught, so another exception fails the test.
    auto attempt = [&](const std::string &bytes) {
        varnok_test::write_file(dir / "t", bytes);
        master_t back;
        try {
            read(dir / "t", back);
        } catch (const qor::FileError &) {
        }
        for (int b = 0; b < back.blocks_number(); ++b) {
            auto *mesh = dynamic_cast<qor::UnstructMeshElement<3> *>(back.topologies[size_t(b)]);
            ASSERT_NE(mesh, nullptr);
            for (const auto &e : mesh->elements)
                for (int c : e)
                    ASSERT_TRUE(c >= 0 && c < back.nodes_number(b));
        }
    };
    // Every third length is tried, from the empty file on.
    for (std::size_t n = 0; n <= text.size(); n += 3)
        attempt(text.substr(0, n));
    // The fixed seed gives the same changes on each run.
    std::mt19937 random(5);
    // Mostly characters that matter to the reader, such as blanks, digits, signs, '#' and ','. The
    // - 1 below leaves out the closing NUL.
    const char bytes[] = " \n0123456789-+.e#,x";
    for (int k = 0; k < 300; ++k) {
        // Each round starts from the written file, so at most three bytes differ.
        std::string changed = text;
        for (int c = 0; c < 3; ++c)
            changed[random() % changed.size()] = bytes[random() % (sizeof bytes - 1)];
        attempt(changed);
    }
}

} // namespace
