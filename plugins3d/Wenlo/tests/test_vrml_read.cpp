/*
 * Checks read_vrml on small VRML texts, which the tests write to a temporary folder and read into
 * a master, comparing the outline of its blocks, the messages shown and the log. Two kinds of
 * fault are kept apart. A fault inside one face set costs that block and shows a message, and the
 * read returns normally; a bad header, a face of two corners or a missing file throws
 * qor::FileError. Most texts come from face_set over the points of square, whose outline text is
 * square_nodes.
 */
#include "daxo/format_managers.h"
#include "master_outline.h"
#include "surface_files.h"
#include "ui/cursor.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "wenlo/io_wenlo.h"

#include <gtest/gtest.h>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

const std::string v2 = "#VRML V2.0 utf8\n";
// Four points, so valid indices are 0 to 3. As a face, 0 1 2 3 is expected back as the triangles 0
// 1 2 and 0 2 3.
const std::string square = "0 0 0  1 0 0  1 1 0  0 1 0";
// Begins with the colon that follows the triangle list in an outline, so it can be appended
// straight after a closing "]".
const char *square_nodes = ": 0,0,0 1,0,0 1,1,0 0,1,0\n";

// The extra fields go ahead of coord and coordIndex, so the reader must get past them before it
// meets the points. Empty faces leave "coordIndex [  ]", which the empty face list case relies on.
std::string face_set(const std::string &points, const std::string &faces,
                     const std::string &fields = "") {
    return "Shape { geometry IndexedFaceSet {\n " + fields + "\n coord Coordinate { point [ " +
           points + " ] }\n coordIndex [ " + faces + " ]\n} }\n";
}

TEST(Wenlo_Record, one_record) {
    qor::register_plugins("*.3dio", nullptr);
    expect_surface_record("Wenlo", "wrl", "VRML V1.0&2.0", true);
}

// No file in this table may throw, even those cut short; what differs is which blocks are left and
// which messages appear.
TEST(Wenlo_ReadVrml, face_sets) {
    struct Case {
        const char *name;
        std::string file;
        std::string outline;
        const char *shown = ""; // the messages, joined by '|'
    };
    // One block of 2 elements with 3 corners each over the four nodes of square. A text that
    // describes the square validly must end in this same outline, whatever its header, spacing or
    // extra fields.
    const std::string two = "E 3x2 [0 1 2 0 2 3]" + std::string(square_nodes);
    // Commas between points fail the face set, while commas in the skipped normal node do no harm.
    // After such a fault the next face set is still read, giving one block. In the case with a
    // field value of another kind both face sets fail, yet only one message is shown. A file that
    // ends inside a skipped node or a Coordinate gives "Unexpected EOF"; one that ends after a
    // closed coordIndex list gives "Input-Output Error".
    const Case cases[] = {
        {"two triangles", v2 + face_set(square, "0 1 2 -1 0 2 3 -1"), two},
        {"a quadrilateral by the fan", v2 + face_set(square, "0 1 2 3 -1"), two},
        {"the last face without -1", v2 + face_set(square, "0 1 2 -1 0 2 3"), two},
        {"a -1 without a face passed over", v2 + face_set(square, "-1 0 1 2 -1 -1 0 2 3 -1"), two},
        {"version 1", "#VRML V1.0 ascii\n" + face_set(square, "0 1 2 3 -1"), two},
        {"lower case header", "#vrml v2.0 utf8\n" + face_set(square, "0 1 2 3 -1"), two},
        {"CR LF header", "#VRML V2.0 utf8\r\n" + face_set(square, "0 1 2 3 -1"), two},
        {"words glued to brackets",
         v2 + "IndexedFaceSet{coord Coordinate{point[" + square + "]}coordIndex[0 1 2 3 -1]}", two},
        {"other fields passed over",
         v2 + face_set(square, "0 1 2 3 -1",
                       "solid FALSE ccw TRUE creaseAngle 0.5 texCoord NULL\n"
                       " normal Normal { vector [ 0 0 1, 0 0 1 ] }\n"
                       " color Color { color [ 1 0 0 ] }"),
         two},
        {"brackets inside strings of a skipped node",
         v2 + face_set(square, "0 1 2 3 -1",
                       "texCoord Texture { url [ \"a]b\" \"c\\\"]\" ] name \"}\" }"),
         two},
        {"nested brackets of one kind", v2 + face_set(square, "0 1 2 3 -1", "x { a { b } { c } }"),
         two},
        {"words inside Coordinate passed over",
         v2 + "IndexedFaceSet { coord Coordinate { a b point [ " + square +
             " ] c } coordIndex [ 0 1 2 3 ] }",
         two},
        {"text, comments and other nodes between face sets",
         v2 + "# Info IndexedFace\nDEF Ix Transform { children [\n" +
             face_set(square, "0 1 2 3 -1") + "] }\nInline { url \"I\" }\n" +
             face_set("0 0 5 1 0 5 0 1 5", "0 1 2"),
         two + "E 3x1 [0 1 2]: 0,0,5 1,0,5 0,1,5\n"},
        {"all points become nodes", v2 + face_set(square + " 9 9 9", "0 1 2"),
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 1,1,0 0,1,0 9,9,9\n"},
        {"a trailing incomplete point dropped", v2 + face_set(square + " 9 9", "0 1 2 3"), two},
        {"no coord", v2 + "IndexedFaceSet { coordIndex [ 0 1 2 ] }", ""},
        {"an empty face list", v2 + face_set(square, ""), ""},
        {"no face set", v2 + "Shape { }\n", ""},
        {"commas between points, then the next face set",
         v2 + face_set("0 0 0, 1 0 0, 0 1 0", "0 1 2") + face_set(square, "0 1 2 3"), two,
         "Input-Output Error"},
        {"no brace after IndexedFaceSet", v2 + "IndexedFaceSet [ ]\n" + face_set(square, "0 1 2 3"),
         two, "Input-Output Error"},
        {"a field value of another kind",
         v2 + face_set(square, "0 1 2 3", "x \"s\"") + face_set(square, "0 1 2 3", "x Node y"), "",
         "Input-Output Error"},
        {"a skipped node the file ends", v2 + "IndexedFaceSet { x [ 1 2", "", "Unexpected EOF"},
        {"a Coordinate the file ends", v2 + "IndexedFaceSet { coord Coordinate { point [ 1 2 3 ]",
         "", "Unexpected EOF"},
        {"a face set the file ends", v2 + "IndexedFaceSet { coordIndex [ 0 ]", "",
         "Input-Output Error"},
    };
    temp_folder dir;
    const std::string path = dir / "f.wrl";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::write_file(path, c.file);
        // A new master for each case, as the reader appends and blocks of an earlier case would
        // otherwise show in the outline.
        master_t m;
        shown_messages shown;
        EXPECT_NO_THROW(read_with(read_vrml, path, m));
        EXPECT_EQ(outline(m), c.outline);
        EXPECT_EQ(shown.after_path("", "|"), c.shown);
    }
}

// An index at or past the face set's point count (also -2 and other
// negatives, read as huge values) reached past the points.
TEST(Wenlo_ReadVrmlMend, an_index_past_the_points_fails_its_face_set) {
    temp_folder dir;
    const std::string path = dir / "f.wrl";
    // With four points, 4 is the first index out of range. -2 does not end a face as -1 does, so
    // it counts as an index. The lone "4" is also a face of too few corners, but the index fault
    // decides: the read shows a message instead of throwing.
    for (const char *faces : {"0 1 4 -1", "0 1 2 -2", "4"}) {
        SCOPED_TRACE(faces);
        // The second face set is valid and has its own three points, so its block proves that the
        // reading goes on after the failed one.
        varnok_test::write_file(path, v2 + face_set(square, faces) +
                                          face_set("0 0 5 1 0 5 0 1 5", "0 1 2"));
        master_t m;
        shown_messages shown;
        read_with(read_vrml, path, m);
        EXPECT_EQ(outline(m), "E 3x1 [0 1 2]: 0,0,5 1,0,5 0,1,5\n");
        EXPECT_EQ(shown.texts, (std::vector<std::string>{"Input-Output Error"}));
    }
}

// Each failure leaves two log entries in order: first the fault found by the inner reader, then
// the qor::FileError of IO_wenlo 19, which is the one the caller gets.
TEST(Wenlo_ReadVrml, failures_of_the_file) {
    struct Case {
        const char *name;
        std::string file;
        std::vector<std::string> log;
    };
    // The face of two corners follows a valid face in the same set, and still no block may remain.
    // A line end right after "V2.0" is refused just like a text that is not VRML at all, whereas
    // "V3.0" passes that check and fails on the version.
    const Case cases[] = {
        {"a face of two corners",
         v2 + face_set(square, "0 1 2 -1 0 1 -1"),
         {"Algorithm error! in:zSTLReader:170", "File error! in:IO_wenlo:19"}},
        {"no blank after the version",
         "#VRML V2.0\n" + face_set(square, "0 1 2"),
         {"Is not a valid VRML file in:zVRMLReader:294", "File error! in:IO_wenlo:19"}},
        {"not VRML",
         "solid a\n",
         {"Is not a valid VRML file in:zVRMLReader:294", "File error! in:IO_wenlo:19"}},
        {"empty",
         "",
         {"Is not a valid VRML file in:zVRMLReader:294", "File error! in:IO_wenlo:19"}},
        {"version 3",
         "#VRML V3.0 utf8\n" + face_set(square, "0 1 2"),
         {"Unsupported version of VRML file in:zVRMLReader:30", "File error! in:IO_wenlo:19"}},
    };
    temp_folder dir;
    const std::string path = dir / "f.wrl";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::write_file(path, c.file);
        master_t m;
        shown_messages shown;
        varnok_test::log_capture log;
        EXPECT_TRUE(throws<qor::FileError>([&] { read_with(read_vrml, path, m); }, "IO_wenlo", 19,
                                           "File error!"));
        EXPECT_EQ(log.texts(2), c.log);
        EXPECT_EQ(m.blocks_number(), 0);
        EXPECT_TRUE(shown.texts.empty());
        // A throw must not leave a wait cursor behind, so the count has to be back at 0.
        EXPECT_EQ(ui::wait_cursor_count(), 0);
    }
    master_t m;
    varnok_test::log_capture log;
    // Only f.wrl was ever written to the folder, so this read fails on the file itself, at another
    // place than the header faults above.
    EXPECT_THROW(read_with(read_vrml, dir / "none.wrl", m), qor::FileError);
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"File error! in:zVRMLReader:453",
                                                      "File error! in:IO_wenlo:19"}));
}

TEST(Wenlo_ReadVrml, blocks_go_after_those_held_and_one_box_a_read) {
    temp_folder dir;
    const std::string path = dir / "f.wrl";
    std::string file = v2;
    // Five face sets that fail: their points hold a comma, and index 2 lies past the two points
    // given. One message is shown and the other 5 - 1 = 4 are only counted in the log.
    for (int k = 0; k < 5; ++k)
        file += face_set("0 0 0, 1 0 0", "0 1 2");
    file += face_set(square, "0 1 2 3");
    varnok_test::write_file(path, file);
    master_t m;
    // Takes block 0 before the read, so the one good face set must become block 1 and leave this
    // grid as it was.
    plane(m, 0, 2, 1, V(7, 7, 7), V(1, 0, 0), V(0, 1, 0));
    shown_messages shown;
    varnok_test::log_capture log;
    read_with(read_vrml, path, m);
    EXPECT_EQ(outline(m), "S 2x1: 7,7,7 8,7,7\nE 3x2 [0 1 2 0 2 3]" + std::string(square_nodes));
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Input-Output Error"}));
    EXPECT_TRUE(log.contains("4 further messages not shown; the last: Input-Output Error"));
}

TEST(Wenlo_ReadVrml, cut_and_changed_files_read_or_fail_cleanly) {
    // The sample has a skipped node, a brace inside a string and a last face without -1, so that
    // cuts and changes can fall within each of these.
    expect_cut_and_changed_read_cleanly(
        read_vrml,
        v2 + face_set(square, "0 1 2 3 -1 2 3 0", "normal Normal { vector [ 0 0 1 ] } s \"{\"") +
            face_set("0 0 1 1 0 1 0 1 1", "0 1 2 -1"),
        " \n0123456789-+.e,[]{}()\"\\IFx", 1500);
}

} // namespace
