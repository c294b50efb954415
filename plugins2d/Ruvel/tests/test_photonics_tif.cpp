/*
 * Checks read_tif and read_tif_file on files made by tif_file: where the pixel bytes lie, which
 * directory words are refused and with which number, what a cut file yields and how a failure is
 * reported. A test sets the fields it cares about, writes the file and reads it back, the defaults
 * being 650 x 512 with zero pixels. The last test rebuilds the rows from the file's bytes and
 * compares the images.
 */
#include "photonics_fixture.h"
#include "ruvel/io_photonics.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include "daxo/messages.h"

#include "frame2d/reader_region.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace photonics_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;

TEST(Ruvel_Tif, rows_of_972_bytes_after_the_header_three_dropped_each) {
    temp_folder dir;
    tif_file tif;
    // These offsets count pixel bytes only: 972 is the first byte of row 1, which lands at 8 + 975
    // = 983 in the file. Taking the dropped 0xFF bytes for pixels would spoil the zero expected at
    // (0, 1).
    tif.rows = {{0, {0x12, 0x34, 0x56}},
                {972, {0x00, 0x05, 0x00}},       // row 1: the dropped 0xFF bytes come before
                {969, {0x00, 0x00, 0x01}},       // columns 646 and 647 of row 0
                {511 * 972 + 3, {0xAB, 0xCD, 0xEF}}};
    const std::string path = dir / "a.tif";
    tif.write(path);
    qor::image im;
    im.info.mach = 0.5;
    read_tif(im, path, {});
    ASSERT_EQ(im.nx, 648);
    ASSERT_EQ(im.ny, 512);
    auto& v = im.data();
    EXPECT_EQ(v(0, 0), 0x123);
    EXPECT_EQ(v(1, 0), 0x456);
    EXPECT_TRUE(im.bkgr()(0, 1));
    EXPECT_EQ(v(1, 1), 0x500);
    EXPECT_TRUE(im.bkgr()(646, 0));
    EXPECT_EQ(v(647, 0), 1.0f);
    EXPECT_EQ(v(2, 511), 0xABC);
    EXPECT_EQ(v(3, 511), 0xDEF);
    EXPECT_TRUE(im.bkgr()(100, 100));
    EXPECT_EQ(im.info.mach, 0.0);
    EXPECT_EQ(im.info.cp2, 1.0);
    EXPECT_EQ(im.info.name, path); // mended: was left empty
}

TEST(Ruvel_Tif, directory_words_outside_the_layout_are_refused) {
    struct Case {
        const char* what;
        std::uint32_t ifd;
        int width, height;
        std::uint64_t length; // 0: the whole layout and its directory
        int line;
    };
    const std::uint32_t end = 8 + 512 * 975;
    // Heights 3 and -4 pass the check against the layout and fail only on the region that
    // reader_region returns; the other cases with 218 fail the check itself. In the last case the
    // width word is at end - 24 + 22 = end - 2 and just fits, while the height word, 12 bytes on,
    // does not.
    const Case cases[] = {
        {"height 3", end, 650, 3, 0, 218},
        {"height 600", end, 650, 600, 0, 218},
        {"negative height", end, 650, -4, 0, 218},
        {"width 700", end, 700, 512, 0, 218},
        {"width 647", end, 647, 512, 0, 218},
        {"directory far past the end", 0x7FFFFFF0u, 650, 512, 0, 197},
        {"height word past the end", end - 24, 650, 512, end, 205},
    };
    temp_folder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tif_file tif;
        tif.ifd = c.ifd;
        tif.width = c.width;
        tif.height = c.height;
        tif.length = c.length;
        tif.write(dir / "a.tif");
        qor::image im;
        EXPECT_TRUE(throws<qor::FileError>([&] { read_tif(im, dir / "a.tif", {}); }, "Ruvel",
                                           c.line, "File error!"));
    }
    qor::image im;
    EXPECT_TRUE(throws<qor::FileError>([&] { read_tif(im, dir / "none.tif", {}); }, "Ruvel", 162,
                                       "File error!"));
    // On Linux a directory can be opened for reading but not read, so the failure comes from the
    // header read and not from the open.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_tif(im, dir.path(), {}); }, "Ruvel", 168,
                                       "File error!"));
}

TEST(Ruvel_Tif, sizes_that_fit_the_rows) {
    temp_folder dir;
    // File width and height, image width and height.
    const std::array<int, 4> cases[] = {
        {648, 512, 648, 512}, {649, 4, 648, 4}, {650, 510, 648, 508}};
    // A width of 649 or 650 is cut to the 648 pixels that a row holds, and a height of 510 comes
    // out as 508, a multiple of 4.
    for (auto [width, height, nx, ny] : cases) {
        tif_file tif;
        tif.width = width;
        tif.height = height;
        tif.write(dir / "a.tif");
        qor::image im;
        read_tif(im, dir / "a.tif", {});
        EXPECT_EQ(im.nx, nx);
        EXPECT_EQ(im.ny, ny);
    }
}

// Mended: the buffer had the file's length while 512 rows were unpacked from
// it; bytes a short file lacks now read as background.
TEST(Ruvel_Tif, short_file_reads_background_where_it_has_no_bytes) {
    temp_folder dir;
    tif_file tif;
    // The directory must lie before the cut at 100,000 to be found. It overwrites 42 bytes in row
    // 101, so the checks below use rows 100 and 102.
    tif.ifd = 99000;
    tif.pixel_byte = 0x11;
    tif.length = 100000;
    tif.write(dir / "a.tif");
    qor::image im;
    read_tif(im, dir / "a.tif", {});
    ASSERT_EQ(im.nx, 648);
    ASSERT_EQ(im.ny, 512);
    EXPECT_EQ(im.data()(0, 0), 0x111);
    EXPECT_EQ(im.data()(647, 100), 0x111);
    // Row 102 starts at byte 99,458: 542 bytes, 361 pixels and a half, are in the file.
    EXPECT_EQ(im.data()(360, 102), 0x111);
    // Pixel 361 is left out: only its upper four bits are in the file, which makes it 1 * 256 + 0
    // = 0x100. Pixel 362 is the first with no bits at all.
    EXPECT_TRUE(im.bkgr()(362, 102));
    for (int y : {103, 300, 511}) {
        EXPECT_TRUE(im.bkgr()(0, y));
        EXPECT_TRUE(im.bkgr()(647, y));
    }
}

TEST(Ruvel_Tif, failing_read_shows_the_text_once_and_passes_the_error_on) {
    temp_folder dir;
    tif_file tif;
    tif.height = 3;
    tif.write(dir / "a.tif");
    std::vector<std::string> shown;
    qor::set_message_hook([&](qor::message_kind kind, const std::string& text) {
        EXPECT_EQ(kind, qor::message_kind::notice);
        shown.push_back(text);
        return false;
    });
    qor::imagesList list;
    // Unlike read_flf_file, this one passes on the number raised inside, 218, after showing the
    // text.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_tif_file(list, dir / "a.tif", {}); }, "Ruvel",
                                       218, "File error!"));
    EXPECT_EQ(shown, std::vector<std::string>{"File error!"});
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.history().empty());

    // The same path is then written with a height that fits, so a good read must show nothing and
    // add one image.
    shown.clear();
    tif.height = 512;
    tif.write(dir / "a.tif");
    qor::image* im = read_tif_file(list, dir / "a.tif", {});
    qor::set_message_hook(nullptr);
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), im);
    EXPECT_EQ(im->info.name, dir / "a.tif");
}

// The plain form of the rows: each row's 972 bytes taken from the file's
// bytes on its own, zeros where the file ends. The reader, which reads all
// rows in one piece, must make the same image from random files.
TEST(Ruvel_Tif, rows_read_in_one_piece_make_the_image_rows_read_one_by_one_make) {
    temp_folder dir;
    std::mt19937 random(162);
    for (int round = 0; round < 24; ++round) {
        tif_file tif;
        // At most 406, so the 42 bytes of the directory end by 448, below the shortest length of
        // 500. An even offset also puts the width word exactly at ifd + 22, where the reader looks
        // for it.
        tif.ifd = 8 + 2 * (random() % 200); // early, so that a cut file keeps it
        tif.width = 648 + int(random() % 3);
        tif.height = 4 + int(random() % 509);
        tif.pixel_byte = std::uint8_t(random());
        tif.dropped = std::uint8_t(random());
        for (int k = 0; k < 30; ++k) {
            std::vector<std::uint8_t> bytes(1 + random() % 2000);
            for (auto& b : bytes)
                b = std::uint8_t(random() % 3 ? random() : 0);
            // The modulus keeps each patch inside the 512 x 972 pixel bytes.
            tif.rows.push_back({random() % (512 * 972 - bytes.size()), bytes});
        }
        // From 500 up to 499,707, slightly more than the whole layout, so a file may be cut in any
        // row or be complete.
        tif.length = 500 + random() % (8 + 512 * 975);
        // The expected rows come from the finished bytes, not from the patches, because the
        // directory overwrites part of the first row.
        const std::string bytes = tif.bytes();
        const std::string path = dir / "r.tif";
        tif.write(path);
        SCOPED_TRACE(testing::Message() << "length " << tif.length << " height " << tif.height);

        std::vector<std::uint8_t> rows(512 * 972, 0);
        // Stopping at 972 leaves out the three dropped bytes, and what lies past the file's end
        // stays zero.
        for (std::size_t r = 0; r < 512; ++r)
            for (std::size_t k = 0; k < 972 && 8 + r * 975 + k < bytes.size(); ++k)
                rows[r * 972 + k] = std::uint8_t(bytes[8 + r * 975 + k]);
        qor::image expected;
        // The width is 648 whatever the file says, and the stride below is 972 because the dropped
        // bytes are already gone; read_tif keeps them and steps by 975.
        const qor::qorRect region = reader_region(648, tif.height, expected, {});
        unpack12_region(rows.data(), 972, region, expected);

        qor::image im;
        read_tif(im, path, {});
        ASSERT_EQ(im.nx, expected.nx);
        ASSERT_EQ(im.ny, expected.ny);
        const std::size_t n = std::size_t(im.nx) * std::size_t(im.ny);
        EXPECT_TRUE(std::equal(im.data().data, im.data().data + n, expected.data().data));
        EXPECT_TRUE(std::equal(im.bkgr().data, im.bkgr().data + n, expected.bkgr().data));
    }
}

} // namespace
