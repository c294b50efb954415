// "Pictra --script" of the build's program folder, with every plug-in of it:
// an image opened and its features reported from the project menu.
#include "kel2d/image_features_report.h"

#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "program_run.h"
#include "varnok_test/ui_script.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A message box's text as the run's report line gives it.
std::string one_line(const std::string &text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string(" | ") : std::string(1, c);
    return out;
}

TEST(Kel2d_Script, image_features_of_an_opened_image) {
    qor::register_plugins("*.2dio", nullptr);
    varnok_test::temp_folder root;
    const std::string files = root / "files", cwd = root / "cwd", home = root / "home";
    for (const std::string &d : {files, cwd, home})
        fs::create_directories(d);
    // 6 x 5, v = x * y + 2, inside a ROI without its first row.
    qor::image im;
    im.recreate(6, 5);
    im.data().name = "Pressure";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            im.data()(x, y) = float(x * y + 2);
            im.roi()(x, y) = y > 0;
        }
    write_image(im, files + "/ramp.imp", "", true);

    // The report of the image as the program reads it.
    std::string expected;
    {
        varnok_test::ui_script script;
        qor::imagesList list(false);
        qor::image *back = read_image(list, files + "/ramp.imp", "", "", qor::qorRect{}, true);
        ASSERT_NE(back, nullptr);
        kel2d::image_features_report(*back);
        ASSERT_EQ(script.messages().size(), 1u);
        expected = script.messages()[0];
    }
    ASSERT_NE(expected.find("Active Region of Pressure Field"), std::string::npos) << expected;

    std::ofstream(files + "/run.txt") << "file ramp.imp\n"
                                         "menu File/Open...\n"
                                         "menu KEL Processing/Current Image Processing/Image "
                                         "Features...\n";
    const pictra_test::run_result r =
        pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home, root / "stderr.txt",
                                 {"--script", files + "/run.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(": " + one_line(expected) + " -> "), std::string::npos)
        << r.err << "\nwanted: " << one_line(expected);
}

} // namespace
