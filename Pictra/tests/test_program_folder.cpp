// The program started as a user starts it, from an assembled program folder.
#include "program_run.h"

#include <gtest/gtest.h>

namespace {

using pictra_test::assembled_program;
using varnok_test::read_file;

TEST(Pictra_ProgramFolder, operations_load_from_the_program_folder_never_the_current_one) {
    assembled_program program;
    const pictra_test::run_result r = pictra_test::run(program, {"--headless"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The help collection written at start names the help files of what loaded.
    const std::string collection = read_file(program.bin + "/Pictra.col");
    EXPECT_NE(collection.find(">edit2d.chm<"), std::string::npos) << collection;
    EXPECT_NE(collection.find(">BConvert.chm<"), std::string::npos);
    EXPECT_EQ(collection.find("decoy"), std::string::npos);
}

TEST(Pictra_ProgramFolder, a_missing_file_on_the_command_line_is_named_and_the_program_fails) {
    assembled_program program;
    const std::string missing = program.root / "absent/run7.spe";
    const pictra_test::run_result r = pictra_test::run(program, {"--headless", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot open " + missing), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The file does not exist."), std::string::npos);
}

} // namespace
