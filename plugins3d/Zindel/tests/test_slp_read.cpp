/*
 * Checks read_slp on texts put together by facet and solid: the blocks they give, the line and
 * message of each fault, and the numbering after blocks already held. A second, simpler reading,
 * plain_slp, serves as the reference: on random sequences of keywords and numbers both must give
 * the same blocks and the same faults. The last test cuts and changes a valid file.
 */
#include "api_convert/key_word.h"
#include "daxo/format_managers.h"
#include "master_outline.h"
#include "surface_files.h"
#include "varnok_test/expect_error.h"
#include "zindel/io_zindel.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// The corners must come with their own line ends, and they need not be three, which some cases
// use. The normals stand before "loop", to which the reader skips, so their values do not reach a
// block.
std::string facet(const std::string &corners) {
    return "  facet\n      normal 0 0 1\n      normal 0 0 1\n      normal 0 0 1\n    outer loop\n" +
           corners + "    endloop\n  endfacet\n";
}

const std::string triangle_a =
    facet("      vertex 0 0 0\n      vertex 1 0 0\n      vertex 0 1 0\n");
const std::string triangle_b =
    facet("      vertex 1 0 0\n      vertex 1 1 0\n      vertex 0 1 0\n");
const std::string nodes_a = "0,0,0 1,0,0 0,1,0";
const std::string nodes_b = "1,0,0 1,1,0 0,1,0";

// The number b goes into the name only. The reader counts blocks itself, so a file that starts
// with solid(1, ...) still fills the next free block.
std::string solid(int b, const std::string &facets) {
    return "solid Patch_" + std::to_string(b) + "\n  color 0 0 1\n" + facets + "endsolid Patch_" +
           std::to_string(b) + "\n";
}

TEST(Zindel_Record, one_record) {
    qor::register_plugins("*.3dio", nullptr);
    expect_surface_record("Zindel", "slp", "Render", true);
}

TEST(Zindel_ReadSlp, solids_and_faults) {
    struct Case {
        const char *name;
        std::string file;
        const char *outline;
        // 0 when the read must succeed, otherwise the line in IO_zindel at which qor::FileError is
        // raised.
        int line = 0;
        const char *shown = "";
    };
    // In the empty solid case the search for " loop " runs past "endsolid a" into the next solid,
    // so the two make one block. In the case with a word for a number, block 0 was complete and
    // stays. Block=1 Face=1 is reported because facet 0 of the second solid was good and counting
    // starts at 0. The first word must be "solid" in lower case, or the read fails at 39 before
    // any search.
    const Case cases[] = {
        {"two solids of 2 and 3 facets",
         solid(0, triangle_a + triangle_b) + solid(1, triangle_b + triangle_a + triangle_b),
         "E 3x2 [0 1 2 3 4 5]: 0,0,0 1,0,0 0,1,0 1,0,0 1,1,0 0,1,0\n"
         "E 3x3 [0 1 2 3 4 5 6 7 8]: 1,0,0 1,1,0 0,1,0 0,0,0 1,0,0 0,1,0 1,0,0 1,1,0 0,1,0\n"},
        // The fourth "vertex" and its x close the facet, its y is the last word.
        {"four vertex lines end the solid",
         solid(0, triangle_a +
                      facet("      vertex 5 5 5\n      vertex 6 6 6\n      vertex 7 7 7\n"
                            "      vertex 8 8 8\n") +
                      triangle_b) +
             solid(1, triangle_b),
         "E 3x2 [0 1 2 3 4 5]: 0,0,0 1,0,0 0,1,0 5,5,5 6,6,6 7,7,7\n"
         "E 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n"},
        {"exponents and tabs",
         "solid\tx\n" + facet("\tvertex 1e2 -2.5E-1 +3\n vertex 0 0 0\n vertex 1 1 1\n") +
             "endsolid\n",
         "E 3x1 [0 1 2]: 100,-0.25,3 0,0,0 1,1,1\n"},
        {"an empty solid takes the next one's facets",
         "solid a\nendsolid a\n" + solid(1, triangle_a), "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"},
        {"CR LF lines",
         "solid a\r\n  facet\r\n    outer loop\r\n vertex 0 0 0\r\n vertex 1 0 0\r\n"
         " vertex 0 1 0\r\n endloop\r\n endfacet\r\nendsolid a\r\n",
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"},
        {"a word for a number",
         solid(0, triangle_a) +
             solid(1, triangle_b +
                          facet("      vertex 0 0 0\n      vertex 1 x 0\n      vertex 0 1 0\n")),
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n", 81, "\n\nILLEGAL DATA !\nBlock=1 Face=1"},
        {"a vertex of two numbers", solid(0, "  facet\n outer loop\n vertex 1 2"), "", 81,
         "\n\nILLEGAL DATA !\nBlock=0 Face=0"},
        {"no outer loop", "solid a\n  facet\n  endfacet\nendsolid a\n", "", 105,
         "\n\nGeometry is absent !"},
        {"only the word solid", "solid", "", 105, "\n\nGeometry is absent !"},
        {"first word in capitals", "SOLID a\n" + triangle_a, "", 39},
        {"another first word", "Patch solid a\n" + triangle_a, "", 39},
        {"empty file", "", "", 39},
    };
    temp_folder dir;
    const std::string path = dir / "f.slp";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::write_file(path, c.file);
        expect_read(read_slp, path, "IO_zindel", c.line, c.outline, c.shown);
    }
    master_t m;
    // A missing file fails at the same line as a wrong first word.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_with(read_slp, dir / "none.slp", m); },
                                       "IO_zindel", 39, "File error!"));
}

TEST(Zindel_ReadSlp, blocks_go_after_those_held) {
    temp_folder dir;
    varnok_test::write_file(dir / "f.slp", solid(0, triangle_a) + solid(1, triangle_b));
    master_t m;
    // Block 0 is taken before the read, so the two solids become blocks 1 and 2.
    plane(m, 0, 2, 1, V(7, 7, 7), V(1, 0, 0), V(0, 1, 0));
    shown_messages shown;
    read_with(read_slp, dir / "f.slp", m);
    EXPECT_EQ(outline(m), "S 2x1: 7,7,7 8,7,7\nE 3x1 [0 1 2]: " + nodes_a +
                              "\nE 3x1 [0 1 2]: " + nodes_b + "\n");
    // The illegal data names the block the solid would have been.
    varnok_test::write_file(dir / "g.slp",
                            solid(0, triangle_a) + solid(1, "  facet outer loop vertex 1 2 q"));
    EXPECT_THROW(read_with(read_slp, dir / "g.slp", m), qor::FileError);
    EXPECT_EQ(shown.after_path(dir / "g.slp"), "\n\nILLEGAL DATA !\nBlock=4 Face=0");
    // Three blocks were held, and the first solid of g.slp became block 3 before the second failed
    // as block 4. That finished block stays, so four remain after the throw.
    EXPECT_EQ(m.blocks_number(), 4);
}

// The reading as described: the current text copied after each keyword found
// and a string stream over each copy. The reader walks one text with an
// offset; both give the same blocks and faults.
std::string plain_slp(const std::string &text) {
    std::string out;
    std::string current = text;
    std::size_t at = current.find(" solid ");
    int made = 0;
    while (at != std::string::npos) {
        // " solid " has seven characters and only six are dropped. The blank that is left can open
        // the next keyword, so " solid loop " still yields " loop ".
        current = current.substr(at + 6);
        std::string points, last = "facet";
        int facets = 0, nodes = 0;
        while (last == "facet") {
            const std::size_t loop = current.find(" loop ");
            // Ends this solid only. If it already has facets, its block is still made below.
            if (loop == std::string::npos)
                break;
            // Five of the six characters of " loop " are dropped, again to keep the closing blank.
            current = current.substr(loop + 5);
            std::istringstream in(current);
            std::string w, a, b;
            for (int k = 0; k < 3; ++k) {
                double x, y, z;
                // The word w is not compared with "vertex": any word followed by three numbers
                // counts as a corner. On a fault the blocks made so far are returned too, as the
                // reader leaves them in the master.
                if (!(in >> w >> x >> y >> z))
                    return out + "illegal " + std::to_string(made) + " " + std::to_string(facets);
                points += point_text(x, y, z);
                ++nodes;
            }
            ++facets;
            if (!(in >> a >> b >> last))
                return out + "illegal " + std::to_string(made) + " " + std::to_string(facets);
        }
        // No " loop " was left, so further solids would be empty as well.
        if (nodes < 1)
            break;
        out += "block" + points + "\n";
        ++made;
        // The words of the last facet were read from a stream, so current still begins right after
        // its " loop ". A " solid " among those words is therefore found here.
        at = current.find(" solid ");
    }
    return made ? out : out + "absent";
}

TEST(Zindel_ReadSlp, the_walk_equals_the_copying_reading) {
    const char *pieces[] = {"solid ",    "loop ", "endloop ", "facet ",   "vertex ",
                            "endsolid ", "1 ",    "2.5 ",     "-3e1 ",    "x ",
                            "\n",        "\t",    "outer ",   "endfacet "};
    // The fixed seed gives the same files in every run, so a failure can be repeated.
    std::mt19937 random(3);
    temp_folder dir;
    int blocks = 0, faults = 0;
    for (int round = 0; round < 400; ++round) {
        // Without this first word the load would refuse the file and nothing would be compared.
        std::string file = "solid a\n";
        // Odd rounds put valid facets ahead of the random words and each third round puts a valid
        // solid after them, so that blocks and faults also meet in one file.
        if (round % 2)
            file += solid(0, triangle_a + triangle_b) + solid(1, triangle_a);
        const int n = int(random() % 60);
        for (int k = 0; k < n; ++k)
            file += pieces[random() % std::size(pieces)];
        if (round % 3 == 0)
            file += solid(2, triangle_b);
        varnok_test::write_file(dir / "f.slp", file);
        std::string text;
        // The reference gets the text as load_scan_text prepares it, so that only the walk through
        // it is compared, not the loading.
        ASSERT_TRUE(load_scan_text(dir / "f.slp", "solid", text));
        const std::string walked = read_as_lines(read_slp, dir / "f.slp", 105, 81);
        EXPECT_EQ(walked, plain_slp(text)) << file;
        blocks += walked.rfind("block", 0) == 0;
        faults += walked.find("illegal") != std::string::npos;
    }
    // These bounds make sure that the random files really gave both blocks and faults; agreement
    // on empty results alone would prove little.
    EXPECT_GT(blocks, 100);
    EXPECT_GT(faults, 50);
}

TEST(Zindel_ReadSlp, cut_and_changed_files_read_or_fail_cleanly) {
    // The characters passed include the letters of "solid", "loop", "facet" and "vertex", so
    // changes can damage keywords as well as numbers.
    expect_cut_and_changed_read_cleanly(read_slp,
                                        solid(0, triangle_a + triangle_b) + solid(1, triangle_b),
                                        " \n0123456789-+.eExsolidloopfacetvertex", 1000, 2);
}

} // namespace
