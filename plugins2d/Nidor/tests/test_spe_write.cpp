/*
 * Images are written with write_spe and the resulting bytes are checked directly, and in some
 * tests the file is also read back to see that the values survive. The scaling puts the lowest
 * unmasked value at count 1 and the highest at 32767, leaving 0 for background. The header, the
 * row order and the information text are compared with expected bytes, and the last test compares
 * the writer with a simple per-pixel version of the same rules. The failure tests check that an
 * existing file stays as it was and that nothing else is left in the folder.
 */
#include "frame2d/free_space.h"
#include "frame2d/image_info.h"
#include "nidor/io_spe.h"
#include "spe_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/random_image.h"
#include "varnok_test/temp_folder.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace spe_fixture;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;

class Nidor_SpeWrite : public testing::Test {
  protected:
    // The hook set by a test refers to that test's local variables, so it must be gone before
    // another write asks for the free space. This also runs when an ASSERT has ended the test
    // early.
    void TearDown() override { set_free_space_hook(nullptr); }
    temp_folder dir;
    qor::imagesList list;
};

// Pixels with x + y even hold a, the others b; with background, two pixels
// (holding a value far outside) are masked.
struct value_case {
    // The scale words are the end of the information text, and the two counts are what the
    // unmasked pixels must hold in the file.
    const char* what;
    int size;
    float a, b;
    bool with_background;
    const char* scale_words;
    std::uint16_t count_a, count_b;
};

// From 10 to 20 the scale is 32766 / 10 = 3276.6 and the offset 1 - 10 * 3276.6 = -32765, so 10
// gives 1 and 20 gives 32767. When all values are 0 every count is 1, and with cp1=1 and cp2=1 it
// reads back as 0. When all are 5 every count is 32767 and the scale is 32767 / 5 = 6553.4.
const value_case value_cases[] = {
    {"ten to twenty", 512, 10.0f, 20.0f, false, " cp1=-32765 cp2=3276.6", 1, 32767},
    {"all zero", 8, 0.0f, 0.0f, false, " cp1=1 cp2=1", 1, 1},
    {"all five", 8, 5.0f, 5.0f, true, " cp1=0 cp2=6553.4", 32767, 32767},
    {"with background", 8, 10.0f, 20.0f, true, " cp1=-32765 cp2=3276.6", 1, 32767},
};

bool masked(const value_case& c, int x, int y) {
    return c.with_background && ((x == 1 && y == 0) || (x == 2 && y == 5));
}

TEST_F(Nidor_SpeWrite, values_map_to_counts_and_back) {
    for (const auto& c : value_cases) {
        SCOPED_TRACE(c.what);
        const int n = c.size;
        qor::image im(n, n);
        im.clear_values();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // If the masked 1000 took part in the scaling, the range would be 990 instead of
                // 10 and both the words and the counts would be wrong.
                im.data()(x, y) = masked(c, x, y) ? 1000.0f : (x + y) % 2 ? c.b : c.a;
                im.bkgr()(x, y) = masked(c, x, y);
            }
        const std::string path = dir / "a.spe";
        write_spe(&im, path);
        const std::string file = read_file(path);
        ASSERT_EQ(file.size(), 4100u + std::size_t(n) * n * 2);
        const std::string text = text_of(file);
        ASSERT_GE(text.size(), std::strlen(c.scale_words));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.scale_words)), c.scale_words);

        // Both sizes used, 512 and 8, are multiples of 4, so the reader cuts nothing off.
        qor::image& back = *read_spe_file(list, path, {});
        ASSERT_EQ(back.size(), (qor::image_size{n, n}));
        int wrong_counts = 0, wrong_values = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool odd = (x + y) % 2;
                const std::uint16_t count = masked(c, x, y) ? 0 : odd ? c.count_b : c.count_a;
                wrong_counts += count_at(file, n, x, n - 1 - y) != count;
                const float value = masked(c, x, y) ? 0.0f : odd ? c.b : c.a;
                // Both values fall on whole counts, so only float rounding has to be allowed for;
                // the 1 added keeps the tolerance above zero for the value 0.
                wrong_values += back.bkgr()(x, y) != masked(c, x, y) ||
                                std::fabs(back.data()(x, y) - value) > 1e-5f * (1 + value);
            }
        EXPECT_EQ(wrong_counts, 0);
        EXPECT_EQ(wrong_values, 0);
    }
}

TEST_F(Nidor_SpeWrite, header_layout_and_rows_last_first) {
    qor::image im(6, 5);
    im.clear_values();
    im.name = "run";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            im.data()(x, y) = float(x + 10 * y);
    write_spe(&im, dir / "a.spe");
    const std::string file = read_file(dir / "a.spe");
    ASSERT_EQ(file.size(), 4100u + 6 * 5 * 2);

    // The date is checked for its form only and then copied into the expected header, so the
    // result does not depend on the day.
    const std::string date = file.substr(20, 9);
    EXPECT_TRUE(std::regex_match(date.substr(0, 8), std::regex(R"(\d\d/\d\d/\d\d)"))) << date;
    // Starting from zeros makes the comparison of the whole header also prove that the writer
    // leaves every other byte 0.
    std::string expected(4100, '\0');
    expected.replace(20, 8, date.substr(0, 8));
    put(expected, 34, 5, 2);
    put(expected, 42, 6, 2);
    put(expected, 108, 3, 2);
    put(expected, 656, 5, 2);
    expected.replace(688, 15, "01.000 02/01/90");
    // The values run from 0 to 45, so the scale is 32766 / 45 = 728.133 and the offset is 1.
    const std::string text = "f=run m=0 a=0 b=0 cp1=1 cp2=728.133";
    expected.replace(724, text.size(), text);
    put(expected, 2996, 0x01234567, 4);
    put(expected, 3008, 0x3ff0000000000000u, 8); // 1.0; the doubles at 3000 and 3489 are 0.0
    put(expected, 3497, 0x3ff0000000000000u, 8);
    EXPECT_EQ(file.substr(0, 4100), expected);

    // The first file row is the image's last: 40 to 45, then 30 ...
    const double scale = double(32766.0f / 45.0f);
    // The value 40 gives 1 + 40 * 728.133 = 29126.3, stored as 29126; the 35 below gives 25485.7,
    // stored as 25486.
    EXPECT_EQ(count_at(file, 6, 0, 0), std::uint16_t(std::lround(1 + 40 * scale)));
    EXPECT_EQ(count_at(file, 6, 5, 1), std::uint16_t(std::lround(1 + 35 * scale)));
    EXPECT_EQ(count_at(file, 6, 0, 4), 1);
    EXPECT_EQ(count_at(file, 6, 5, 0), 32767);
}

TEST_F(Nidor_SpeWrite, free_space_of_the_target_folder) {
    auto im = image_of(1000, 1000, 3.0f);
    std::string asked;
    // The writer asks for 1000 * 1000 * 2 + 4612 = 2004612 bytes. One byte less must be refused,
    // and exactly that many must be enough.
    std::uint64_t answer = 2004611;
    // The answer is captured by reference, so changing it below changes what the same hook
    // reports.
    set_free_space_hook([&](const std::string& folder) {
        asked = folder;
        return answer;
    });
    EXPECT_TRUE(throws<qor::FileError>([&] { write_spe(im.get(), dir / "a.spe"); }, "Nidor", 270,
                                       "File error!"));
    EXPECT_EQ(asked, dir.path() + "/");
    // The space is checked before any file is opened, so not even a temporary one appears.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    answer = 2004612;
    write_spe(im.get(), dir / "a.spe");
    EXPECT_EQ(fs::file_size(dir / "a.spe"), 4100u + 2000000u);
}

TEST_F(Nidor_SpeWrite, a_long_name_is_cut_to_fit_the_header) {
    auto im = image_of(8, 8, 0.0f);
    im->data()(3, 3) = 7.0f;
    im->name = std::string(3000, 'n');
    im->info.mach = 0.75;
    write_spe(im.get(), dir / "a.spe");
    const std::string file = read_file(dir / "a.spe");
    const std::string text = text_of(file);
    const std::string words = " m=0.75 a=0 b=0 cp1=1 cp2=4680.86";
    ASSERT_EQ(text.size(), 2996u - 724 - 1); // its zero is the last byte before 2996
    // Only the name gives way; the words after it stay whole, since the reader needs cp1 and cp2
    // to get the values back.
    EXPECT_EQ(text, "f=" + std::string(text.size() - 2 - words.size(), 'n') + words);
    EXPECT_EQ(get(file, 2996, 4), 0x01234567u);

    qor::image& back = *read_spe_file(list, dir / "a.spe", {});
    EXPECT_DOUBLE_EQ(back.info.mach, 0.75);
    // The text holds the scale 4680.857 as 4680.86, so 7 comes back as 32766 / 4680.86, about
    // 0.000004 too low and within the tolerance.
    EXPECT_NEAR(back.data()(3, 3), 7.0f, 1e-5);
    EXPECT_NEAR(back.data()(4, 4), 0.0f, 1e-5);
}

TEST_F(Nidor_SpeWrite, sizes_beyond_16_bits_are_refused) {
    // 32768 is the first width above the limit of 32767.
    auto im = image_of(32768, 4, 1.0f);
    EXPECT_TRUE(throws<qor::FileError>([&] { write_spe(im.get(), dir / "a.spe"); }, "Nidor", 363,
                                       "File error!"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Writes that cannot complete fail and keep the old file as it was.
TEST_F(Nidor_SpeWrite, failed_writes_keep_the_old_file) {
    const std::string path = dir / "a.spe";
    varnok_test::write_file(path, "old file");
    auto im = image_of(100, 100, 2.0f);

    {
        // Rows beyond the size the process may write.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // The file would take 4100 + 20000 bytes, so the limit falls within the rows. With the
        // signal ignored, a write beyond it fails with an error instead of ending the process.
        // Only the soft limit is lowered, so it can be raised again.
        small.rlim_cur = 8192;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool thrown =
            throws<qor::FileError>([&] { write_spe(im.get(), path); }, "Nidor", 363, "File error!");
        // The limit and the handler are put back before anything is checked, so a failed check
        // cannot leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_TRUE(thrown);
        EXPECT_EQ(read_file(path), "old file");
        // The old file is the only entry, so the unfinished temporary file is gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }

    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";
    // Without write permission no temporary file can be created beside the old one, so the write
    // fails at opening.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(
        throws<qor::FileError>([&] { write_spe(im.get(), path); }, "Nidor", 363, "File error!"));
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(path), "old file");
}

// The plain form of the writer: a running comparison from 1e30 and -1e30,
// then each count by its tests.
struct plain_spe {
    double scale = 1.0, offset = 0.0;
    std::uint16_t fixed = 0;

    explicit plain_spe(const qor::image& im) {
        // Every comparison with NaN is false, so a NaN never becomes an extreme. With no usable
        // value at all the extremes stay at 1e30 and -1e30, and the last case below applies.
        float lo = 1e30f, hi = -1e30f;
        const auto& v = im.data_const();
        const auto& b = im.bkgr_const();
        for (std::uint64_t k = 0; k < v.count; ++k) {
            if (b.data[k])
                continue;
            if (v.data[k] < lo)
                lo = v.data[k];
            if (v.data[k] > hi)
                hi = v.data[k];
        }
        const float range = hi - lo;
        if (std::fabs(range) < 1e-10f && std::fabs(hi) < 1e-10f) {
            offset = 1.0;
            fixed = 1;
        } else if (std::fabs(range) < 1e-10f) {
            scale = 32767.0 / double(hi);
            fixed = 32767;
        } else {
            // The division is done in float and then widened, as in the writer; a division in
            // double could give another scale.
            scale = double(float(32766) / range);
            offset = 1.0 - double(lo) * scale;
        }
    }
    // Background is tested first, so a masked pixel is 0 even when all other pixels share one
    // fixed count.
    std::uint16_t count(float value, bool background) const {
        if (background)
            return 0;
        if (fixed)
            return fixed;
        const float v = float(double(value) * scale + offset);
        const double r = v >= 0.0f ? double(v) + 0.5 : double(v) - 0.5;
        // Written as a negation so that NaN gives 1 too, like every value that rounds below 1.
        if (!(r >= 1.0))
            return 1;
        if (r >= 32768.0)
            return 32767;
        return std::uint16_t(r);
    }
};

// Random images of odd sizes with random background (NaN, infinities and
// signed zeros among the values, in some) against the plain form: the same
// text and the same counts.
TEST_F(Nidor_SpeWrite, random_images_write_as_the_plain_form) {
    // The sizes need not be multiples of 4, because the counts are taken from the file itself and
    // not through the reader.
    for (auto [nx, ny, special] : {std::tuple{13, 9, false}, {1031, 7, false}, {17, 5, true},
                                   {3, 3, false}}) {
        SCOPED_TRACE(testing::Message() << nx << "x" << ny);
        auto im = varnok_test::random_image({nx, ny, std::uint32_t(nx * ny), 0.2, 1.0, special});
        const plain_spe want(*im);
        const std::string path = dir / "r.spe";
        write_spe(im.get(), path);
        const std::string file = read_file(path);
        ASSERT_EQ(file.size(), 4100u + std::size_t(nx) * ny * 2);
        std::string text;
        // 2271 is the room for the text without its final zero: 2996 - 724 - 1.
        ASSERT_TRUE(fitted_image_info_text(*im, float(want.offset), float(want.scale), 2271, text));
        EXPECT_EQ(text_of(file), text);
        int wrong = 0;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                wrong += count_at(file, nx, x, ny - 1 - y) !=
                         want.count(im->data_const()(x, y), im->bkgr_const()(x, y));
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
