/*
 * Tests read_medusa through files written to a temporary folder. Fixed cases compare the resulting
 * blocks, or the error number and message, with expected text. Random files are read both by
 * read_medusa and by plain_medusa, a simpler second reading of the same rules, and the two results
 * must be equal. A change of the reading rules therefore has to be made in plain_medusa too, or
 * the random test fails.
 */
#include "api_convert/key_word.h"
#include "daxo/format_managers.h"
#include "emvo/io_emvo.h"
#include "master_outline.h"
#include "surface_files.h"
#include "varnok_test/expect_error.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// A tile of three corners, then its two closing words.
std::string tile(int z, const std::string &count = "3") {
    // All corners lie at height z, so the heights in an outline tell which tiles were read. count
    // changes only the word after TILE; there are three corners whatever it says.
    const std::string h = std::to_string(z);
    return "TILE " + count + "\n  P 0 0 " + h + " N\n  P 1 0 " + h + " N\n  P 0 1 " + h +
           " N\nENDPOL 0\n";
}

// The outline text of the points that tile(z) writes, in the same order.
std::string nodes(int z) {
    const std::string h = std::to_string(z);
    return " 0,0," + h + " 1,0," + h + " 0,1," + h;
}

TEST(Emvo_Record, one_record_that_reads_only) {
    qor::register_plugins("*.3dio", nullptr);
    expect_surface_record("Emvo", "asc", "Medusa", false);
}

TEST(Emvo_ReadMedusa, objects_and_faults) {
    // A line of 0 stands for a read that succeeds; otherwise it is the number of the expected
    // FileError. The outline is given for failures too, since blocks finished before the fault
    // stay: the bad coordinate in object b still leaves the block of object a. Block and Face in
    // the message count from 0, so Face=1 is the second tile.
    struct Case {
        const char *name;
        std::string file;
        std::string outline;
        int line = 0;
        const char *shown = "";
    };
    const Case cases[] = {
        {"an object of four tiles",
         "MODEL m\nOBJECT a\n" + tile(0) + tile(1) + tile(2) + tile(3) + "ENDOBJ\nENDMOD\n",
         "E 3x4 [0 1 2 3 4 5 6 7 8 9 10 11]:" + nodes(0) + nodes(1) + nodes(2) + nodes(3) + "\n"},
        {"the number after TILE is not the corner count",
         "MODEL m\nOBJECT a\n" + tile(0, "7") + tile(1, "0") + "ENDOBJ\nENDMOD\n",
         "E 3x2 [0 1 2 3 4 5]:" + nodes(0) + nodes(1) + "\n"},
        {"two objects whatever closes them",
         "MODEL m\nOBJECT a\n" + tile(0) + "ENDOBJ\nOBJECT b\n" + tile(1) + "x y z\nOBJECT c\n" +
             tile(2) + "OBJECT",
         "E 3x1 [0 1 2]:" + nodes(0) + "\nE 3x1 [0 1 2]:" + nodes(1) +
             "\nE 3x1 [0 1 2]:" + nodes(2) + "\n"},
        {"ENDMOD after a tile ends the reading",
         "MODEL m\nOBJECT a\n" + tile(0) + "ENDMOD\nOBJECT b\n" + tile(1) + "ENDOBJ\n",
         "E 3x1 [0 1 2]:" + nodes(0) + "\n"},
        {"an object without tiles passed over",
         "MODEL m\nOBJECT a\nENDOBJ\nOBJECT b\n" + tile(4) + "ENDOBJ\nENDMOD\n",
         "E 3x1 [0 1 2]:" + nodes(4) + "\n"},
        {"tabs and CR LF",
         "MODEL\tm\r\nOBJECT\ta\r\nTILE 3\r\n\tP 0 0 0 N\r\n\tP 1 0 0 N\r\n"
         "\tP 0 1 0 N\r\nENDPOL 0\r\nENDOBJ\r\nENDMOD\r\n",
         "E 3x1 [0 1 2]:" + nodes(0) + "\n"},
        {"a word for a coordinate",
         "MODEL m\nOBJECT a\n" + tile(0) + "ENDOBJ\nOBJECT b\n" + tile(1) +
             "TILE 3\n P 0 x 0 N\nENDOBJ\n",
         "E 3x1 [0 1 2]:" + nodes(0) + "\n", 84, "\n\nILLEGAL DATA !\nBlock=1 Face=1"},
        {"a word for the number after TILE", "MODEL m\nOBJECT a\nTILE three\n", "", 84,
         "\n\nILLEGAL DATA !\nBlock=0 Face=0"},
        {"objects without TILE", "MODEL m\nOBJECT a\nENDOBJ\nOBJECT b\nENDOBJ\nENDMOD\n", "", 106,
         "\n\nGeometry is absent !"},
        {"no object", "MODEL m\nTILE 3\n", "", 106, "\n\nGeometry is absent !"},
        {"first word in lower case", "model m\nOBJECT a\n" + tile(0), "", 38},
        {"another first word", "M MODEL\n", "", 38},
        {"empty file", "", "", 38},
    };
    temp_folder dir;
    const std::string path = dir / "f.asc";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::write_file(path, c.file);
        expect_read(read_medusa, path, "IO_emvo", c.line, c.outline, c.shown);
    }
}

TEST(Emvo_ReadMedusa, blocks_go_after_those_held) {
    temp_folder dir;
    varnok_test::write_file(dir / "f.asc", "MODEL m\nOBJECT a\n" + tile(0) + "ENDOBJ\nENDMOD\n");
    master_t m;
    // A structured block already holds index 0, so the file's object has to become block 1 and
    // leave block 0 as it was.
    plane(m, 0, 2, 1, V(7, 7, 7), V(1, 0, 0), V(0, 1, 0));
    read_with(read_medusa, dir / "f.asc", m);
    EXPECT_EQ(outline(m), "S 2x1: 7,7,7 8,7,7\nE 3x1 [0 1 2]:" + nodes(0) + "\n");
}

// The reading as described, copying the current text after each keyword and
// reading a string stream over the copy; the reader walks one text.
std::string plain_medusa(const std::string &text) {
    std::string out, current = text, last;
    int made = 0;
    while (last != "ENDMOD") {
        std::size_t at = current.find(" OBJECT ");
        if (at == std::string::npos)
            break;
        // " OBJECT " has 8 characters and only 7 are skipped. The last blank stays as the leading
        // blank of the next keyword, so in " OBJECT TILE " the TILE is still found.
        current = current.substr(at + 7);
        at = current.find(" TILE ");
        if (at == std::string::npos)
            break;
        // The same step for " TILE ", 5 of 6 characters. The next search for OBJECT starts from
        // this text too, not from the end of the tiles, so an OBJECT among the words of a tile
        // counts.
        current = current.substr(at + 5);
        std::istringstream in(current);
        std::string points, w;
        int tiles = 0;
        last = "TILE";
        while (last == "TILE") {
            int ignored;
            // The fault carries the number of finished blocks and of finished tiles in this
            // object, which are the block and face indices when the master starts empty.
            if (!(in >> ignored))
                return out + "illegal " + std::to_string(made) + " " + std::to_string(tiles);
            for (int k = 0; k < 3; ++k) {
                double x, y, z;
                if (!(in >> w >> x >> y >> z >> w))
                    return out + "illegal " + std::to_string(made) + " " + std::to_string(tiles);
                points += point_text(x, y, z);
            }
            ++tiles;
            if (!(in >> w >> w >> last))
                return out + "illegal " + std::to_string(made) + " " + std::to_string(tiles);
        }
        // Points reach the result only when the tile list has ended, so an object with a fault
        // adds no block.
        out += "block" + points + "\n";
        ++made;
    }
    return made ? out : out + "absent";
}

TEST(Emvo_ReadMedusa, the_walk_equals_the_copying_reading) {
    // Keywords, numbers, a stray word and white space, so that random joins give both tiles that
    // read and tiles that break at different places.
    const char *pieces[] = {"OBJECT ", "TILE ", "ENDMOD ", "ENDOBJ ", "P ", "3 ",
                            "0.5 ",    "-1e1 ", "x ",      "\n",      "\t", "ENDPOL "};
    // The fixed seed gives the same 400 files on each run, so a failure can be repeated.
    std::mt19937 random(5);
    temp_folder dir;
    int blocks = 0, faults = 0;
    for (int round = 0; round < 400; ++round) {
        std::string file = "MODEL m\n";
        // Odd rounds open with a good object of two tiles, so the random part comes after a
        // finished block. Every third round closes with a good object, which shows how the search
        // recovers from the random part.
        if (round % 2)
            file += "OBJECT a\n" + tile(0) + tile(1) + "ENDOBJ\n";
        const int n = int(random() % 60);
        for (int k = 0; k < n; ++k)
            file += pieces[random() % std::size(pieces)];
        if (round % 3 == 0)
            file += "OBJECT b\n" + tile(2) + "ENDOBJ\n";
        varnok_test::write_file(dir / "f.asc", file);
        std::string text;
        // plain_medusa gets the loaded text and not the raw file, because its searches need
        // keywords with a blank on each side, and a line end stands there in the file.
        ASSERT_TRUE(load_scan_text(dir / "f.asc", "MODEL", text));
        const std::string walked = read_as_lines(read_medusa, dir / "f.asc", 106, 84);
        EXPECT_EQ(walked, plain_medusa(text)) << file;
        blocks += walked.rfind("block", 0) == 0;
        faults += walked.find("illegal") != std::string::npos;
    }
    // Equal results would prove little if nearly all files failed alike, so enough of them must
    // begin with a block and enough must end in illegal data.
    EXPECT_GT(blocks, 100);
    EXPECT_GT(faults, 50);
}

TEST(Emvo_ReadMedusa, cut_and_changed_files_read_or_fail_cleanly) {
    // Two objects, of two tiles and of one, let a fault fall inside an object, between two tiles
    // or between the objects.
    expect_cut_and_changed_read_cleanly(read_medusa,
                                        "MODEL m\nOBJECT a\n" + tile(0) + tile(1) +
                                            "ENDOBJ\nOBJECT b\n" + tile(2) + "ENDOBJ\nENDMOD\n",
                                        " \n0123456789-+.eExOBJECTILENDMOD", 1000, 2);
}

} // namespace
