/*
 * Checks reading by sending masters through a file and by feeding hand-made text to the reader.
 * Round trips compare outlines, with as_read_back first applying to the original the changes that
 * a trip through the file makes. The error cases call zTecplotReader directly for its precise
 * error and then the plug-in's read function for the general one that replaces it. The last tests
 * watch the wait cursor and read cut or altered files.
 */
#include "api/string_utils.h"
#include "api_convert/tecplot_reader.h"
#include "avrel_fixture.h"
#include "master_outline.h"
#include "ui/cursor.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace avrel_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// The master with its field names in lower case and a block without data of
// a field filled with -1e10, as a file gives it back.
master_t as_read_back(const master_t& m) {
    master_t expected = m;
    for (int k = 0; k < int(expected.fields.size()); ++k) {
        // The cast relies on every field being scalar, which holds for the masters of these tests,
        // built with add_scalar.
        auto* f = static_cast<scalar_field*>(expected.fields[size_t(k)]);
        f->set_name(ascii_lower(f->name()));
        for (int b = 0; b < expected.blocks_number(); ++b)
            if (!f->has_data(b)) {
                // The block must be allocated before it can be filled. In mixed_master "p/p0" has
                // data on block 1 only, so blocks 0 and 2 get -1e10 at each node.
                expected.allocate_field_block(k, b);
                std::fill_n(f->blocks[b].data, expected.nodes_number(b), -1e10);
            }
    }
    return expected;
}

// The file goes into a folder of its own and is read into an empty master, so everything in the
// result came from the file.
master_t round_trip(master_t& m, int precision, bool scientific) {
    temp_folder dir;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_tecplot(dir / "f.dat", m, flow, features, precision, scientific);
    master_t back;
    read_back(dir / "f.dat", back);
    return back;
}

TEST(Avrel_ReadTecplot, a_written_master_comes_back) {
    struct Case {
        const char* name;
        master_t m;
        int precision;
        bool scientific;
    };
    // Sixty-fourths are exact at six decimals; seventeen digits keep any double.
    Case cases[] = {
        {"fixed, 6", mixed_master([](int k) { return k / 64.0 - 1; }), 6, false},
        {"scientific, 17", mixed_master([](int k) { return std::sqrt(k + 2.0) * 1e-3; }), 17, true},
    };
    // The cases are not const because write_tecplot takes its master by non-const reference. In
    // the first one the smallest step, 1/64 = 0.015625, uses exactly the six decimals written.
    for (Case& c : cases) {
        const master_t back = round_trip(c.m, c.precision, c.scientific);
        EXPECT_EQ(outline(back), outline(as_read_back(c.m))) << c.name;
        EXPECT_EQ(back.fields.size(), 3u) << c.name; // one field per name, "wind on" whole
    }
}

TEST(Avrel_ReadTecplot, field_names_take_the_case_of_the_first_zone_that_makes_them) {
    master_t grid, triangles;
    plane(grid, 0, 2, 1, V(), V(1, 0, 0), V());
    elements<3>(triangles, 0, {V(), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    for (master_t* m : {&grid, &triangles})
        set_values(*m, add_scalar(*m, "Cp"), 0, std::vector<double>(size_t(m->nodes_number(0)), 1));
    // The same "Cp" comes back in lower case from an ordered zone but unchanged from a
    // finite-element zone. The lower case in as_read_back therefore fits mixed_master, whose first
    // block is structured.
    EXPECT_EQ(round_trip(grid, 6, false).fields[0]->name(), "cp");
    EXPECT_EQ(round_trip(triangles, 6, false).fields[0]->name(), "Cp");
}

TEST(Avrel_ReadTecplot, a_user_field_x_leaves_the_nodes_where_they_are) {
    master_t m;
    // The nodes have x of 1 and 2 while the field "x" holds -5 to -8, so a reader that mixed up
    // the two columns would change the outline.
    plane(m, 0, 2, 2, V(1, 2, 3), V(1, 0, 0), V(0, 1, 0));
    set_values(m, add_scalar(m, "x"), 0, {-5, -6, -7, -8});
    EXPECT_EQ(outline(round_trip(m, 6, false)), outline(m));
}

// Builds the text the reader gives for a bad zone header; zones count from 0, so the second zone
// of a file is number 1.
std::string header_message(int zone, const char* title, const std::string& keyword) {
    return "at the header of the zone\nZone No: " + std::to_string(zone) +
           "\nZone Title: " + title + "\nKeyword: " + keyword;
}

TEST(Avrel_ReadTecplot, header_errors_and_the_two_log_entries) {
    // A complete zone of one point, so the cases that use it fail for what stands before or after
    // it.
    const std::string zone = "ZONE T=\"a\", I=1, F=POINT\n1 2 3\n";
    struct Case {
        std::string text;
        // The number the reader raises its error with, not a line of the text.
        int line;
        std::string message;
        // Blocks the master still holds after the failure: none, except where a good zone came
        // before the bad one.
        int blocks_left = 0;
    };
    // Each text breaks one thing. Passive variables count from 1, so with three variables both [0]
    // and [2, 4] name one that does not exist. The last case puts the good zone "a" before the bad
    // "b": the error is in zone 1, and one block is left.
    const Case cases[] = {
        {"VARIABLES = \"X\", \"Y\"\n" + zone, 92, "missing coordinate(s):  'z'"},
        {"VARIABLES = \"x\"\n" + zone, 92, "missing coordinate(s):  'y' 'z'"},
        {
            "VARIABLES = X, Y, Z\n" + zone,
            330,
            "at the header of the zone\nZone No: 0\nZone Title: "
            "zone\nKeyword: VARIABLES",
        },
        {"TITLE = t\n", 346,
         "at the header of the zone\nZone No: 0\nZone Title: zone\nKeyword: TITLE"},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"a\", I=1, DATAPACKING=BLOK\n1 2 3\n", 455,
         header_message(0, "a", "DATAPACKING BLOK")},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"a\", I=1, PASSIVEVARLIST=[0]\n1 2 3\n", 480,
         header_message(0, "a", "PASSIVEVARLIST")},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"a\", I=1, PASSIVEVARLIST=[2, 4]\n1 2 3\n", 480,
         header_message(0, "a", "PASSIVEVARLIST")},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"a\", ZONETYPE=FOO\n1 2 3\n", 402,
         header_message(0, "a", "ZONETYPE")},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"a\", ET=3\n1 2 3\n", 404,
         header_message(0, "a", "ET")},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"a\", I=x\n1 2 3\n", 417,
         header_message(0, "a", "I")},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=a\n1 2 3\n", 384,
         "at the header of the zone\nZone No: 0\nZone Title: zone\nKeyword: T"},
        {"VARIABLES = \"X\", \"Y\", \"Z\"\n" + zone +
             "ZONE T=\"b\", N=1, E=1, ET=TRIANGLE, F=FOO\n"
             "1 2 3\n1 1 1\n",
         455, header_message(1, "b", "F FOO"), 1},
    };
    temp_folder dir;
    for (const Case& c : cases) {
        varnok_test::write_file(dir / "f.dat", c.text);
        // The direct read and the plug-in's read each get a master of their own, so the block
        // count below reflects the first read alone.
        master_t m, m2;
        zTecplotReader reader;
        EXPECT_TRUE(throws<qor::ParseError>([&] { reader.read(dir / "f.dat", m); },
                                            "zTecplotReader", c.line, c.message))
            << c.text;
        EXPECT_EQ(m.blocks_number(), c.blocks_left) << c.text;

        // Capturing starts after the direct read, so the log holds the entries of the plug-in's
        // read: first the reader's precise message, then the general one that the caller receives.
        varnok_test::log_capture log;
        EXPECT_TRUE(throws<qor::FileError>([&] { read_back(dir / "f.dat", m2); }, "IO_avrel", 20,
                                           "File error!"))
            << c.text;
        EXPECT_EQ(log.texts(2), (std::vector<std::string>{
                                    c.message + " in:zTecplotReader:" + std::to_string(c.line),
                                    "File error! in:IO_avrel:20"}))
            << c.text;
    }

    master_t m;
    zTecplotReader reader;
    // The reader reports a missing file with its own number 106, which the plug-in's function
    // replaces by 20 just as it does for a parse error.
    EXPECT_TRUE(throws<qor::FileError>([&] { reader.read(dir / "missing.dat", m); },
                                       "zTecplotReader", 106, "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { read_back(dir / "missing.dat", m); }, "IO_avrel", 20,
                                       "File error!"));
}

TEST(Avrel_ReadTecplot, the_wait_cursor_ends_with_every_read) {
    temp_folder dir;
    varnok_test::write_file(dir / "good.dat", "VARIABLES = \"X\", \"Y\", \"Z\"\nZONE I=1\n1 2 3\n");
    // I=2 promises two points but only one row follows, so this read fails after the wait cursor
    // has been set.
    varnok_test::write_file(dir / "bad.dat", "VARIABLES = \"X\", \"Y\", \"Z\"\nZONE I=2\n1 2 3\n");
    master_t m;
    read_back(dir / "good.dat", m);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    EXPECT_THROW(read_back(dir / "bad.dat", m), qor::FileError);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    // The block of the good file stays, and the failed zone adds none.
    EXPECT_EQ(m.blocks_number(), 1);
}

// Every prefix of a good file, and bytes changed at random, either read or
// fail with the read function's own error.
TEST(Avrel_ReadTecplot, cut_and_changed_files_read_or_fail_cleanly) {
    // Quarters are exact at the three decimals written below.
    master_t source = mixed_master([](int k) { return k * 0.25; });
    temp_folder dir;
    const std::string path = dir / "f.dat";
    {
        qor::ambient_flow<double> flow;
        qor::mesh_features<double> features;
        write_tecplot(path, source, flow, features, 3, false);
    }
    const std::string good = varnok_test::read_file(path);
    // Only FileError is caught, so any other exception that leaves the read function fails the
    // test.
    auto try_read = [&](const std::string& bytes) {
        varnok_test::write_file(path, bytes);
        master_t m;
        try {
            read_back(path, m);
        } catch (const qor::FileError& e) {
            EXPECT_EQ(e.line, 20);
        }
        // Whether the read succeeded or stopped midway, each block that reached the master must
        // have a topology.
        for (int b = 0; b < m.blocks_number(); ++b)
            ASSERT_NE(m.topologies[size_t(b)], nullptr);
    };
    // Runs from the empty file, n = 0, to the whole one, n = good.size().
    for (size_t n = 0; n <= good.size(); ++n)
        try_read(good.substr(0, n));
    // A fixed seed gives the same changes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    // An array and not a pointer, because the text contains a zero byte: sizeof counts past it,
    // and the - 1 below leaves out only the terminator.
    const char bytes[] = "0123456789+-.eE ,\n\"#[]=ZzIJKNEFT\x00\xff";
    for (int round = 0; round < 1000; ++round) {
        std::string changed = good;
        // The limit is drawn again at each pass, so a round writes between one and four bytes,
        // with the smaller counts more likely. A write may hit the same place twice or put back
        // the byte already there.
        for (int k = 0; k < 1 + int(random() % 4); ++k)
            changed[random() % changed.size()] = bytes[random() % (sizeof bytes - 1)];
        try_read(changed);
    }
}

} // namespace
