// "Pictra --script FILE": the program of the build's program folder, with its
// own plug-ins, driven by a script file and ending by itself.
#include "program_run.h"

#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using pictra_test::run_result;

struct Pictra_Script : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    varnok_test::temp_folder root;
    std::string files = root / "files", cwd = root / "cwd", home = root / "home";

    void SetUp() override {
        for (const std::string& d : {files, cwd, home})
            fs::create_directories(d);
        // A 9 x 7 ramp rising by 3 a column.
        qor::image im;
        im.recreate(9, 7);
        im.data().name = "Pressure";
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                im.data()(x, y) = float(3 * x);
        write_image(im, files + "/ramp.imp", "", true);
    }

    // The script lies beside the images and is named relative to the program's
    // folder, so its own relative paths must be taken from its folder. No
    // --headless and no VARNOK_HEADLESS: the script alone runs without a display.
    run_result run(const std::string& text) {
        std::ofstream(files + "/run.txt") << text;
        return pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home,
                                        root / "stderr.txt", {"--script", "../files/run.txt"}, true,
                                        60);
    }

    std::vector<float> values(const std::string& name) {
        qor::imagesList list(false);
        qor::image* im = read_image(list, files + "/" + name, "", "", qor::qorRect{}, true);
        if (!im)
            return {};
        const auto& d = im->data();
        return std::vector<float>(d.data, d.data + d.count);
    }
};

TEST_F(Pictra_Script, opens_an_image_runs_an_operation_and_saves_the_result) {
    const run_result r = run("# the ramp's Sobel gradients, saved beside the script\n"
                             "file ramp.imp\n"
                             "menu File/Open...\n"
                             "dialog Simple (3x3) Gradients\n"
                             "  check 1692 1\n"
                             "  ok\n"
                             "menu Transform/3x3 Gradients Set...\n"
                             "save grad.imp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("not scripted"), std::string::npos) << r.err;
    const std::vector<float> v = values("grad.imp");
    ASSERT_EQ(v.size(), 63u) << r.err;
    // The edge pixels become 0; inside, the ramp's gradient is one positive value.
    const float inside = v[9 + 1];
    EXPECT_GT(inside, 0.f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool edge = x == 0 || y == 0 || x == 8 || y == 6;
            EXPECT_EQ(v[size_t(y * 9 + x)], edge ? 0.f : inside) << x << ", " << y;
        }
}

// Nothing answers the About box or the operation's dialog: both are accepted
// with their values, each said on stderr, and the run goes on to its end.
TEST_F(Pictra_Script, what_the_script_does_not_answer_takes_the_default_and_is_reported) {
    const run_result r = run("menu Help/About QOR Pictra...\n"
                             "file ramp.imp\n"
                             "menu File/Open...\n"
                             "menu Transform/3x3 Gradients Set...\n"
                             "save grad.imp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Pictra: dialog \"About\" not scripted: accepted with its current values"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Pictra: dialog \"Simple (3x3) Gradients\" not scripted: accepted"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(values("grad.imp").size(), 63u);
}

TEST_F(Pictra_Script, a_failing_script_names_the_step_and_its_line_and_exits_1) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"file ramp.imp\nmenu File/Open...\nmenu Z Eveveva/Foo\nsave grad.imp\n",
         "Pictra: ../files/run.txt:3: menu Z Eveveva/Foo: no menu item Z Eveveva/Foo\n"},
        // Read whole before anything runs: the save on line 1 never happens.
        {"save grad.imp\nmenu File/Open...\n  ok\n",
         "Pictra: ../files/run.txt:3: ok: cannot parse the line: ok follows no open dialog\n"},
        {"file ramp.imp\nmenu File/Open...\nanswer yes\nsave grad.imp\n",
         "Pictra: ../files/run.txt:3: message box: scripted answer not used\n"},
    };
    for (const auto& c : cases) {
        fs::remove(files + "/grad.imp");
        const run_result r = run(c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(files + "/grad.imp"),
                  std::string(c.error).find("answer") != std::string::npos)
            << c.text;
    }
    const run_result missing =
        pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home, root / "stderr.txt",
                                 {"--script", files + "/absent.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Pictra: cannot read the script " + files + "/absent.txt"),
              std::string::npos)
        << missing.err;
}

} // namespace
