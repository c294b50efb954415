/*
 * Writes images and arrays to PCO files in a temporary folder, then checks the bytes on disk and
 * the values read back. A count is value * cp2 + cp1, rounded, with 0 kept for background; the
 * reader goes back by (count - cp1) / cp2, so the tolerances follow from the size of one count.
 * Rows are stored last first: image row y of n is stored row n - 1 - y. Refused writes are checked
 * by the error's source and number and by what is left in the folder.
 */
#include "b16_fixture.h"
#include "frame2d/free_space.h"
#include "frame2d/image_info.h"
#include "frame2d/raw16_scaling.h"
#include "halm/io_b16.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/random_image.h"
#include "varnok_test/temp_folder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace b16_fixture;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;

class Halm_B16Write : public testing::Test {
  protected:
    // A hook would outlive the test that set it, and one of them refers to a local of its test.
    // TearDown also runs when a body ends early.
    void TearDown() override { set_free_space_hook(nullptr); }
    temp_folder dir;
    qor::imagesList list;
};

TEST_F(Halm_B16Write, header_layout_and_rows_last_first) {
    qor::image im(6, 5);
    im.clear_values();
    im.name = "run";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            im.data()(x, y) = float(x + 10 * y);
    write_b16_image(&im, dir / "a.b16");
    const std::string file = read_file(dir / "a.b16");
    ASSERT_EQ(file.size(), 128u + 6 * 5 * 2);

    std::string expected(128, '\0');
    expected.replace(0, 4, "PCO-");
    put(expected, 4, 128, 4);
    put(expected, 12, 6, 2);
    put(expected, 16, 5, 2);
    // The values run from 0 to 45, so cp2 = 65535 / 45 = 1456.33, and cp1 = 1 puts the smallest
    // value at count 1, clear of the background's 0.
    const std::string text = "f=run m=0 a=0 b=0 cp1=1 cp2=1456.33";
    expected.replace(18, text.size(), text);
    EXPECT_EQ(file.substr(0, 128), expected);

    // Stored row 0 is the image's last row: 40 to 45.
    EXPECT_EQ(count_at(file, 6, 0, 0), 58254); // floor(40 * 65535 / 45 + 1.5)
    // 45 gives floor(65535 + 1.5) = 65536, which is held at 65535; so the largest value reads back
    // one count low.
    EXPECT_EQ(count_at(file, 6, 5, 0), 65535);
    EXPECT_EQ(count_at(file, 6, 0, 4), 1);
}

// Pixels with x + y even hold a, the others b; with background, two pixels
// (holding a value far outside) are masked.
struct value_case {
    const char* what;
    float a, b;
    bool with_background;
    // The end of the information text, from cp1 on.
    const char* scale_words;
    std::uint16_t count_a, count_b;
    float tolerance; // the largest value lands one count low
};

// For -2 and 3, cp2 = 65535 / 5 = 13107 and cp1 = 1 + 2 * 13107 = 26215, so -2 becomes 1. The
// first two cases have no spread to divide by: seven is scaled from zero (65535 / 7 = 9362.14),
// and zero takes a scale of 1.
const value_case value_cases[] = {
    {"all seven", 7.0f, 7.0f, true, " cp1=0 cp2=9362.14", 65535, 65535, 1e-5f},
    {"all zero", 0.0f, 0.0f, false, " cp1=1 cp2=1", 1, 1, 1e-5f},
    {"two values", -2.0f, 3.0f, true, " cp1=26215 cp2=13107", 1, 65535, 1e-4f},
};

bool masked(const value_case& c, int x, int y) {
    return c.with_background && ((x == 1 && y == 0) || (x == 2 && y == 5));
}

TEST_F(Halm_B16Write, values_map_to_counts_and_back) {
    for (const auto& c : value_cases) {
        SCOPED_TRACE(c.what);
        const int n = 8;
        qor::image im(n, n);
        im.clear_values();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // If the masked 1000 entered the range, cp1 and cp2 would no longer match
                // scale_words.
                im.data()(x, y) = masked(c, x, y) ? 1000.0f : (x + y) % 2 ? c.b : c.a;
                im.bkgr()(x, y) = masked(c, x, y);
            }
        const std::string path = dir / "a.b16";
        write_b16_image(&im, path);
        const std::string file = read_file(path);
        const std::string text = text_of(file);
        // A shorter text would make the unsigned subtraction below wrap, so the test stops here.
        ASSERT_GE(text.size(), std::strlen(c.scale_words));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.scale_words)), c.scale_words);

        qor::image& back = *read_b16_file(list, path, {});
        int wrong_counts = 0, wrong_values = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool odd = (x + y) % 2;
                const std::uint16_t count = masked(c, x, y) ? 0 : odd ? c.count_b : c.count_a;
                wrong_counts += count_at(file, n, x, n - 1 - y) != count;
                const float value = masked(c, x, y) ? 0.0f : odd ? c.b : c.a;
                wrong_values += back.bkgr()(x, y) != masked(c, x, y) ||
                                std::fabs(back.data()(x, y) - value) > c.tolerance;
            }
        EXPECT_EQ(wrong_counts, 0);
        EXPECT_EQ(wrong_values, 0);
    }
}

// The reader cuts both sides down to a multiple of 4, here 1023 to 1020 and 1021 to 1020, taking
// stored rows from the file's first.
TEST_F(Halm_B16Write, round_trip_cuts_to_multiples_of_4) {
    qor::image im(1023, 1021);
    im.clear_values();
    for (int y = 0; y < 1021; ++y)
        for (int x = 0; x < 1023; ++x)
            im.data()(x, y) = float(x % 61 + 61 * (y % 53)); // 0 .. 3232, a step of 1 exact
    write_b16_image(&im, dir / "a.b16");
    qor::image& back = *read_b16_file(list, dir / "a.b16", {});
    ASSERT_EQ(back.size(), (qor::image_size{1020, 1020}));
    int wrong = 0;
    // Stored rows 0 to 1019 are kept, and stored row 1020, which is the written image's row 0, is
    // dropped; so row y read back is row y + 1 of the original. One count is worth 3232 / 65535,
    // about 0.05, which stays under the 0.06 allowed.
    for (int y = 0; y < 1020; ++y)
        for (int x = 0; x < 1020; ++x)
            wrong +=
                back.bkgr()(x, y) || std::fabs(back.data()(x, y) - im.data()(x, y + 1)) > 0.06f;
    EXPECT_EQ(wrong, 0);
}

TEST_F(Halm_B16Write, arrays_as_they_are_or_scaled_without_background) {
    qor::arrayStore<std::uint16_t, 2> raw(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            raw(x, y) = std::uint16_t(x == y ? 0 : 60000 + x + 10 * y);
    write_b16_raw_array(raw, dir / "raw.b16");
    const std::string file = read_file(dir / "raw.b16");
    EXPECT_EQ(text_of(file), "f=image cp1=0 cp2=1");
    EXPECT_EQ(count_at(file, 8, 7, 0), 60037); // the last row first
    qor::image& back = *read_b16_file(list, dir / "raw.b16", {});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(back.bkgr()(x, y), x == y);
            EXPECT_EQ(back.data()(x, y), float(x == y ? 0 : raw(x, y)));
        }

    qor::arrayStore<float, 2> values(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            values(x, y) = float(x - 2 * y);
    write_b16_float_array(values, dir / "float.b16");
    const std::string scaled = read_file(dir / "float.b16");
    // The values run from -6 to 7: cp2 = 65535 / 13 = 5041.15 and cp1 = 1 + 6 * cp2 = 30247.9.
    EXPECT_EQ(text_of(scaled), "f=image cp1=30247.9 cp2=5041.15");
    // A float array has no background, so no value may land on count 0, not even the zeros where x
    // = 2 * y.
    int zeros = 0;
    for (int i = 0; i < 4; ++i)
        for (int x = 0; x < 8; ++x)
            zeros += count_at(scaled, 8, x, i) == 0;
    EXPECT_EQ(zeros, 0);
    qor::image& again = *read_b16_file(list, dir / "float.b16", {});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_FALSE(again.bkgr()(x, y));
            EXPECT_NEAR(again.data()(x, y), values(x, y), 3e-4);
        }
}

TEST_F(Halm_B16Write, free_space_is_asked_first) {
    qor::image im(100, 10);
    im.clear_values();
    qor::arrayStore<float, 2> values(100, 10);
    values.fill(1.0f);
    qor::arrayStore<std::uint16_t, 2> raw(100, 10);
    raw.fill(1);
    std::string asked;
    set_free_space_hook([&](const std::string& folder) {
        asked = folder;
        // One byte less than the rows plus 640, the amount that is just enough further down.
        return std::uint64_t(100 * 10 * 2 + 640 - 1);
    });
    // Each writer raises with its own number, which shows that all three ask for space themselves.
    EXPECT_TRUE(throws<qor::FileError>([&] { write_b16_image(&im, dir / "a.b16"); }, "Halm", 137,
                                       "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { write_b16_float_array(values, dir / "a.b16"); },
                                       "Halm", 192, "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { write_b16_raw_array(raw, dir / "a.b16"); }, "Halm",
                                       234, "File error!"));
    // Holds the folder of the last call, with its closing slash.
    EXPECT_EQ(asked, dir.path() + "/");
    EXPECT_TRUE(fs::is_empty(dir.path()));

    set_free_space_hook([](const std::string&) { return std::uint64_t(100 * 10 * 2 + 640); });
    write_b16_raw_array(raw, dir / "a.b16");
    EXPECT_EQ(fs::file_size(dir / "a.b16"), 128u + 2000u);
}

TEST_F(Halm_B16Write, what_the_format_cannot_hold_is_refused_before_writing) {
    // Sides above 16 bits.
    qor::arrayStore<std::uint16_t, 2> wide(65536, 1);
    // 65535 is the largest side a 16-bit field holds; 65536 would be stored as 0.
    wide.fill(1);
    EXPECT_TRUE(throws<qor::FileError>([&] { write_b16_raw_array(wide, dir / "a.b16"); }, "Halm",
                                       236, "File error!"));
    // A text that no cut of the name makes fit: the flow conditions alone
    // need more than the field.
    qor::image im(4, 4);
    im.clear_values();
    im.info.mach = -1.234567890123456e-300;
    im.info.alpha = -2.234567890123456e-300;
    im.info.beta = -3.234567890123456e-300;
    // Two values 2e36 apart give cp2 = 65535 / 2e36 and cp1 = 1 - 3.3e37 * cp2, so the scale words
    // are long as well.
    im.fill_data(3.5e37f);
    im.data()(0, 0) = 3.3e37f; // cp1 about -1.08e+06, cp2 about 3.28e-32
    EXPECT_TRUE(throws<qor::FileError>([&] { write_b16_image(&im, dir / "b.b16"); }, "Halm", 139,
                                       "File error!"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The name alone gives way; the flow conditions and the scale words after it must survive whole,
// or the values could not be read back.
TEST_F(Halm_B16Write, a_long_name_is_cut_to_fit_the_field) {
    qor::image im(8, 8);
    im.clear_values();
    im.data()(3, 3) = 7.0f;
    im.name = std::string(300, 'n');
    im.info.alpha = 4.5;
    write_b16_image(&im, dir / "a.b16");
    const std::string file = read_file(dir / "a.b16");
    const std::string text = text_of(file);
    const std::string words = " m=0 a=4.5 b=0 cp1=1 cp2=9362.14";
    ASSERT_EQ(text.size(), 109u); // its zero is the header's last byte
    // The words take 32 characters, so 109 - 2 - 32 = 75 letters of the 300 remain.
    EXPECT_EQ(text, "f=" + std::string(109 - 2 - words.size(), 'n') + words);

    qor::image& back = *read_b16_file(list, dir / "a.b16", {});
    EXPECT_DOUBLE_EQ(back.info.alpha, 4.5);
    EXPECT_NEAR(back.data()(3, 3), 7.0f, 2e-4); // one count low
    EXPECT_NEAR(back.data()(4, 4), 0.0f, 1e-5);
}

// The old file itself stays writable, so writing over it in place would succeed; the refusal shows
// that the writer needs a new entry in the folder before it touches the old file.
TEST_F(Halm_B16Write, a_read_only_folder_keeps_the_old_file) {
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";
    const std::string path = dir / "a.b16";
    varnok_test::write_file(path, "old file");
    qor::image im(8, 8);
    im.clear_values();
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(throws<qor::SystemError>([&] { write_b16_image(&im, path); }, "qor_file_io", 33,
                                         "Error in CreateFile", EACCES));
    // Write permission is given back so that the temporary folder can be emptied and removed.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(path), "old file");
}

// Random images of odd sizes with random background: the file holds the
// frame's masked counts (compared with their plain form in the frame's tests),
// last row first, and the text of their scaling.
TEST_F(Halm_B16Write, random_images_hold_the_masked_counts) {
    for (auto [nx, ny, special] : {std::tuple{13, 9, false}, {1031, 7, false}, {17, 5, true}}) {
        SCOPED_TRACE(testing::Message() << nx << "x" << ny);
        auto im =
            varnok_test::random_image({nx, ny, std::uint32_t(nx + 3 * ny), 0.2, 1.0, special});
        const std::string path = dir / "r.b16";
        write_b16_image(im.get(), path);
        const std::string file = read_file(path);
        ASSERT_EQ(file.size(), 128u + std::size_t(nx) * ny * 2);
        // Scaled again from the same pixels and flags, so the text and the counts are both checked
        // against one scaling.
        const raw16_scaling s = raw16_scale_masked(im->data_const(), im->bkgr_const());
        std::string text;
        ASSERT_TRUE(fitted_image_info_text(*im, float(s.offset), float(s.scale), 109, text));
        EXPECT_EQ(text_of(file), text);
        qor::arrayStore<std::uint16_t, 2> want;
        // The result is already in stored order, so its row i is compared with stored row i
        // without turning.
        float_to_raw16_masked(want, im->data_const(), im->bkgr_const(), s, true);
        int wrong = 0;
        for (int i = 0; i < ny; ++i)
            for (int x = 0; x < nx; ++x)
                wrong += count_at(file, nx, x, i) != want(x, i);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
