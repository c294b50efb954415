// "Pictra --script FILE": the program of the build's program folder, with its
// own plug-ins, driven by a script file and ending by itself.
#include "program_run.h"

#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <cairo.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;
using pictra_test::run_result;

// The example script of the README's Scripts section: its first indented block.
std::string readme_example() {
    // The path comes from a macro that the build has to define.
    std::ifstream in(VARNOK_README);
    std::string line, text;
    bool in_section = false;
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix. The section ends at the next "## " heading,
        // while deeper headings such as "### " do not match.
        if (line.rfind("## ", 0) == 0) {
            if (in_section)
                break;
            in_section = line == "## Scripts";
        } else if (in_section && line.rfind("    ", 0) == 0) {
            // Only the four spaces of the block are cut, so the further indentation of a dialog's
            // lines stays in the script.
            text += line.substr(4) + "\n";
        } else if (in_section && !text.empty() && !line.empty()) {
            // Ends at the first unindented line with text in it. Blank lines are skipped without
            // ending the block, and text before the block is passed over because nothing has been
            // collected yet.
            break;
        }
    }
    return text;
}

// 0x00RRGGBB pixels, rows from the top, of a PNG or of a 24-bit BMP file.
struct pixels {
    // A file that could not be read leaves rgb empty, so callers check its size before comparing
    // two pictures.
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
};

pixels read_png(const std::string& path) {
    pixels p;
    // cairo returns a surface even on failure, with the error in its status, so it is destroyed on
    // both paths.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        // Rows are stepped by the stride, in bytes, which may be larger than the width times 4.
        // The mask drops the top byte, which is not part of the colour.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.rgb.push_back(
                    reinterpret_cast<const std::uint32_t*>(data + size_t(y) * stride)[x] &
                    0xFFFFFFu);
    }
    cairo_surface_destroy(s);
    return p;
}

pixels read_bmp(const std::string& path) {
    const std::string b = varnok_test::read_file(path);
    // Reads four bytes, lowest first: 40 01 00 00 in hex gives 0x140, which is 320. The cast to
    // unsigned char keeps bytes from 0x80 up from being sign-extended. The caller must have
    // checked the length.
    auto le = [&](size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[at + size_t(i)]);
        return v;
    };
    pixels p;
    // The length is tested first, so the header reads that follow stay inside the string. The bit
    // count has two bytes, hence the mask on the four that le reads.
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0 || (le(28) & 0xFFFFu) != 24)
        return p;
    p.width = int(le(18));
    p.height = int(le(22));
    // BMP rows are padded to a multiple of 4 bytes: 9 pixels take 27 bytes and a stride of 28, 640
    // pixels take 1920 and need no padding.
    const size_t offset = le(10), stride = (size_t(p.width) * 3 + 3) / 4 * 4;
    if (b.size() < offset + stride * size_t(p.height))
        return {};
    for (int y = 0; y < p.height; ++y) {
        // The rows lie bottom first in the file, so y = 0 takes the last one; this gives the same
        // order as read_png.
        const size_t row = offset + size_t(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x) {
            const auto* q = reinterpret_cast<const unsigned char*>(b.data() + row + size_t(x) * 3);
            // The bytes are stored blue, green, red; the shifts put them into 0x00RRGGBB.
            p.rgb.push_back(std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 |
                            std::uint32_t(q[2]) << 16);
        }
    }
    return p;
}

struct Pictra_Script : testing::Test {
    // Registers the plug-ins in the test process, which writes ramp.imp and reads the results
    // itself; the program runs as a process of its own.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    varnok_test::temp_folder root;
    // These are built from root, which therefore has to be declared before them.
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
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the program starts. A second run in the same test overwrites the
        // file.
        std::ofstream(files + "/run.txt") << text;
        return pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home,
                                        root / "stderr.txt", {"--script", "../files/run.txt"}, true,
                                        60);
    }

    // Gives the values row by row, 63 for the 9 x 7 ramp, or an empty vector when the image cannot
    // be read. They are copied, so the result does not depend on the list, which ends with the
    // call.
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
    // Answers stand before the step that needs them: the file name before the menu item that opens
    // the file dialog, and the dialog's settings before the item that shows that dialog.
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
            // On 9 x 7 pixels this leaves 7 x 5 inner ones, which must all hold the value taken
            // from (1, 1).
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
    // The result is still saved, so the dialogs nobody answered did not stop the run.
    EXPECT_EQ(values("grad.imp").size(), 63u);
}

TEST_F(Pictra_Script, the_readmes_example_script_runs) {
    const std::string example = readme_example();
    // Also catches an empty example, which is what readme_example gives when the section or its
    // block is not found.
    ASSERT_NE(example.find("menu File/Open..."), std::string::npos) << example;
    const run_result r = run(example);
    ASSERT_EQ(r.status, 0) << r.err;
    // This ties the README to the fixture: its script has to work with the files made here, save
    // grad.imp and write grad.png at 320 x 240.
    EXPECT_EQ(values("grad.imp").size(), 63u);
    const pixels shot = read_png(files + "/grad.png");
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 240);
}

// The picture is the view's bitmap export at the size asked for, pixel for pixel.
TEST_F(Pictra_Script, picture_writes_the_views_export_as_png_at_the_size_given) {
    // Both pictures come from one run and the same open image; the file line before the export
    // answers its dialog.
    const run_result r = run("file ramp.imp\n"
                             "menu File/Open...\n"
                             "picture view.png 640 480\n"
                             "file view.bmp\n"
                             "menu File/Export...\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const pixels png = read_png(files + "/view.png"), bmp = read_bmp(files + "/view.bmp");
    EXPECT_TRUE(fs::exists(files + "/view.bmp")) << r.err;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(bmp.width, 640);
    EXPECT_EQ(bmp.height, 480);
    // Makes sure that the comparison below is not one of two empty pictures.
    ASSERT_EQ(png.rgb.size(), size_t(640 * 480));
    EXPECT_TRUE(png.rgb == bmp.rgb);
    // The image is in it: many colours, not the background alone.
    std::set<std::uint32_t> colours(png.rgb.begin(), png.rgb.end());
    std::printf("picture of the ramp: %zu colours\n", colours.size());
    EXPECT_GT(colours.size(), 8u);

    // A new process, so the image opened by the first run is not open here.
    const run_result none = run("picture view.png\n");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Pictra: ../files/run.txt:1: picture view.png: No image is open\n"),
              std::string::npos)
        << none.err;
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
        // The cases share one folder, so a result left by one would be taken for the next one's;
        // removing a file that is not there is no error.
        fs::remove(files + "/grad.imp");
        const run_result r = run(c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // Only the third error text contains "answer". There all the steps ran, the save included,
        // and the unused answer was reported afterwards; in the other two the save must not have
        // happened.
        EXPECT_EQ(fs::exists(files + "/grad.imp"),
                  std::string(c.error).find("answer") != std::string::npos)
            << c.text;
    }
    // Calls run_program itself, because run would first write a script file.
    const run_result missing =
        pictra_test::run_program(pictra_test::bin_dir + "/Pictra", cwd, home, root / "stderr.txt",
                                 {"--script", files + "/absent.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Pictra: cannot read the script " + files + "/absent.txt"),
              std::string::npos)
        << missing.err;
}

} // namespace
