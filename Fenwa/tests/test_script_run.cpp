// "Pictra --script": the image program of the build's program folder, with
// this module among its plug-ins, running the operations' windows.
#include "fenwa_fixtures.h"
#include "texture_fixtures.h"

#include "varnok_test/program_run.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace fenwa_test;

const int nx = 128, ny = 96;
const texture paint(5, 2.0);

struct Fenwa_Script : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    varnok_test::temp_folder root;
    std::string cwd = root / "elsewhere", home = root / "home";

    void SetUp() override {
        for (const std::string &d : {cwd, home})
            fs::create_directories(d);
        // The distorted image shows the reference moved by (1.4, -0.7) pixels.
        auto a = image_of(sample_bitmap(nx, ny, paint, 0.5, 1));
        auto b = image_of(distorted_bitmap(nx, ny, paint, constant_shift(1.4, -0.7), 0.5, 2));
        a->data().name = "a_off_sens";
        b->data().name = "b_on_sens";
        write_image(*a, root / "a_off_sens.imp", "", true);
        write_image(*b, root / "b_on_sens.imp", "", true);
    }
    // The script lies beside the images; the program runs elsewhere.
    varnok_test::run_result run(const std::string &steps) {
        std::ofstream(root / "run.txt") << "file a_off_sens.imp\n"
                                           "menu File/Open...\n"
                                           "file b_on_sens.imp\n"
                                           "menu File/Open...\n"
                                        << steps;
        return varnok_test::run_program(varnok_test::bin_dir + "/Pictra", cwd, home,
                                        root / "stderr.txt", {"--script", root / "run.txt"}, false,
                                        120);
    }
    std::unique_ptr<qor::image> read(const std::string &file) {
        qor::imagesList list(false);
        qor::image *im = read_image(list, root / file, "", "", qor::qorRect{}, true);
        if (!im)
            return nullptr;
        return std::make_unique<qor::image>(*im);
    }
};

// Every node of the displacement file that is valid, a cell away from the
// border, against the shift; answers the rms error.
double displacement_rms(const std::string &text, int &nodes) {
    std::istringstream in(text);
    std::string line;
    double s = 0;
    nodes = 0;
    while (std::getline(in, line)) {
        double x, y, u, v, l, i;
        int g;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %d", &x, &y, &u, &v, &l, &i, &g) !=
                7 ||
            !g || x < 16 || y < 16 || x >= nx - 16 || y >= ny - 16)
            continue;
        s += std::pow(u - 1.4, 2) + std::pow(v + 0.7, 2);
        ++nodes;
    }
    return nodes ? std::sqrt(s / nodes) : 1e9;
}

TEST_F(Fenwa_Script, the_window_runs_the_alignment_and_the_result_is_saved) {
    const varnok_test::run_result r = run("window Fenwa\n"
                                          "  check \"Calculate ratio\" 0\n"
                                          "  choose \"Type:\" Pyramid\n"
                                          "  set \"Iterations:\" 2\n"
                                          "  press Ok\n"
                                          "menu Fenwa/Fenwa\n"
                                          "save aligned.imp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The window's preselected displacement file, beside the distorted image.
    int nodes = 0;
    const double rms =
        displacement_rms(varnok_test::read_file(root / "b_on_sens_f_disp.dat"), nodes);
    std::printf("script run: displacement rms error %.4f px over %d nodes\n", rms, nodes);
    EXPECT_GT(nodes, 20);
    EXPECT_LT(rms, 0.15);
    auto aligned = read("aligned.imp"), reference = read("a_off_sens.imp");
    ASSERT_TRUE(aligned && reference);
    EXPECT_EQ(aligned->data_const().name, "b_on_sens_aligned");
    double s = 0;
    int n = 0;
    for (int y = 16; y < ny - 16; ++y)
        for (int x = 16; x < nx - 16; ++x) {
            s += std::pow(aligned->data_const()(x, y) - reference->data_const()(x, y), 2);
            ++n;
        }
    const double image_rms = std::sqrt(s / n) / 200.0;
    std::printf("script run: aligned image rms difference %.4f of the range\n", image_rms);
    EXPECT_LT(image_rms, 0.03);
}

TEST_F(Fenwa_Script, the_choosers_answer_and_a_failed_list_fails_the_run) {
    std::ofstream(root / "runs.lst") << "a_off_sens.imp b_on_sens.imp\n";
    const varnok_test::run_result r = run("window Fenwa\n"
                                          "  press \"...\"\n"
                                          "  press Ok\n"
                                          "file out.dat\n"
                                          "menu Fenwa/Fenwa\n"
                                          "window Fenwa\n"
                                          "  set \"File List:\" " +
                                          root / "runs.lst" +
                                          "\n"
                                          "  press \"...\" 2\n"
                                          "  press Ok\n"
                                          "file mean.imp\n"
                                          "menu Fenwa/Fenwa Massive\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(root / "out.dat"));
    auto mean = read("mean.imp");
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->nx, nx);

    const varnok_test::run_result failed = run("window Fenwa\n"
                                               "  set \"File List:\" " +
                                               root / "missing.lst" +
                                               "\n"
                                               "  press Ok\n"
                                               "menu Fenwa/Fenwa Massive\n");
    EXPECT_NE(failed.status, 0);
    EXPECT_NE(failed.err.find("Fenwa:File error! error!"), std::string::npos) << failed.err;
}

// A 768 x 512 paint of values 200 to 1000 and its copy moved through a known
// smooth field, through the program as a user would run them.
struct Fenwa_EndToEnd : Fenwa_Script {
    static constexpr int w = 768, h = 512;
    texture fine{17, 2.0, 150};
    double range = 800;

    // The paint moved through the motion, written under the name.
    void write_moved(const motion &u, const std::string &name, unsigned seed) {
        // The texture is about 100 +- 52 (one standard deviation): 200 to 1000 within 3.
        const auto paint = [&](double x, double y) { return 600.0 + 2.5 * (fine(x, y) - 100.0); };
        auto im = image_of(sample_bitmap(
            w, h,
            [&](double x, double y) {
                double dx, dy;
                u(x, y, dx, dy);
                return paint(x - dx, y - dy);
            },
            4.0, seed));
        im->data().name = name;
        write_image(*im, root / (name + ".imp"), "", true);
    }
    void write_pair(const motion &u, unsigned noise = 3) {
        write_moved(constant_shift(0, 0), "a_off_sens", noise);
        write_moved(u, "b_on_sens", noise + 1);
    }
    varnok_test::run_result align(bool ratio, int iterations, bool phase) {
        return run(std::string("window Fenwa\n  check \"Calculate ratio\" ") + (ratio ? "1" : "0") +
                   "\n  check \"Phase convolve\" " + (phase ? "1" : "0") +
                   "\n  choose \"Type:\" Pyramid\n  set \"Iterations:\" " +
                   std::to_string(iterations) + "\n  set \"Displacement map:\" " +
                   root / "field.dat" + "\n  press Ok\nmenu Fenwa/Fenwa\nsave result.imp\n");
    }
    // Valid nodes of the displacement file a cell away from the border against the motion.
    void field_errors(const motion &u, double &rms, double &worst, int &nodes, int margin = 16) {
        std::istringstream in(varnok_test::read_file(root / "field.dat"));
        std::string line;
        double s = 0;
        worst = 0;
        nodes = 0;
        while (std::getline(in, line)) {
            double x, y, du, dv, l, i;
            int g;
            if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %d", &x, &y, &du, &dv, &l, &i,
                            &g) != 7 ||
                !g || x < margin || y < margin || x >= w - margin || y >= h - margin)
                continue;
            double dx, dy;
            true_displacement(u, x, y, dx, dy);
            const double e = std::hypot(du - dx, dv - dy);
            s += e * e;
            worst = std::max(worst, e);
            ++nodes;
        }
        rms = nodes ? std::sqrt(s / nodes) : 1e9;
    }
    // The saved result against the reference (or against 1 for a ratio) at interior pixels.
    double result_rms(bool ratio) {
        auto res = read("result.imp"), ref = read("a_off_sens.imp");
        if (!res || !ref)
            return 1e9;
        double s = 0;
        int n = 0;
        for (int y = 16; y < h - 16; ++y)
            for (int x = 16; x < w - 16; ++x) {
                if (res->bkgr_const()(x, y))
                    continue;
                const double d = ratio
                                     ? res->data_const()(x, y) - 1.0
                                     : (res->data_const()(x, y) - ref->data_const()(x, y)) / range;
                s += d * d;
                ++n;
            }
        return n ? std::sqrt(s / n) : 1e9;
    }
};

// A paint: the seeds of its texture and of the noise of its two images.
struct paint_seeds {
    unsigned texture, noise;
};

constexpr paint_seeds first_paint{17, 3};

struct Fenwa_EndToEndPaint : Fenwa_EndToEnd, testing::WithParamInterface<paint_seeds> {};

TEST_P(Fenwa_EndToEndPaint, a_smooth_field_is_recovered_through_the_program) {
    // The first case is the window's defaults ("Phase convolve", one level):
    // its cells are tapered before the whitening, else their padded edges
    // hold the peak at no shift and one level misses shifts of pixels. Near
    // the border the coarse levels have no cells and their fill carries the
    // last measured vectors outwards; the finest level measures what that
    // left, and keeping those cells (no outlier rejection on a level that
    // measures a residual) brings 8 px within 0.3 px there. 64 px from the
    // border three levels hold 0.1 px rms and 0.3 px at worst. The phase
    // cases hold on paints other than the first too; plain mode's worst node
    // at one level varies more with the paint and is held on the first.
    struct run_case {
        double amplitude;
        int iterations;
        bool ratio, phase;
        double field_rms, field_worst, image_rms;
    };
    const run_case cases[] = {
        {3.0, 1, false, true, 0.1, 0.3, 0.02},   {3.0, 3, false, true, 0.06, 0.3, 0.02},
        {3.0, 3, true, true, 0.06, 0.3, 0.02},   {8.0, 3, false, true, 0.1, 0.3, 0.02},
        {3.0, 1, false, false, 0.06, 0.2, 0.02}, {8.0, 3, false, false, 0.1, 0.3, 0.02}};
    const paint_seeds s = GetParam();
    for (const run_case &c : cases) {
        if (!c.phase && s.texture != first_paint.texture)
            continue;
        SCOPED_TRACE("paint " + std::to_string(s.texture) + ", field of " +
                     std::to_string(int(c.amplitude)) + " px, iterations " +
                     std::to_string(c.iterations));
        fine = texture(s.texture, 2.0, 150);
        const motion u = wavy(c.amplitude, 900.0);
        write_pair(u, s.noise);
        const varnok_test::run_result r = align(c.ratio, c.iterations, c.phase);
        ASSERT_EQ(r.status, 0) << r.err;
        double rms = 0, worst = 0;
        int nodes = 0;
        field_errors(u, rms, worst, nodes);
        double inner_rms = 0, inner_worst = 0;
        int inner_nodes = 0;
        field_errors(u, inner_rms, inner_worst, inner_nodes, 64);
        const double image = result_rms(c.ratio);
        std::printf("program, paint %u, field of %.0f px, iterations %d%s%s: %d nodes, rms error "
                    "%.4f px, worst %.4f px (64 px from the border: %.4f, %.4f); result rms %.4f "
                    "%s\n",
                    s.texture, c.amplitude, c.iterations, c.ratio ? ", ratio" : "",
                    c.phase ? ", phase" : ", plain", nodes, rms, worst, inner_rms, inner_worst,
                    image, c.ratio ? "from 1" : "of the range");
        EXPECT_GT(nodes, 4000);
        EXPECT_LT(rms, c.field_rms);
        EXPECT_LT(worst, c.field_worst);
        EXPECT_LT(image, c.image_rms);
        if (c.iterations == 3) {
            EXPECT_LT(inner_rms, 0.1);
            EXPECT_LT(inner_worst, 0.3);
        }
    }
}

// The first paint runs every case; the others, one test each, the phase cases.
INSTANTIATE_TEST_SUITE_P(Paints, Fenwa_EndToEndPaint,
                         testing::Values(first_paint, paint_seeds{207, 307}, paint_seeds{217, 317},
                                         paint_seeds{227, 327}),
                         [](const testing::TestParamInfo<paint_seeds> &p) {
                             return "paint_" + std::to_string(p.param.texture);
                         });

// The list of the reference and three copies moved through different fields.
TEST_F(Fenwa_EndToEnd, fenwa_massive_averages_a_list_into_the_reference) {
    write_moved(constant_shift(0, 0), "a_off_sens", 3);
    const motion fields[] = {wavy(1.0, 800.0, 0.4, -0.3), wavy(0.8, 700.0, -0.6, 0.5),
                             wavy(1.2, 900.0, 0.9, 0.2)};
    std::string words = "a_off_sens.imp";
    for (int i = 0; i < 3; ++i) {
        write_moved(fields[i], "copy" + std::to_string(i), 20 + unsigned(i));
        words += "\ncopy" + std::to_string(i) + ".imp";
    }
    std::ofstream(root / "runs.lst") << words << "\n";
    const varnok_test::run_result r =
        run("window Fenwa\n  set \"File List:\" " + root / "runs.lst" +
            "\n  set \"Iterations:\" 3\n  press \"...\" 2\n  press Ok\n"
            "file mean.imp\nmenu Fenwa/Fenwa Massive\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto mean = read("mean.imp"), ref = read("a_off_sens.imp");
    ASSERT_TRUE(mean && ref);
    double s = 0;
    int n = 0, background = 0;
    for (int y = 16; y < h - 16; ++y)
        for (int x = 16; x < w - 16; ++x) {
            if (mean->bkgr_const()(x, y)) {
                ++background;
                continue;
            }
            s += std::pow((mean->data_const()(x, y) - ref->data_const()(x, y)) / range, 2);
            ++n;
        }
    const double rms = std::sqrt(s / n);
    std::printf("program, Fenwa Massive of four: mean rms %.4f of the range over %d interior "
                "pixels, %d background\n",
                rms, n, background);
    EXPECT_LT(background, 100);
    EXPECT_LT(rms, 0.02);
}

} // namespace
