// The program started as a user starts it, from an assembled program folder.
#include "program_run.h"

#include "api/image.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <filesystem>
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

// Opening enters the file's folder; the name given is taken in the folder the
// program was started in, before that.
TEST(Pictra_ProgramFolder, a_relative_path_on_the_command_line_opens_the_image) {
    assembled_program program;
    std::filesystem::create_directories(program.cwd + "/runs/day1");
    qor::register_plugins("*.2dio", nullptr);
    qor::image im;
    im.recreate(8, 4);
    im.data().name = "Pressure";
    write_image(im, program.cwd + "/runs/day1/run7.imp", "", true);
    const pictra_test::run_result r =
        pictra_test::run(program, {"--headless", "runs/day1/run7.imp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Cannot open"), std::string::npos) << r.err;
}

} // namespace
