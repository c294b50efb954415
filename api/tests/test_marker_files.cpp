/*
 * Writes marker arrays to files and reads them back, in an XML form and in plain text forms chosen
 * by the file extension. Most tests build an array or a small file in a temporary folder, pass it
 * through the reader or writer, and compare columns, flags, names and ids. The others pin down
 * failure: which error reaches the caller, what is logged on the way, and that neither the array
 * in memory nor the file on disk is damaged.
 */
#include "api/generic_error.h"
#include "api/marker_files.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

// The values exercise the number format: 1234567 has more than six significant digits and 5e-5 is
// written with an exponent. z_present stays false, so the XML gets no z column.
qor::markersArray three_markers() {
    qor::markersArray m;
    m.x_present = m.y_present = m.f_present = true;
    m.function_name = "Cp";
    m.length_unit = "mm";
    m.add(marker(10.5, 20.25, 0, -0.125, true, 1));
    m.add(marker(30, 40.125, 0, 0.5, false, 2));
    m.add(marker(1234567.0, 5e-5, 0, 1, true, 3));
    return m;
}

// The file carries the time of writing in an XML comment, which has to be masked before the text
// can be compared as a whole.
std::string without_date(std::string text) {
    return std::regex_replace(text, std::regex("<!--[^>]*-->"), "<!--date-->");
}

TEST(Api_MarkerFiles, xml_lines_and_round_trip) {
    temp_folder dir;
    std::string path = dir / "m.mrk";
    write_markers_file(path, three_markers());
    std::string text = read_file(path);
    EXPECT_EQ(without_date(text), "<?xml version=\"1.0\"?>\n<!--date-->\n<ObjectMarkers>\n"
                                  "    <NodesNumber>3</NodesNumber>\n"
                                  "    <LengthUnit>mm</LengthUnit>\n"
                                  "    <Function id=\"x\">\n        10.5    30    1.23457e+06\n    </Function>\n"
                                  "    <Function id=\"y\">\n        20.25    40.125    5e-05\n    </Function>\n"
                                  "    <Function id=\"f\" name=\"Cp\">\n        -0.125    0.5    1\n    </Function>\n"
                                  "    <Function id=\"active\">\n        1    0    1\n    </Function>\n"
                                  "    <Function id=\"id\">\n        1    2    3\n    </Function>\n"
                                  "</ObjectMarkers>");
    EXPECT_TRUE(std::regex_search(text, std::regex("<!--\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d-->")));

    qor::markersArray back;
    // The reader also sets the presence flags and takes the path as the array's name.
    read_markers_file(path, back, 0);
    ASSERT_EQ(back.size(), 3);
    EXPECT_TRUE(back.x_present && back.y_present && back.f_present);
    EXPECT_FALSE(back.z_present);
    EXPECT_EQ(back.function_name, "Cp");
    EXPECT_EQ(back.length_unit, "mm");
    EXPECT_EQ(back.name, path);
    EXPECT_DOUBLE_EQ(back.markers[1].y, 40.125);
    EXPECT_DOUBLE_EQ(back.markers[2].x, 1234570.0); // six significant digits
    EXPECT_FALSE(back.markers[1].active);
    EXPECT_EQ(back.markers[2].id, 3);
}

TEST(Api_MarkerFiles, names_with_markup_characters_round_trip) {
    temp_folder dir;
    // Each unit holds characters with a meaning in XML; an unescaped & or < would break the file
    // for the reader.
    for (const char* unit : {"p&q", "a<b", "\"q\">"}) {
        qor::markersArray m = three_markers();
        m.length_unit = unit;
        write_markers_xml(dir / "e.mrk", m);
        qor::markersArray back;
        read_markers_xml(dir / "e.mrk", back);
        EXPECT_EQ(back.length_unit, unit);
        EXPECT_EQ(back.size(), 3);
    }
}

struct xml_case {
    const char* name;
    std::string body; // inside ObjectMarkers
    int count;
    bool x, y, f;
    std::string function_name;
    std::string active; // per marker, 1 or 0
    std::string ids;
};

// A column counts as present when it has as many words as there are nodes. With two nodes, one
// word for x leaves x absent and two words for y make it present. With no NodesNumber the count is
// 0, so the missing y and f match with zero words while x, with two, does not. Markers without
// usable active or id columns are active and numbered from 1.
const xml_case xml_cases[] = {
    {"p_to_pst is read as P_Pstat",
     "<NodesNumber>1</NodesNumber><Function id=\"f\" name=\"p_to_pst\">2</Function>", 1, false, false,
     true, "P_Pstat", "1", "1"},
    {"an unknown f name keeps the function name",
     "<NodesNumber>1</NodesNumber><Function id=\"f\" name=\"Mach\">2</Function>", 1, false, false,
     true, "old", "1", "1"},
    {"no NodesNumber: no markers, absent columns count as present",
     "<Function id=\"x\">1 2</Function>", 0, false, true, true, "old", "", ""},
    {"one word too few leaves the column absent",
     "<NodesNumber>2</NodesNumber><Function id=\"x\">1</Function><Function id=\"y\">1 2</Function>", 2,
     false, true, false, "old", "11", "12"},
    {"active and id read when complete",
     "<NodesNumber>2</NodesNumber><Function id=\"active\">0 7</Function><Function id=\"id\">5 9</Function>",
     2, false, false, false, "old", "01", "59"},
};

TEST(Api_MarkerFiles, xml_reader_cases) {
    temp_folder dir;
    for (const auto& c : xml_cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "c.mrk", "<ObjectMarkers>" + c.body + "</ObjectMarkers>");
        qor::markersArray m;
        // Set beforehand so that a row can tell a name the reader replaced from one it left alone.
        m.function_name = "old";
        read_markers_xml(dir / "c.mrk", m);
        ASSERT_EQ(m.size(), c.count);
        EXPECT_EQ(m.x_present, c.x);
        EXPECT_EQ(m.y_present, c.y);
        EXPECT_EQ(m.f_present, c.f);
        EXPECT_EQ(m.function_name, c.function_name);
        std::string active, ids;
        // Ids are joined without a separator, so {5, 9} becomes "59"; this stays unambiguous only
        // while the ids in the table have one digit.
        for (const marker& k : m.markers) {
            active += k.active ? '1' : '0';
            ids += std::to_string(k.id);
        }
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(Api_MarkerFiles, a_huge_node_count_is_refused_before_allocation) {
    temp_folder dir;
    write_file(dir / "big.mrk", "<ObjectMarkers><NodesNumber>1000000000</NodesNumber></ObjectMarkers>");
    // The array starts filled so that the checks below can show that a refused file leaves its
    // markers and name as they were.
    qor::markersArray m = three_markers();
    m.name = "kept";
    try {
        read_markers_xml(dir / "big.mrk", m);
        // ADD_FAILURE records the error and goes on, whereas FAIL would leave the test before the
        // remaining checks.
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.file, "markers_io");
    }
    EXPECT_EQ(m.size(), 3);
    EXPECT_EQ(m.name, "kept");
    write_file(dir / "neg.mrk", "<ObjectMarkers><NodesNumber>-4</NodesNumber></ObjectMarkers>");
    EXPECT_THROW(read_markers_xml(dir / "neg.mrk", m), qor::FileError);
    EXPECT_EQ(m.size(), 3);
}

TEST(Api_MarkerFiles, text_forms) {
    temp_folder dir;
    write_file(dir / "a.inm", "10 20 0 0 1\n");
    write_file(dir / "a.mpt", "10 20 0 0 1\n11 21 0 0 0\n12 22 0");
    write_file(dir / "a.apm", "1 2 3\n4 5");
    write_file(dir / "empty.mpt", "");
    // One array serves all the reads, so each size below also shows that a read replaces the
    // earlier markers and does not append to them.
    qor::markersArray m;
    m.function_name = "Cp";
    read_markers_file(dir / "a.inm", m, 512);
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m.markers[0].x, 10);
    // The .inm form counts y from the other edge of an image of the given height: 512 - 1 - 20 =
    // 491. The .mpt form ignores the height and keeps 20.
    EXPECT_EQ(m.markers[0].y, 491);
    EXPECT_TRUE(m.markers[0].active);
    EXPECT_EQ(m.markers[0].id, 1);
    EXPECT_EQ(m.function_name, "");
    read_markers_file(dir / "a.mpt", m, 512);
    ASSERT_EQ(m.size(), 2); // the incomplete group is dropped
    EXPECT_EQ(m.markers[0].y, 20);
    EXPECT_FALSE(m.markers[1].active);
    // An .apm group has three numbers, x, y and z, so "4 5" is incomplete and dropped.
    read_markers_file(dir / "a.apm", m, 0);
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m.x_present && m.y_present && m.z_present && !m.f_present);
    EXPECT_EQ(m.markers[0].z, 3);
    // An empty file is valid and gives no markers.
    read_markers_file(dir / "empty.mpt", m, 0);
    EXPECT_EQ(m.size(), 0);

    qor::markersArray out = three_markers();
    write_markers_file(dir / "w.mpt", out);
    // A .mpt line ends with the active flag. The 26 characters cover the first line, 21 with its
    // line end, and stop inside the second marker's 40.125.
    EXPECT_EQ(read_file(dir / "w.mpt").substr(0, 26), "10.5  20.25  0  0  1\n30  4");
    read_markers_file(dir / "w.mpt", m, 0);
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m.markers[1].x, 30);
    EXPECT_FALSE(m.markers[1].active);
}

TEST(Api_MarkerFiles, dispatch) {
    temp_folder dir;
    qor::markersArray m = three_markers();
    // The extension is matched without regard to case. An unknown extension or an empty path
    // writes nothing and raises no error.
    write_markers_file(dir / "caps.MRK", m);
    EXPECT_EQ(read_file(dir / "caps.MRK").rfind("<?xml", 0), 0u);
    write_markers_file(dir / "x.txt", m);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
    write_markers_file("", m);

    varnok_test::log_capture log;
    try {
        write_markers_file(dir / "missing/m.mrk", m);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.file, "markersImport");
        EXPECT_EQ(e.line, 43);
    }
    // The failure is reported twice, first by the inner writer and then by the dispatching
    // function, and the caller catches only the second. Names and numbers are compared exactly, so
    // changing what either place reports breaks this test.
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"File error! in:markers_io:145",
                                                       "File error! in:markersImport:43"}));
}

TEST(Api_MarkerFiles, unreadable_text_and_failed_writes) {
    // Root can read and write regardless of the mode bits, so the errors expected below would not
    // occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    temp_folder dir;
    write_file(dir / "locked.mpt", "1 2 0 0 1\n");
    chmod((dir / "locked.mpt").c_str(), 0);
    varnok_test::log_capture log;
    qor::markersArray m;
    EXPECT_THROW(read_markers_file(dir / "locked.mpt", m, 0), qor::FileError);
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"File error! in:markersImport:50",
                                                       "File error! in:markersImport:29"}));

    // A write that fails leaves the previous file.
    write_markers_file(dir / "keep.mrk", three_markers());
    std::string before = read_file(dir / "keep.mrk");
    // keep.mrk itself stays writable and only its folder is locked. The write must still fail,
    // which means that the writer has to create an entry in the folder and does not overwrite the
    // old file in place.
    chmod(dir.path().c_str(), 0555);
    qor::markersArray other = three_markers();
    other.length_unit = "m";
    EXPECT_THROW(write_markers_file(dir / "keep.mrk", other), qor::FileError);
    // EXPECT_THROW lets the test go on after a failure, so this line still runs and the folder's
    // entries can be removed again.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(read_file(dir / "keep.mrk"), before);
}

TEST(Api_Markers, copy_and_add_full) {
    qor::markersArray a = three_markers(), b;
    b.name = "own";
    // Takes over markers, flags and descriptions, but the target keeps its own name.
    b.copy_markers(a);
    EXPECT_EQ(b.name, "own");
    EXPECT_EQ(b.size(), 3);
    EXPECT_EQ(b.function_name, "Cp");
    EXPECT_TRUE(b.f_present && !b.z_present);
    qor::markersArray c;
    c.add_full(1, 2, 3, 4, true, 0);
    EXPECT_TRUE(c.x_present && c.y_present && c.z_present && c.f_present);
    EXPECT_EQ(c.markers[0].id, 1);
}

} // namespace
