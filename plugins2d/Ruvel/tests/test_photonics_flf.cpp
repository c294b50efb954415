/*
 * Checks the FLF reader on files built byte by byte: which lengths give which image size, where a
 * pixel's bits lie, what a file too short for its rows yields and what a failed read leaves
 * behind. The tests patch bytes into a zero-filled file, so pixels outside the patches are
 * expected as background. The last test compares read_flf with plain_read, which loads all rows
 * and unpacks them with unpack12_region, over random files and regions.
 */
#include "photonics_fixture.h"
#include "ruvel/io_photonics.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include "daxo/messages.h"

#include "frame2d/reader_region.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace photonics_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;

constexpr int small_stride = 976;  // 650 pixels
constexpr int large_stride = 1950; // 1300 pixels

TEST(Ruvel_Flf, size_follows_the_file_length) {
    struct Case {
        std::uint64_t length;
        int nx, ny; // 0: refused at line 79
    };
    // The lengths sit on both sides of each limit: 450,001 and 1,499,999 give the small form and
    // 1,500,001 the large one, while 450,000 and 1,500,000 themselves are refused.
    const Case cases[] = {
        {32 + 515 * 976, 648, 512},    {32 + 1030 * 1950, 1300, 1028}, {450001, 648, 512},
        {1499999, 648, 512},           {1500001, 1300, 1028},          {1500000, 0, 0},
        {450000, 0, 0},                {10, 0, 0},
    };
    temp_folder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        write_sized(dir / "a.flf", c.length);
        qor::image im;
        if (c.nx == 0) {
            EXPECT_TRUE(throws<qor::FileError>([&] { read_flf(im, dir / "a.flf", {}); }, "Ruvel",
                                               79, "File error!"));
            continue;
        }
        read_flf(im, dir / "a.flf", {});
        EXPECT_EQ(im.nx, c.nx);
        EXPECT_EQ(im.ny, c.ny);
    }
    qor::image im;
    // A file that cannot be opened fails before its length is judged, with a number of its own.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_flf(im, dir / "none.flf", {}); }, "Ruvel", 63,
                                       "File error!"));
}

TEST(Ruvel_Flf, pairs_unpack_row_for_row_with_zero_as_background) {
    temp_folder dir;
    const std::string path = dir / "a.flf";
    // A pair starts at byte 3 * (x / 2) of its row, so column 646 is at byte 969. The bytes past
    // column 647 and past row 511 are nonzero, so that reading too far would show in the image.
    write_sized(path, 32 + 515 * 976,
                {{flf_at(small_stride, 0, 0), {0x12, 0x34, 0x56, 0x00, 0x05, 0x00}},
                 {flf_at(small_stride, 1, 0), {0xAB, 0xCD, 0xEF}},
                 {flf_at(small_stride, 0, 969), {0x00, 0x00, 0x01}}, // columns 646 and 647
                 {flf_at(small_stride, 0, 972), {0x77, 0x77, 0x77}}, // 648 and 649: not read
                 {flf_at(small_stride, 511, 0), {0x00, 0x00, 0x02}},
                 {flf_at(small_stride, 512, 0), {0x99, 0x99, 0x99}}, // the three rows not read
                 {flf_at(small_stride, 514, 0), {0x99, 0x99, 0x99}}});
    qor::image im;
    // These differ from the values expected after the read, so the checks at the end show that it
    // resets them: cp2 to 1, the others to 0.
    im.info.mach = 0.8;
    im.info.alpha = 2.0;
    im.info.beta = 1.0;
    im.info.cp1 = 5.0;
    im.info.cp2 = 3.0;
    read_flf(im, path, {});
    ASSERT_EQ(im.nx, 648);
    ASSERT_EQ(im.ny, 512);
    auto& v = im.data();
    auto& bg = im.bkgr();
    EXPECT_EQ(v(0, 0), 0x123);
    EXPECT_EQ(v(1, 0), 0x456);
    // The bytes 00 05 00 hold a zero and then 5 * 256 + 0 = 0x500, which puts a background pixel
    // beside a counted one.
    EXPECT_TRUE(bg(2, 0));
    EXPECT_EQ(v(2, 0), 0.0f);
    EXPECT_FALSE(bg(3, 0));
    EXPECT_EQ(v(3, 0), 0x500);
    EXPECT_EQ(v(0, 1), 0xABC);
    EXPECT_EQ(v(1, 1), 0xDEF);
    EXPECT_TRUE(bg(646, 0));
    EXPECT_EQ(v(647, 0), 0x001);
    EXPECT_EQ(v(1, 511), 0x002);
    EXPECT_EQ(v(0, 511), 0.0f);
    EXPECT_TRUE(bg(0, 511));
    EXPECT_TRUE(bg(10, 10));
    EXPECT_TRUE(im.roi()(10, 10));
    // Nothing else of the file reached the image.
    int counted = 0;
    for (std::uint64_t k = 0; k < v.count; ++k)
        counted += bg.data[k] ? 0 : 1;
    // The seven are 0x123, 0x456, 0x500, 0xABC, 0xDEF, 0x001 and 0x002.
    EXPECT_EQ(counted, 7);

    EXPECT_EQ(im.info.name, path);
    EXPECT_EQ(im.info.mach, 0.0);
    EXPECT_EQ(im.info.alpha, 0.0);
    EXPECT_EQ(im.info.beta, 0.0);
    EXPECT_EQ(im.info.cp1, 0.0);
    EXPECT_EQ(im.info.cp2, 1.0);
}

TEST(Ruvel_Flf, large_form_rows_of_1950_bytes) {
    temp_folder dir;
    // Byte 1941 is 3 * 647, the pair of columns 1294 and 1295; row 1027 is the last of the 1028
    // that the image takes from the file's 1030.
    write_sized(dir / "a.flf", 32 + 1030 * 1950,
                {{flf_at(large_stride, 1027, 1941), {0x12, 0x34, 0x56}}}); // columns 1294, 1295
    qor::image im;
    read_flf(im, dir / "a.flf", {});
    ASSERT_EQ(im.nx, 1300);
    EXPECT_EQ(im.data()(1294, 1027), 0x123);
    EXPECT_EQ(im.data()(1295, 1027), 0x456);
}

// Mended: a file shorter than its rows left pixels with no file data; now they
// are background.
TEST(Ruvel_Flf, rows_a_short_file_lacks_are_background) {
    temp_folder dir;
    // 461 whole rows and 33 bytes (22 pixels) of the next.
    write_sized(dir / "a.flf", 450001, {{32, std::vector<std::uint8_t>(450001 - 32, 0x11)}});
    qor::image im;
    read_flf(im, dir / "a.flf", {});
    ASSERT_EQ(im.nx, 648);
    ASSERT_EQ(im.ny, 512);
    EXPECT_EQ(im.data()(647, 460), 0x111);
    EXPECT_EQ(im.data()(21, 461), 0x111);
    // Pixel 22 would start at byte 33 of row 461, the first byte the file lacks.
    EXPECT_TRUE(im.bkgr()(22, 461));
    for (int y : {462, 511})
        for (int x : {0, 647}) {
            EXPECT_TRUE(im.bkgr()(x, y));
            EXPECT_EQ(im.data()(x, y), 0.0f);
        }
}

TEST(Ruvel_Flf, failing_read_raises_its_own_error_and_shows_nothing) {
    temp_folder dir;
    write_sized(dir / "short.flf", 450000);
    int shown = 0;
    // Counts the messages shown: a failure here may reach the log but not the user.
    qor::set_message_hook([&](qor::message_kind, const std::string&) { return ++shown, false; });
    qor::imagesList list;
    for (const std::string& path : {dir / "short.flf", dir / "none.flf"}) {
        SCOPED_TRACE(path);
        varnok_test::log_capture log;
        // read_flf by itself raises 79 for the short file and 63 for the absent one; through
        // read_flf_file both arrive as 155.
        EXPECT_TRUE(throws<qor::FileError>([&] { read_flf_file(list, path, {}); }, "Ruvel", 155,
                                           "File error!"));
        std::vector<std::string> warnings = log.texts();
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find("File error! in:Ruvel:155"), std::string::npos);
    }
    // The hook refers to the local counter, so it has to go before the test ends.
    qor::set_message_hook(nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.history().empty());

    write_sized(dir / "a.flf", 450001);
    qor::image* im = read_flf_file(list, dir / "a.flf", {});
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), im);
    EXPECT_EQ(list.history().size(), 1u);
}

// The plain form: every row read into a zeroed buffer, then the region
// unpacked from it. The reader, which reads only the region's rows, must make
// the same image from random files and regions.
qor::image plain_read(const std::string& path, std::uint64_t length, qor::qorRect region) {
    int width = 0, height = 0;
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(flf_size(length, width, height));
    const std::size_t stride = std::size_t(packed12_stride(width));
    std::vector<std::uint8_t> rows(std::size_t(height) * stride, 0);
    std::ifstream in(path, std::ios::binary);
    in.seekg(32);
    // A short file fills only the front of the buffer; the rest stays zero and unpacks as
    // background.
    in.read(reinterpret_cast<char*>(rows.data()), std::streamsize(rows.size()));
    qor::image im;
    qor::qorRect r = reader_region(width, height, im, region);
    // An end corner of 0, 0 means that nothing of the image is left to read, so there is nothing
    // to unpack.
    if (r.x1 != 0 || r.y1 != 0)
        unpack12_region(rows.data(), stride, r, im);
    return im;
}

TEST(Ruvel_Flf, a_region_read_makes_the_image_a_whole_read_makes) {
    temp_folder dir;
    std::mt19937 random(155);
    // The rows in use end at 32 + 512 * 976 = 499,744 in the small form and at 32 + 1028 * 1950 =
    // 2,004,632 in the large one; the lengths drawn can fall on either side.
    for (int round = 0; round < 24; ++round) {
        // Both forms, cut inside the rows or whole.
        const std::uint64_t length =
            round % 2 ? 450001 + random() % 400000 : 1500001 + random() % 600000;
        std::vector<patch> patches;
        for (int k = 0; k < 40; ++k) {
            std::vector<std::uint8_t> bytes(1 + random() % 3000);
            for (auto& b : bytes)
                b = std::uint8_t(random() % 4 ? random() : 0);
            patches.push_back({random() % length, bytes});
        }
        const std::string path = dir / "r.flf";
        write_sized(path, length, patches);
        // A patch that starts near the end can lengthen the file, and the length decides the form,
        // so the file is cut back.
        std::filesystem::resize_file(path, length);
        qor::qorRect region;
        if (round % 3) { // a window, odd-placed, partly outside at times
            // x runs from -50 to 1349, past the right edge of both forms. The second y is 4 to 303
            // less than the first and may be negative.
            const std::int32_t x = std::int32_t(random() % 1400) - 50;
            const std::int32_t y = std::int32_t(random() % 1100);
            const std::int32_t w = 4 + std::int32_t(random() % 300);
            region = {x, y, x + w, y - 4 - std::int32_t(random() % 300)};
        }
        SCOPED_TRACE(testing::Message() << "length " << length << " region " << region.x0 << ","
                                        << region.y0 << "," << region.x1 << "," << region.y1);
        qor::image expected = plain_read(path, length, region);
        qor::image im;
        // Where the plain form gives no image, the reader must throw rather than return an empty
        // one.
        if (expected.nx == 0) {
            EXPECT_THROW(read_flf(im, path, region), qor::FileError);
            continue;
        }
        read_flf(im, path, region);
        ASSERT_EQ(im.nx, expected.nx);
        ASSERT_EQ(im.ny, expected.ny);
        const std::size_t n = std::size_t(im.nx) * std::size_t(im.ny);
        EXPECT_TRUE(std::equal(im.data().data, im.data().data + n, expected.data().data));
        EXPECT_TRUE(std::equal(im.bkgr().data, im.bkgr().data + n, expected.bkgr().data));
        EXPECT_TRUE(std::equal(im.roi().data, im.roi().data + n, expected.roi().data));
    }
}

} // namespace
