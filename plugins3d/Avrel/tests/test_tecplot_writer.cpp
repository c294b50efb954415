/*
 * Checks the text that write_tecplot produces and what it leaves on disk when it fails. The text
 * tests build a small master with the fixture's helpers and compare what written() returns, first
 * as a whole file and then by fragments that must be present or absent. The failure tests put
 * known bytes at the target path, provoke an error and expect those bytes unchanged. The source
 * and number given with an expected exception also appear in the logged message, so they have to
 * match the writer.
 */
#include "avrel_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "write_past_limit.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace avrel_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;

// Passes a default flow and default features, so the failure tests give only a path and a master.
void write(const std::string& path, master_t& m, int precision = 6, bool scientific = false) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write_tecplot(path, m, flow, features, precision, scientific);
}

TEST(Avrel_WriteTecplot, a_structured_block_without_fields) {
    master_t m;
    plane(m, 0, 2, 3, V(0.5, 1, 0), V(0.5, 0, 0), V(0, 1, 0));
    EXPECT_EQ(written(m), "TITLE = \"MM/DD/YY\"\n"
                          "VARIABLES =  \"X\", \"Y\", \"Z\"\n"
                          "ZONE  T=\"Zone_0\",I=2,J=3,K=1,F= POINT\n"
                          " 0.500000   1.000000   0.000000\n"
                          " 1.000000   1.000000   0.000000\n"
                          " 0.500000   2.000000   0.000000\n"
                          " 1.000000   2.000000   0.000000\n"
                          " 0.500000   3.000000   0.000000\n"
                          " 1.000000   3.000000   0.000000\n"
                          "\n");
}

TEST(Avrel_WriteTecplot, rules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each text of present has to occur in the output and none of absent may. A text that spans a
    // line end also fixes which row follows a zone header.
    struct Case {
        const char* name;
        std::function<void(master_t&)> build;
        bool scientific;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"no data on a block: -1e10 at each node",
         [](master_t& m) {
             plane(m, 0, 1, 1, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
             // Only block 0 gets values of p, but the variable list serves the whole file, so both
             // nodes of block 1 still need a fourth column.
             plane(m, 1, 2, 1, V(1, 1, 1), V(1, 0, 0), V(0, 1, 0));
             set_values(m, add_scalar(m, "p"), 0, {2.5});
         },
         false,
         {" 0.000000   0.000000   0.000000 2.500000\n",
          "\"Zone_1\",I=2,J=1,K=1,F= POINT\n 1.000000   1.000000   1.000000 -10000000000.000000\n"
          " 2.000000   1.000000   1.000000 -10000000000.000000\n"},
         {}},
        {"the system's fields stay out, \"$\" is written",
         [](master_t& m) {
             // Normals and a selection put the system's own fields into the master. Names that
             // begin with "$_" must not appear, while the plain name "$" must, so a test of the
             // first character alone would drop too much.
             plane(m, 0, 1, 1, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
             m.compute_normals();
             add_selection(m);
             set_values(m, add_scalar(m, "$"), 0, {7});
         },
         false,
         {"VARIABLES =  \"X\", \"Y\", \"Z\", \"$\"\n", " 7.000000\n"},
         {"$_"}},
        {"quadrilaterals",
         [](master_t& m) {
             // Node indices count from 0 in the master and from 1 in the file: 0, 1, 3, 2 comes
             // out as 1 2 4 3.
             elements<4>(m, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0)}, {{0, 1, 3, 2}});
         },
         false,
         {"ZONE  T=\"Zone_0\",N=4,E=1,ET=QUADRILATERAL,F=FEPOINT\n", "\n 1  2  4  3  \n\n"},
         {}},
        {"triangles",
         [](master_t& m) {
             elements<3>(m, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
         },
         false,
         {"ZONE  T=\"Zone_0\",N=3,E=1,ET=TRIANGLE,F=FEPOINT\n", "\n 1  2  3  \n\n"},
         {}},
        {"fixed",
         [](master_t& m) { plane(m, 0, 1, 1, V(0.5, 0.5, 0.5), V(), V()); },
         false,
         {" 0.500000   0.500000   0.500000\n"},
         {}},
        {"scientific",
         [](master_t& m) { plane(m, 0, 1, 1, V(0.5, 0.5, 0.5), V(), V()); },
         true,
         {" 5.000000e-01   5.000000e-01   5.000000e-01\n"},
         {}},
        {"NaN and infinity are no values",
         [=](master_t& m) {
             // The three coordinates and the field value are all non-finite, so the -1e10 rule is
             // checked for both kinds of column.
             plane(m, 0, 1, 1, V(nan, inf, -inf), V(), V());
             set_values(m, add_scalar(m, "p"), 0, {nan});
         },
         true,
         {" -1.000000e+10   -1.000000e+10   -1.000000e+10 -1.000000e+10\n"},
         {"nan", "inf"}},
        {"a quote or a line end in a name",
         [](master_t& m) {
             // The name is written between quotes on one line; a raw quote or line end would close
             // it early. Each such character becomes one '_', so the length stays the same.
             plane(m, 0, 1, 1, V(), V(), V());
             add_scalar(m, "a\"b\nc\rd");
         },
         false,
         {", \"a_b_c_d\"\n"},
         {}},
    };
    for (const Case& c : cases) {
        master_t m;
        c.build(m);
        const std::string text = written(m, 6, c.scientific);
        for (const std::string& part : c.present)
            EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
        for (const std::string& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
    }
}

TEST(Avrel_WriteTecplot, failures_leave_the_previous_file) {
    temp_folder dir;
    const std::string path = dir / "f.dat";
    varnok_test::write_file(path, "previous");

    // The empty master is refused before the path matters: the missing folder below gives 32 as
    // well. Number 34 needs a master with a block.
    master_t empty;
    varnok_test::log_capture log;
    EXPECT_TRUE(throws<qor::FileError>([&] { write(path, empty); }, "IO_avrel", 32, "File error!"));
    EXPECT_TRUE(log.contains("File error! in:IO_avrel:32", 2));
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "missing/f.dat", empty); }, "IO_avrel", 32,
                                       "File error!"));

    master_t m;
    plane(m, 0, 1, 1, V(), V(), V());
    EXPECT_TRUE(throws<qor::FileError>([&] { write(dir / "missing/f.dat", m); }, "IO_avrel", 34,
                                       "File error!"));

    // Block 0 can be written and block 1 cannot, so a partly valid master must not replace the
    // file either.
    m.set_nodes_number(1, 2); // a block without topology
    EXPECT_TRUE(throws<qor::StateError>([&] { write(path, m); }, "field", 870, "State error!"));
    EXPECT_EQ(varnok_test::read_file(path), "previous");
}

// The file may grow to a few kilobytes only: the write fails part way.
TEST(Avrel_WriteTecplot, a_write_that_fails_part_way_leaves_the_previous_file) {
    temp_folder dir;
    const std::string path = dir / "f.dat";
    const std::string previous(9000, 'p');
    varnok_test::write_file(path, previous);

    write_past_limit::expect_file_error(
        [&] {
            master_t m;
            // 10,000 rows of at least 32 bytes make 320,000 bytes or more, far past the limit.
            plane(m, 0, 100, 100, V(), V(1, 0, 0), V(0, 1, 0));
            write(path, m);
        },
        127);
    EXPECT_EQ(varnok_test::read_file(path), previous);
}

} // namespace
