// The displacement output: the Tecplot point file and its appended zones, the
// mean intensity around a node, CSV, the image form and the write errors.
#include "fenwa/fenwa_io.h"

#include "fenwa_fixtures.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "varnok_test/file_size_limit.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace {

namespace fs = std::filesystem;
using fenwa::fenwa_result;

// Values x * x + 1000 * y * y: a window's mean tells where it lay and how
// wide it was.
std::unique_ptr<qor::image> squares_image(int nx, int ny) {
    // With the sides used here, at most 24, the largest value is 529 + 529000 = 529529. That is
    // below 2^24, so each pixel is exact in a float and the expected means carry no rounding from
    // the image.
    auto im = fenwa_test::make_image("aligned", "/runs/run7_aligned.spe", nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            im->data()(x, y) = float(x * x + 1000 * y * y);
    return im;
}

// A result together with what it points at. The field is released into r, which owns its field by
// default; the image stays with the fixture and r just borrows it. Keep image declared before r:
// members are destroyed in reverse order, so r goes first, while its image still exists.
struct result_fixture {
    std::unique_ptr<qor::image> image;
    fenwa_result r;

    result_fixture(int nx, int ny, int step = 8) {
        r.field = fenwa_test::make_field(nx, ny).release();
        r.step = step;
        r.description = "Pyramid Fenwa stepSize=8 cell=16 iter=1 of=1";
    }
    // The pixel size is independent of the node grid. With 24 x 16 pixels, 5 x 3 nodes and step 8,
    // node column 4 sits at x = 32, past the right edge, which gives the tests a node without
    // intensity.
    void with_image(int nx, int ny) {
        image = squares_image(nx, ny);
        r.image = image.get();
    }
};

const char *const title = "TITLE=\"Displacement Map\"\n";
// Row and column 0 of the field are not written, so 3 x 3 nodes give I=2,J=2. Positions are node
// index times step, and the expected vectors follow u = i + j / 4, v = j - i / 2. Node (1, 1) has
// l = sqrt(1.5625 + 0.25) = 1.346291.
const char *const zone_3x3 =
    "ZONE T=\"Pyramid Fenwa stepSize=8 cell=16 iter=1 of=1\" I=2,J=2,K=1,F=POINT\n"
    "DT=(DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE)\n"
    "8 8 1.250000 0.500000 1.346291 1\n"
    "16 8 2.250000 0.000000 2.250000 1\n"
    "8 16 1.500000 1.500000 2.121320 1\n"
    "16 16 2.500000 1.000000 2.692582 0\n";

TEST(Fenwa_WriteDisplacementText, a_3x3_field_gives_four_points_columns_fastest) {
    varnok_test::temp_folder dir;
    result_fixture f(3, 3);
    f.r.field->background(2, 2) = true;
    fenwa::write_displacement_text(f.r, dir / "field.dat", false);
    EXPECT_EQ(varnok_test::read_file(dir / "field.dat"),
              std::string(title) + "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"g\"\n" + zone_3x3);
}

// Step 8: node (2, 1) at (16, 8) averages pixels 12 to 19 by 4 to 11. Nodes
// whose window is background, outside the image or whose vector is invalid
// write " 0.0 0".
TEST(Fenwa_WriteDisplacementText, the_intensity_column_holds_the_mean_around_the_node) {
    varnok_test::temp_folder dir;
    result_fixture f(5, 3);
    f.with_image(24, 16);
    // Windows at step 8 tile the image without overlap, so this mask empties node (1, 1) and
    // leaves its neighbours (2, 1) and (1, 2) at their full means.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            f.image->bkgr()(x, y) = true; // all of node (1, 1)'s window
    // This node's window does hold image pixels, so the 0.0 expected for it comes from the invalid
    // vector alone.
    f.r.field->background(3, 2) = true;
    fenwa::write_displacement(f.r, dir / "field.dat", true);
    // Windows are clipped at the image edge and the mean is taken over the pixels left. Node (3,
    // 1) covers x 20 to 27, of which 20 to 23 exist: 463.5 + 61500 = 61963.5. Node (1, 2) keeps y
    // 12 to 15: 61.5 + 183500 = 183561.5. A node without a mean gets g = 0 even when its vector is
    // valid, as (4, 1) shows.
    EXPECT_EQ(varnok_test::read_file(dir / "field.dat"),
              std::string(title) +
                  "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"i\" \"g\"\n"
                  "ZONE T=\"Pyramid Fenwa stepSize=8 cell=16 iter=1 of=1\" I=4,J=2,K=1,F=POINT\n"
                  "DT=(DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE)\n"
                  "8 8 1.250000 0.500000 1.346291 0.0 0\n"
                  "16 8 2.250000 0.000000 2.250000 61745.500000 1\n"
                  "24 8 3.250000 -0.500000 3.288237 61963.500000 1\n"
                  "32 8 4.250000 -1.000000 4.366062 0.0 0\n"
                  "8 16 1.500000 1.500000 2.121320 183561.500000 1\n"
                  "16 16 2.500000 1.000000 2.692582 183745.500000 1\n"
                  "24 16 3.500000 0.500000 3.535534 0.0 0\n"
                  "32 16 4.500000 0.000000 4.500000 0.0 0\n");
}

TEST(Fenwa_NodeMeanIntensity, averages_the_valid_pixels_of_the_nodes_window) {
    auto im = squares_image(24, 24);
    // Of the cases below, just node (2, 2) has this pixel in its window, x and y from 12 to 19;
    // the other means are unaffected.
    im->bkgr()(13, 13) = true;
    struct mean_case {
        const char *what;
        int i, j, step;
        bool exists;
        double mean;
    };
    // The window runs from i * step - step / 2 up to, but not including, i * step + step / 2, with
    // integer halves. Step 5 at node 1 gives 5 - 2 = 3 to 5 + 2 - 1 = 6, and step 1 gives a half
    // of 0 and thus an empty window.
    const mean_case cases[] = {
        {"even step: 8 x 8 pixels", 2, 1, 8, true, 245.5 + 61500.0},
        // x and y from 3 to 6: 4 x 4 pixels.
        {"odd step: (s - 1) x (s - 1)", 1, 1, 5, true, 21.5 + 21500.0},
        // 64 pixels of mean 245745.5 less (13, 13).
        {"a background pixel left out", 2, 2, 8, true, (64 * 245745.5 - 169169.0) / 63.0},
        {"step 1: no pixel", 3, 3, 1, false, 0.0},
        {"outside the image", 4, 1, 8, false, 0.0},
    };
    for (const mean_case &c : cases) {
        SCOPED_TRACE(c.what);
        // No mean of these non-negative pixels can be -1, so a call that returns true without
        // setting the mean fails the comparison.
        double mean = -1.0;
        EXPECT_EQ(fenwa::node_mean_intensity(im.get(), c.i, c.j, c.step, mean), c.exists);
        if (c.exists) {
            EXPECT_DOUBLE_EQ(mean, c.mean);
        }
    }
    double mean = 0;
    EXPECT_FALSE(fenwa::node_mean_intensity(nullptr, 1, 1, 8, mean));
}

TEST(Fenwa_WriteDisplacementText, the_length_is_the_single_precision_root) {
    varnok_test::temp_folder dir;
    result_fixture f(2, 2);
    // The squares and their sum must be rounded to float too, not just the root. Near 25 million
    // floats lie 2 apart, so the sum becomes 25003000, whose root rounds to 5000.299805. Rounding
    // the double result to float at the end would give 5000.300293 instead.
    f.r.field->values(1, 1) = qor::idx<2, float>(3000.1f, 4000.3f);
    fenwa::write_displacement_text(f.r, dir / "l.dat", false);
    const std::string text = varnok_test::read_file(dir / "l.dat");
    // In double precision the root would print 5000.300099.
    EXPECT_NE(text.find("\n8 8 3000.100098 4000.300049 5000.299805 1\n"), std::string::npos)
        << text;
}

// NaN or infinity in a vector would make the file unreadable to every Tecplot
// reader: those numbers are written as 0.
TEST(Fenwa_WriteDisplacementText, non_finite_numbers_are_written_as_zero) {
    varnok_test::temp_folder dir;
    result_fixture f(3, 2);
    f.r.field->values(1, 1) = qor::idx<2, float>(std::numeric_limits<float>::quiet_NaN(), 2.0f);
    // 3e38 still fits a float but its square does not, so the length alone becomes infinite. The
    // node stays valid: u and v are printed as they are, l as 0 and g as 1.
    f.r.field->values(2, 1) = qor::idx<2, float>(3e38f, 1.0f); // the length overflows
    f.r.field->background(1, 1) = true;
    fenwa::write_displacement_text(f.r, dir / "nan.dat", false);
    const std::string text = varnok_test::read_file(dir / "nan.dat");
    EXPECT_NE(text.find("\n8 8 0.000000 2.000000 0.000000 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1.000000 0.000000 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
}

TEST(Fenwa_AppendDisplacementZone, adds_a_second_zone) {
    varnok_test::temp_folder dir;
    result_fixture f(3, 3);
    f.r.field->background(2, 2) = true;
    fenwa::write_displacement_text(f.r, dir / "two.dat", false);
    fenwa::append_displacement_zone(f.r, dir / "two.dat", false);
    EXPECT_EQ(varnok_test::read_file(dir / "two.dat"),
              std::string(title) + "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"g\"\n" + zone_3x3 +
                  zone_3x3);
    // Appending writes the zone by itself, without the TITLE and VARIABLES lines, even when it has
    // to create the file.
    fenwa::append_displacement_zone(f.r, dir / "new.dat", false); // created
    EXPECT_EQ(varnok_test::read_file(dir / "new.dat"), zone_3x3);
}

// Runs one failing write and checks both the exception and the log entry. The capture has to exist
// before write() runs, or the entry would be missed. An exception of another type is not caught
// here and fails the calling test.
void expect_write_error(const std::function<void()> &write, const std::string &entry) {
    varnok_test::log_capture log;
    try {
        write();
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError &e) {
        EXPECT_STREQ(e.what, "Error writing file");
        EXPECT_STREQ(e.file, "fenwa_io");
    }
    EXPECT_TRUE(log.contains(entry, 2)) << entry;
}

TEST(Fenwa_WriteDisplacement, an_unwritable_path_raises_error_writing_file) {
    varnok_test::temp_folder dir;
    result_fixture f(3, 3);
    const std::string missing = dir / "no/such/field.dat";
    expect_write_error([&] { fenwa::write_displacement(f.r, missing, true); },
                       "Error writing file in:fenwa_io:102");
    expect_write_error([&] { fenwa::append_displacement_zone(f.r, missing, true); },
                       "Error writing file in:fenwa_io:44");
    qor::arrayStore<qor::fftw_complex, 2> store(std::array<int, 2>{2, 2});
    store.fill({1.0f, 2.0f});
    expect_write_error([&] { fenwa::write_displacement_csv(store, 8, 1, missing); },
                       "Error writing file in:fenwa_io:102");
    EXPECT_FALSE(fs::exists(missing));

    // A result without a field is a caller's mistake, not a file error, so it raises StateError
    // even though the path is writable.
    fenwa_result empty;
    EXPECT_THROW(fenwa::write_displacement_text(empty, dir / "x.dat", false), qor::StateError);
}

// The write itself failing: the text form keeps the previous file, the append
// form sees its stream fail when it closes.
TEST(Fenwa_WriteDisplacement, a_full_device_raises_and_keeps_the_previous_file) {
    varnok_test::temp_folder dir;
    // 199 x 199 = 39601 rows of more than 30 characters each go far beyond the 4096 bytes allowed
    // below.
    result_fixture f(200, 200);
    const std::string path = dir / "field.dat";
    std::ofstream(path) << "previous";
    {
        // The limit lives in this inner block so that it is gone before the file is read back and
        // the append is tried.
        varnok_test::file_size_limit limit(4096);
        expect_write_error([&] { fenwa::write_displacement_text(f.r, path, true); },
                           "Error writing file in:fenwa_io:102");
    }
    EXPECT_EQ(varnok_test::read_file(path), "previous");
    // On Linux, /dev/full accepts being opened but fails writes as if the disk were full, so this
    // error cannot come from the open.
    expect_write_error([&] { fenwa::append_displacement_zone(f.r, "/dev/full", true); },
                       "Error writing file in:fenwa_io:44");
}

TEST(Fenwa_WriteDisplacementCsv, every_kth_row_and_column) {
    varnok_test::temp_folder dir;
    qor::arrayStore<qor::fftw_complex, 2> store(std::array<int, 2>{5, 4});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            store(i, j) = {float(i) + 0.5f, 1.0f - float(j)};
    // Unlike the Tecplot form, the CSV includes row and column 0. With step 8 and every 2nd node,
    // i = 0, 2, 4 lands at x = 0, 16, 32 and j = 0, 2 at y = 0, 16. The real part is u and the
    // imaginary part v.
    fenwa::write_displacement_csv(store, 8, 2, dir / "f.csv");
    EXPECT_EQ(varnok_test::read_file(dir / "f.csv"), "x,y,u,v,l\n"
                                                     "0,0,0.500000,1.000000,1.118034\n"
                                                     "16,0,2.500000,1.000000,2.692582\n"
                                                     "32,0,4.500000,1.000000,4.609772\n"
                                                     "0,16,0.500000,-1.000000,1.118034\n"
                                                     "16,16,2.500000,-1.000000,2.692582\n"
                                                     "32,16,4.500000,-1.000000,4.609772\n");
}

struct Fenwa_ImageForm : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }
    varnok_test::temp_folder dir;
};

// Only the extension chooses the image form: a folder "data.impact" does not.
TEST_F(Fenwa_ImageForm, the_extension_imp_writes_the_u_and_v_images) {
    result_fixture f(5, 3);
    f.with_image(24, 16);
    f.r.field->background(2, 1) = true;
    // The extension matches regardless of case, and the output names keep its spelling, with _u or
    // _v put before it.
    fenwa::write_displacement(f.r, dir / "run.IMP", true);
    EXPECT_FALSE(fs::exists(dir / "run.IMP"));
    qor::imagesList list(false);
    const qor::image *u = read_image(list, dir / "run_u.IMP", "", "", qor::qorRect{}, true);
    const qor::image *v = read_image(list, dir / "run_v.IMP", "", "", qor::qorRect{}, true);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(u->nx, 8); // 5 columns, widened to a multiple of 4
    EXPECT_EQ(u->ny, 3);
    // Goes through the padding columns 5 to 7 as well, which must be background. Node (3, 2) at
    // (24, 16) counts as stored because its clipped window still holds pixels 20 to 23 by 12 to
    // 15.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(::testing::Message() << i << "," << j);
            // Nodes (1..3, 1..2) but for the invalid (2, 1) and the outside (4, *).
            const bool stored = i >= 1 && i <= 3 && j >= 1 && !(i == 2 && j == 1);
            EXPECT_EQ(!u->bkgr_const()(i, j), stored);
            if (stored) {
                EXPECT_EQ(u->data_const()(i, j), f.r.field->values(i, j)[0]);
                EXPECT_EQ(v->data_const()(i, j), f.r.field->values(i, j)[1]);
            }
        }

    fs::create_directories(dir / "data.impact");
    fenwa::write_displacement(f.r, dir / "data.impact/run.dat", true);
    // rfind with position 0 can match at the very start only, so this tests that the file begins
    // with the Tecplot title.
    EXPECT_EQ(varnok_test::read_file(dir / "data.impact/run.dat")
                  .rfind("TITLE=\"Displacement Map\"\n", 0),
              0u);
    EXPECT_FALSE(fs::exists(dir / "data.impact/run_u.dat"));
}

TEST_F(Fenwa_ImageForm, the_images_cover_the_node_grid) {
    result_fixture f(5, 3);
    f.with_image(24, 16);
    fenwa::displacement_images out;
    fenwa::build_displacement_images(f.r, "/d/run7.imp", out);
    EXPECT_EQ(out.u_path, "/d/run7_u.imp");
    EXPECT_EQ(out.v_path, "/d/run7_v.imp");
    EXPECT_EQ(out.intensity.nx, 8);
    // One pixel per node, holding the same mean as the text form's i column for node (2, 1).
    EXPECT_EQ(out.intensity.data_const()(2, 1), 61745.5f);
    EXPECT_TRUE(out.intensity.bkgr_const()(0, 1)); // row and column 0 are not stored
    EXPECT_TRUE(out.intensity.bkgr_const()(5, 1)); // past the nodes
    // The region of interest reaches the last corner of the widened 8 x 3 image, padding included.
    EXPECT_TRUE(out.u.roi_mask()(7, 2));
}

} // namespace
