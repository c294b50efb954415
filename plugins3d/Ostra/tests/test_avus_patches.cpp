// The boundary-condition reader: the type table, matching the wanted type, and
// the lines the file may hold.
#include "ostra/avus_patches.h"

#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Four lines come before the first group. Each group is then a line of patch numbers, a part name,
// a type and the parameter lines of that type.
const std::string header = "AVUS boundary conditions\nh2\nh3\nh4\n";

struct Avus_Patches : testing::Test {
    varnok_test::temp_folder dir;
    std::vector<avus_patch> patches;
    std::string out;

    // The patches are cleared before each read, so what a test sees comes from its last call
    // alone.
    void read(const std::string &text, const std::string &wanted = "solid wall") {
        varnok_test::write_file(dir / "w.bc", text);
        patches.clear();
        testing::internal::CaptureStdout();
        read_avus_patches(dir / "w.bc", patches, wanted);
        out = testing::internal::GetCapturedStdout();
    }
    std::vector<int> numbers() const {
        std::vector<int> n;
        for (const auto &p : patches)
            n.push_back(p.patch);
        return n;
    }
};

// Each type followed by its parameter lines, then a solid wall group that is
// found only when every group before it skipped exactly its lines.
TEST_F(Avus_Patches, every_branch_of_the_type_table_skips_its_lines) {
    // The number of lines can depend on the parameters as well as the type: user has four lines
    // when the first is s-line but two when it is other, and sink has five or seven. Some types
    // are therefore listed more than once.
    const struct {
        const char *type;
        const char *parameters;
    } cases[] = {
        {"farfield", "a\nb\nc\nd\n"},
        {"Periodic", "a\nb\nc\nd\n"},
        {"reflect", "a\nb\nc\nd\ne\n"},
        {"user s", "s-line\nb\nc\nd\n"},
        {"user x", "other\nb\n"},
        {"solid wall", "inflow\nb\nc\nd\ne\n"},
        {"SOLID", "g\nb\nc\nd\ne\n"},
        {"soldier", "x\nb\nc\n"},
        {"sink", "a\nb\nc\nn-line\ne\n"},
        {"sink", "b-line\nb\nc\nd\ne\n"},
        {"sink", "a\nb\nc\nd\ne\nf\ng\n"},
        {"source", "a\nb\nc\nd\ne\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The second group's numbers are written as -3 -4 and must come back as 3 and 4.
        read(header + "1 2\nfirst part\n" + c.type + "\n" + c.parameters +
             "-3 -4\nwing\nSolid Wall\nw1\nw2\nw3\n");
        // SOLID and soldier are skipped like solid types but are not the wanted type, so only the
        // full name brings patches 1 and 2.
        const bool first_is_wall = std::string(c.type) == "solid wall";
        const std::vector<int> found = first_is_wall ? std::vector<int>{1, 2, 3, 4}
                                                     : std::vector<int>{3, 4};
        EXPECT_EQ(numbers(), found);
        if (first_is_wall)
            continue;
        ASSERT_EQ(patches.size(), 2u);
        EXPECT_EQ(patches[0].part_name, "wing");
        // The type keeps the capitals of the file, although the match ignores case.
        EXPECT_EQ(patches[0].bc_type, "Solid Wall");
        // Every group is printed, including those whose type was not wanted.
        EXPECT_EQ(out, "Part 1: nbc = 2, bc[] = 1 2\nPart 2: nbc = 2, bc[] = 3 4\n");
    }
}

TEST_F(Avus_Patches, the_type_matches_without_case_but_not_with_a_blank) {
    // The blank after the first type keeps patch 5 out, yet its three parameter lines must still
    // be skipped for patch 7 to be found.
    const std::string body = "5\n  body with a name\nsolid wall \nw1\nw2\nw3\n7\nfin\nsOlId WaLl\nw1\nw2\nw3\n";
    read(header + body);
    EXPECT_EQ(numbers(), (std::vector<int>{7}));
    // An empty number line followed by a name and a type is a group with no patches, not the end
    // of the file.
    read(header + "\nempty\nsolid wall\nw1\nw2\nw3\n");
    EXPECT_TRUE(patches.empty());
    EXPECT_EQ(out, "Part 1: nbc = 0, bc[] =\n");
    // With the blank in the wanted type the result turns round: 5 matches and 7 does not.
    read(header + body, "SOLID WALL ");
    ASSERT_EQ(numbers(), (std::vector<int>{5}));
    EXPECT_EQ(patches[0].part_name, "body with a name");
}

TEST_F(Avus_Patches, faults_print_and_list_nothing) {
    // A blank in front makes the type unknown, whereas one at the end does not. It also shows as
    // the second blank in the message.
    read(header + "1\nname\n solid wall\nw1\nw2\nw3\n");
    EXPECT_EQ(out, "Unknown bc type  solid wall!\n");
    EXPECT_TRUE(patches.empty());
    read("h1\nh2\nh3\n");
    EXPECT_EQ(out, "AVUS bc file incomplete!\n");
    // farfield needs four parameter lines and finds two.
    read(header + "1\nname\nfarfield\na\nb\n");
    EXPECT_EQ(out, "AVUS bc file incomplete!\n");
    EXPECT_TRUE(patches.empty());
    // Only the missing file throws here; the faults above print a message and return.
    EXPECT_TRUE(varnok_test::throws<qor::FileError>(
        [&] { read_avus_patches(dir / "none.bc", patches, "solid wall"); }, "avus_patches", 18,
        "File error!"));
}

// Line ends of either kind, blank lines after the last group, long lines and
// many numbers all read as the plain file does.
TEST_F(Avus_Patches, line_ends_trailing_blanks_long_lines_and_many_numbers) {
    const std::string plain = header + "1 2\nwing\nsolid wall\nw1\nw2\nw3\n3\nfin\nsolid wall\nw1\nw2\nw3\n";
    read(plain);
    const std::vector<int> expected = numbers();
    const std::string printed = out;
    ASSERT_EQ(expected, (std::vector<int>{1, 2, 3}));
    std::string crlf;
    for (char c : plain)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The blank lines added at the end must not be printed as further empty parts.
    for (const std::string &text : {crlf, plain + "\n", plain + "\n  \n\n", crlf + "\r\n"}) {
        read(text);
        EXPECT_EQ(numbers(), expected);
        EXPECT_EQ(out, printed);
    }
    std::string many, listed;
    for (int i = 1; i <= 30; ++i) {
        many += " " + std::to_string(-i);
        listed += " " + std::to_string(i);
    }
    const std::string long_name(300, 'n');
    // Thirty numbers bring the message about the array size, but all of them are still listed and
    // stored.
    read(header + many + "\n" + long_name + "\nsolid wall\n" + std::string(500, 'p') + "\nq\nr\n");
    EXPECT_EQ(out, "AVUS reader: need to increase bc array size in PART!\nPart 1: nbc = 30, bc[] =" +
                       listed + "\n");
    ASSERT_EQ(patches.size(), 30u);
    EXPECT_EQ(patches[29].patch, 30);
    // The name of 300 characters is cut to 79.
    EXPECT_EQ(patches[0].part_name, long_name.substr(0, 79));
}

} // namespace
