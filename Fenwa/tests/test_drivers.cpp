// The two-image driver, its in-place form and the list driver, on small
// textured pairs related by a known motion.
#include "fenwa/drivers.h"
#include "fenwa/list_file.h"

#include "fenwa_fixtures.h"
#include "texture_fixtures.h"

#include "api/generic_error.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace fenwa_test;
namespace fs = std::filesystem;

namespace {

// One pattern serves every image of this file, so two paintings differ only by the motion applied
// and by the noise seed given to paint.
const texture speckle(7, 2.0);

// A paint of values 300 to 500, moved through the motion.
masked_map<float> paint(int nx, int ny, const motion &u, unsigned seed) {
    // The motion is evaluated at the destination pixel and subtracted, so a feature moves by +u.
    // With a constant shift of (1.3, -0.6), pixel (10, 10) takes the pattern at (8.7, 10.6).
    return sample_bitmap(
        nx, ny,
        [&](double x, double y) {
            double dx, dy;
            u(x, y, dx, dy);
            return 300.0 + speckle(x - dx, y - dy);
        },
        0.5, seed);
}

// Sets both names that the drivers carry over: data().name gives the result's name ("B" becomes
// "B_aligned") and info.name its path and the folder for a relative displacement file. Ownership
// passes through the call, so the result can be released straight into a list.
std::unique_ptr<qor::image> named(std::unique_ptr<qor::image> im, const std::string &name,
                                  const std::string &path) {
    im->data().name = name;
    im->info.name = path;
    return im;
}

// A reference "A" and a distorted "B" (from /d/run7.spe) moved by a sub-pixel shift.
struct Fenwa_Drivers : testing::Test {
    // The derived Fenwa_Massive suite inherits this, so the registration runs once for each of the
    // two suites, not once for each test.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }
    varnok_test::log_capture log;
    varnok_test::temp_folder root;
    qor::imagesList list;
    fenwa::fenwa_params p;
    fenwa::fenwa_result r;
    // Pointers to images handed over to the list with release(); they are not to be deleted here.
    qor::image *a = nullptr, *b = nullptr;

    void SetUp() override {
        // With false as the second argument the addition leaves no undo record, which is why tests
        // can expect an empty history, or count only what a driver adds.
        a = list.add(
            named(image_of(paint(96, 80, constant_shift(0, 0), 1)), "A", root / "a.spe").release(),
            false);
        b = list.add(
            named(image_of(paint(96, 80, constant_shift(1.3, -0.6), 2)), "B", root / "d/run7.spe")
                .release(),
            false);
        // Has to come before the assignments below, which override single settings of the
        // initialised parameters. The ratio is off so that the current image after a run is the
        // aligned one.
        fenwa::init_fenwa_params(p);
        p.reference = a;
        p.distorted = b;
        p.images = &list;
        p.calculateRatio = false;
        p.markerCompensation = false;
    }
    // Checkpoints also stand in the history, so its plain size would not be the number of images
    // added by the drivers.
    std::size_t creations() const {
        std::size_t n = 0;
        for (const auto &act : list.history())
            n += !act->is_checkpoint();
        return n;
    }
};

TEST(Fenwa_Normalise, cell_sizes_become_powers_of_two_and_steps_at_least_one) {
    // Input and expected size. Sizes round up to a power of two (17 to 32, 129 to 256), exact
    // powers stay, and anything below 4, zero and negative included, becomes 4.
    const std::pair<int, int> cells[] = {{17, 32}, {256, 256}, {300, 512}, {0, 4},     {-5, 4},
                                         {4, 4},   {5, 8},     {9, 16},    {129, 256}, {512, 512}};
    for (auto [in, out] : cells) {
        fenwa::fenwa_params p;
        p.cellSize = in;
        p.stepSize = 0;
        fenwa::normalise_fenwa_params(p);
        EXPECT_EQ(p.cellSize, out) << in;
        EXPECT_EQ(p.stepSize, 1);
    }
}

TEST_F(Fenwa_Drivers, the_checks_log_and_add_nothing) {
    // At 50 x 40 against 96 x 80 this image trips the size check both as the distorted image and
    // as the background. It stays owned by the test and never enters the list.
    auto other = named(std::make_unique<qor::image>(50, 40), "C", "/d/c.spe");
    struct check_case {
        qor::image *reference, *distorted, *background;
        const char *text;
    };
    const check_case cases[] = {
        {nullptr, b, nullptr, "Fenwa:This plugin needs at least two images"},
        {a, nullptr, nullptr, "Fenwa:This plugin needs at least two images"},
        {a, other.get(), nullptr, "Fenwa:This plugin needs two images of the same dimensions"},
        {a, b, other.get(), "Fenwa:Background image have different size"},
    };
    for (const check_case &c : cases) {
        log.clear();
        // All three pointers are set in each round, so nothing carries over from the case before.
        p.reference = c.reference;
        p.distorted = c.distorted;
        p.background = c.background;
        // 17 is no power of two: had the parameters been normalised before the checks, it would
        // read 32 afterwards.
        p.cellSize = 17;
        fenwa::fenwa_align(p, r, list);
        EXPECT_TRUE(log.contains(c.text, 1)) << c.text;
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(p.cellSize, 17) << "nothing normalised before the checks";
        EXPECT_FALSE(r.image);
    }
}

TEST_F(Fenwa_Drivers, names_paths_the_undo_record_and_the_time) {
    p.cellSize = 17;
    for (int i = 0; i < 3; ++i) {
        // Same input three times, to make the names collide. The list owns each aligned image, so
        // r must not, and r is released before it is used again.
        fenwa::fenwa_align(p, r, list);
        EXPECT_FALSE(r.owns_image);
        r.release();
    }
    EXPECT_EQ(p.cellSize, 32);
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.at(2)->data_const().name, "B_aligned");
    EXPECT_EQ(list.at(3)->data_const().name, "B_aligned02");
    EXPECT_EQ(list.at(4)->data_const().name, "B_aligned03");
    // Only the name is numbered; the third result still has the plain "_aligned" path.
    EXPECT_EQ(list.at(4)->info.name, root / "d/run7_aligned.spe");
    EXPECT_EQ(list.current_index(), 4);
    EXPECT_EQ(creations(), 3u);
    EXPECT_TRUE(list.at(4)->has_displacement_maps());
    EXPECT_TRUE(log.contains("Fenwa time:", 4));
    EXPECT_TRUE(log.contains(" sec.", 4));

    p.calculateRatio = true;
    fenwa::fenwa_align(p, r, list);
    EXPECT_EQ(list.current()->data_const().name, "A_ratio");
    // The ratio is named after the reference, but its path comes from the distorted image.
    EXPECT_EQ(list.current()->info.name, root / "d/run7_aligned.spe");
}

// Reference over aligned, both corrected once, against the plain computation
// on a second run of the engine.
TEST_F(Fenwa_Drivers, the_ratio_equals_the_plain_computation_for_both_types) {
    auto dark = named(image_of(sample_bitmap(96, 80, [](double, double) { return 4.0; })), "dark",
                      "/d/dark.spe");
    // The flat rises from 0.8 at (0, 0) to 1.069 at (95, 79), so dividing by the wrong pixel, or
    // leaving out the division, shows in the comparison.
    auto flat = named(image_of(sample_bitmap(
                          96, 80, [](double x, double y) { return 0.8 + 0.002 * x + 0.001 * y; })),
                      "flat", "/d/flat.spe");
    p.background = dark.get();
    p.flat = flat.get();
    p.calculateRatio = true;
    // Lies inside the paint's range of 300 to 500, so both background and valid pixels occur; the
    // count of background pixels is checked below.
    p.backgroundLevel = 350.0f;
    for (int type : {0, 1}) {
        p.type = type;
        fenwa::fenwa_result plain;
        fenwa::run_alignment_engine(p, plain);
        fenwa::fenwa_align(p, r, list);
        const qor::image &ratio = *list.current();
        int compared = 0, background = 0;
        double ratio_rms = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x) {
                const float al = plain.image->data_const()(x, y);
                const float ref = a->data_const()(x, y);
                // The level is compared with the raw reference, not the corrected one: a reference
                // of 352 stays valid although subtracting the dark value gives 348.
                const bool bg = plain.image->bkgr_const()(x, y) || al < 350.0f || ref < 350.0f;
                if (bg) {
                    EXPECT_TRUE(ratio.bkgr_const()(x, y)) << x << "," << y;
                    ++background;
                    continue;
                }
                // Only the reference is corrected here, since the engine's output already is and a
                // second correction would spoil the ratio. At (50, 40) the flat is 0.94, so a
                // reference of 474 gives 470 / 0.94 = 500.
                const float q = (ref - 4.0f) / flat->data_const()(x, y);
                ASSERT_FALSE(ratio.bkgr_const()(x, y)) << x << "," << y;
                EXPECT_FLOAT_EQ(ratio.data_const()(x, y), q / al) << x << "," << y;
                // The exact comparison covers every valid pixel, but closeness to 1 is asked only
                // 16 pixels or more from the border. Both images show the same paint, so a good
                // alignment leaves a ratio near 1.
                if (x >= 16 && y >= 16 && x < 80 && y < 64) {
                    ratio_rms += std::pow(ratio.data_const()(x, y) - 1.0, 2);
                    ++compared;
                }
            }
        ratio_rms = std::sqrt(ratio_rms / compared);
        std::printf("type %d: ratio rms from 1 %.4f over %d interior pixels, %d background\n", type,
                    ratio_rms, compared, background);
        EXPECT_GT(background, 0);
        EXPECT_LT(ratio_rms, 0.05);
        r.release();
    }
}

TEST_F(Fenwa_Drivers, the_displacement_file_beside_the_distorted_image_or_an_error_after_adding) {
    // The distorted image's path points into this folder, but the image itself was never written,
    // so the folder has to be made before a file can go there.
    fs::create_directories(root / "d");
    p.displacementFile = "";
    fenwa::fenwa_align(p, r, list);
    r.release();
    EXPECT_TRUE(fs::is_empty(root / "d"));

    p.displacementFile = "shift.dat";
    fenwa::fenwa_align(p, r, list);
    r.release();
    const std::string text = varnok_test::read_file(root / "d/shift.dat");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix
    // without scanning the whole file.
    EXPECT_EQ(text.rfind("TITLE=\"Displacement Map\"\nVARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" "
                         "\"i\" \"g\"\n",
                         0),
              0u)
        << text.substr(0, 200);

    // The switch wins over a file name that is set.
    p.writeDisplacement = false;
    p.displacementFile = "skipped.dat";
    fenwa::fenwa_align(p, r, list);
    r.release();
    EXPECT_FALSE(fs::exists(root / "d/skipped.dat"));

    p.writeDisplacement = true;
    p.displacementFile = root / "no/such/folder/out.dat";
    const int before = list.count();
    // The image is added before the file is written, so a failed write still leaves it in the
    // list: five images before, six after, and this fourth run's result is named "B_aligned04".
    EXPECT_THROW(fenwa::fenwa_align(p, r, list), qor::FileError);
    EXPECT_EQ(list.count(), before + 1);
    EXPECT_EQ(list.current()->data_const().name, "B_aligned04");
}

TEST_F(Fenwa_Drivers, in_place_takes_the_values_and_maps_and_logs_errors) {
    qor::image d(*b), original(*b);
    // Works on a copy, so b keeps its values for the engine run that the result is compared with.
    fenwa::fenwa_align_in_place(d, *a, "", 16, 8, 1, 0.0f, true, true, 2, false, "");
    EXPECT_FALSE(d.has_displacement_maps()) << "type 2 does nothing";

    fenwa::fenwa_align_in_place(d, *a, root / "inplace.dat", 16, 8, 1, 0.0f, true, true, 1, false,
                                "");
    fenwa::fenwa_result plain;
    // This run takes its settings from p, the in-place call from its literal arguments. The
    // equality below holds only while both amount to the same alignment, so a changed default in
    // init_fenwa_params can break it.
    fenwa::run_alignment_engine(p, plain);
    ASSERT_TRUE(d.has_displacement_maps());
    EXPECT_EQ(d.displacement_maps().maps[2].values.count,
              plain.image->displacement_maps().maps[2].values.count);
    // The map scale is the step of 8 passed in the call.
    EXPECT_EQ(d.displacement_maps().x_scale, 8.0f);
    int differing = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x)
            if (!plain.image->bkgr_const()(x, y))
                differing += d.data_const()(x, y) != plain.image->data_const()(x, y);
    EXPECT_EQ(differing, 0);
    // The in-place form writes no "i" column, unlike the two-image driver.
    EXPECT_NE(varnok_test::read_file(root / "inplace.dat")
                  .find("VARIABLES =\"x\" \"y\" \"u\" "
                        "\"v\" \"l\" \"g\"\n"),
              std::string::npos);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.history().empty());

    // Here a failed write is logged and not thrown, whereas fenwa_align raises FileError for it.
    fenwa::fenwa_align_in_place(d, *a, root / "no/such/out.dat", 16, 8, 1, 0.0f, true, true, 0,
                                false, "");
    EXPECT_TRUE(log.contains("Fenwa:Error writing file error!", 1));

    auto small = named(std::make_unique<qor::image>(10, 10), "S", "/d/s.spe");
    log.clear();
    fenwa::fenwa_align_in_place(*small, *a, "", 16, 8, 1, 0.0f, true, true, 1, false, "");
    EXPECT_TRUE(log.contains("Fenwa:This plugin needs two images of the same dimensions", 1));
}

// Images written as IMP files and named in a list file beside them.
struct Fenwa_Massive : Fenwa_Drivers {
    // Returns the bare file name, not the path, so that callers can put it in the list text, where
    // relative words resolve beside the list file. The renaming is done on a copy, which leaves
    // the caller's image as it was.
    std::string write(const qor::image &im, const std::string &file) {
        qor::image named_copy(im);
        named_copy.data().name = "run";
        write_image(named_copy, root / file, "", true);
        return file;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // driver reads it.
    void list_file(const std::string &text) { std::ofstream(root / "runs.lst") << text; }
    // The base set-up comes first because it initialises p. Its images a and b stay in the list,
    // so counts start at two, while the pointers in p are cleared because this driver loads its
    // images from the files.
    void SetUp() override {
        Fenwa_Drivers::SetUp();
        p.fileList = root / "runs.lst";
        p.outputFile = root / "mean.imp";
        p.distorted = p.reference = nullptr;
    }
};

TEST_F(Fenwa_Massive, averages_the_aligned_images_into_one) {
    write(*a, "ref.imp");
    const motion fields[] = {wavy(1.0, 400, 1.3, -0.6), wavy(0.8, 350, -0.7, 0.4),
                             wavy(1.2, 450, 0.2, 1.1)};
    std::string words = "ref.imp";
    for (int i = 0; i < 3; ++i) {
        auto im = image_of(paint(96, 80, fields[i], 10 + unsigned(i)));
        // Mixes separators on purpose: the text becomes "ref.imp m0.imp", a CR LF and a tab, then
        // "m1.imp m2.imp".
        words += (i == 1 ? "\r\n\t" : " ") + write(*im, "m" + std::to_string(i) + ".imp");
    }
    list_file(words + "\r\n");
    // The user's own images of the names the run uses stay.
    list.add(named(std::make_unique<qor::image>(4, 4), "tmp_Fenwa", "/d/t.spe").release(), false);
    list.add(named(std::make_unique<qor::image>(4, 4), "Fenwa_Reference", "/d/r.spe").release(),
             false);
    p.cellSize = 20;
    p.iterations = 3;
    fenwa::fenwa_massive_align(p, r, list);
    EXPECT_EQ(p.cellSize, 32);
    // Two images from the set-up, two added above and the mean; the loaded and aligned images
    // leave no trace, and the history gains a single record.
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.at(2)->data_const().name, "tmp_Fenwa");
    EXPECT_EQ(list.at(3)->data_const().name, "Fenwa_Reference");
    const qor::image &mean = *list.at(4);
    EXPECT_EQ(mean.data_const().name, "Fenwa Averaged");
    EXPECT_EQ(list.current_index(), 4);
    EXPECT_EQ(creations(), 1u);
    EXPECT_EQ(p.reference, nullptr);
    EXPECT_EQ(p.distorted, nullptr);
    // The count includes the reference: one plus three moved images.
    EXPECT_TRUE(log.contains("Fenwa Massive done, 4 images processed", 5));
    EXPECT_TRUE(log.contains("got:" + root / "ref.imp" + " as a reference", 5));
    EXPECT_TRUE(log.contains("processing:" + root / "m2.imp", 5));
    EXPECT_TRUE(log.contains(" sec. per image", 4));
    EXPECT_TRUE(log.contains("Massive Fenwa:", 4));
    double s = 0, lo = 1e9, hi = -1e9;
    int n = 0;
    for (int y = 16; y < 64; ++y)
        for (int x = 16; x < 80; ++x) {
            const double ref = a->data_const()(x, y);
            lo = std::min(lo, ref);
            hi = std::max(hi, ref);
            ASSERT_FALSE(mean.bkgr_const()(x, y));
            s += std::pow(mean.data_const()(x, y) - ref, 2);
            ++n;
        }
    // The error is relative to the reference's spread over the same interior pixels; for a spread
    // of 200 the bound of 0.02 allows 4 grey values.
    const double rms = std::sqrt(s / n) / (hi - lo);
    std::printf("mean of four against the reference: rms %.4f of the range over %d pixels\n", rms,
                n);
    EXPECT_LT(rms, 0.02);
}

TEST_F(Fenwa_Massive, a_reference_alone_is_written_corrected) {
    write(*a, "ref.imp");
    list_file("ref.imp");
    auto dark = named(image_of(sample_bitmap(96, 80, [](double, double) { return 4.0; })), "dark",
                      "/d/dark.spe");
    p.background = dark.get();
    fenwa::fenwa_massive_align(p, r, list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(log.contains("Fenwa Massive done, 1 images processed", 5));
    // With no other image to average, the mean is the reference less the dark value of 4: 410
    // would come out as 406.
    EXPECT_FLOAT_EQ(list.current()->data_const()(10, 10), a->data_const()(10, 10) - 4.0f);
}

TEST_F(Fenwa_Massive, failures_raise_at_their_line_and_leave_the_list) {
    write(*a, "ref.imp");
    struct failure_case {
        bool present;
        std::string list_text;
        const char *logged;
    };
    // The number ending each message tells the failing steps apart: unreadable list, list without
    // words, missing reference, missing later image. The last text holds a NUL, so its length of 9
    // is given explicitly; otherwise the string would end after "ref.imp". Such a list fails like
    // an absent one.
    const failure_case cases[] = {
        {false, "", "File error! in:Fenwa:369"},
        {true, " \r\n\t", "File error! in:Fenwa:371"},
        {true, "missing.imp", "File error! in:Fenwa:373"},
        {true, "ref.imp\nref.imp missing.imp", "File error! in:Fenwa:389"},
        {true, std::string("ref.imp\0x", 9), "File error! in:Fenwa:369"},
    };
    for (const failure_case &c : cases) {
        // Takes away the list of the previous round; removing a file that does not exist is no
        // error.
        fs::remove(root / "runs.lst");
        if (c.present)
            std::ofstream(root / "runs.lst", std::ios::binary)
                .write(c.list_text.data(), std::streamsize(c.list_text.size()));
        log.clear();
        EXPECT_THROW(fenwa::fenwa_massive_align(p, r, list), qor::FileError) << c.logged;
        EXPECT_TRUE(log.contains(c.logged, 2)) << c.logged;
        // Holds even for the fourth case, where the reference and one further image exist and only
        // the third word fails.
        EXPECT_EQ(list.count(), 2);
        EXPECT_TRUE(list.history().empty());
        EXPECT_EQ(p.reference, nullptr);
        r.release();
    }
    EXPECT_FALSE(fs::exists(root / "mean.imp"));
}

TEST(Fenwa_ListFile, words_split_on_any_blank_and_resolve_beside_the_list) {
    EXPECT_EQ(fenwa::split_list_words(" a.imp\tb c\r\nd\n\n"),
              (std::vector<std::string>{"a.imp", "b", "c", "d"}));
    EXPECT_TRUE(fenwa::split_list_words(" \r\n").empty());
    varnok_test::temp_folder root;
    const std::string long_name(300, 'x');
    // Covers an absolute word, which is kept, and relative ones, which are joined to the list's
    // folder. The 300-character name checks that long words are not cut. None of the named files
    // exists, so reading the words must not open them.
    std::ofstream(root / "l.lst") << "/abs/r.imp " << long_name << "\r\nsub/s.imp";
    const std::vector<std::string> words = fenwa::read_list_words(root / "l.lst");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "/abs/r.imp");
    EXPECT_EQ(words[1], root / long_name);
    EXPECT_EQ(words[2], root / "sub/s.imp");
}

} // namespace
