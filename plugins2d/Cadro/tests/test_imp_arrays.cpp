/*
 * Checks how float and mask arrays are stored on disk, below the level of the header. Some tests
 * write the files by hand and read them with the library; others write through a save, commit it,
 * and compare the inflated bytes with the memory they came from. A third group provokes short,
 * missing or unwritable files and expects the exact error. Array paths are given without ".gz";
 * the library adds it.
 */
#include "cadro/io_imp.h"
#include "frame2d/safe_write.h"
#include "imp_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/random_image.h"
#include "varnok_test/temp_folder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <utility>

namespace {

using namespace imp_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

using floats = qor::arrayStore<float, 2>;
using bools = qor::arrayStore<bool, 2>;

TEST(Cadro_ImpArrays, compressed_wins_over_raw_and_extra_bytes_are_ignored) {
    temp_folder dir;
    write_file(dir / "P", float_bytes(6, 1.0f));
    // The two files hold different steps so that the value read tells which was used. Element (2,
    // 1) of a 3 x 2 array is index 1 * 3 + 2 = 5, so it is 10 from the compressed file and 5 from
    // the raw one.
    write_gz(dir / "P.gz", float_bytes(7, 2.0f)); // one value more than needed
    floats values;
    read_float_data(dir / "P", values, 3, 2);
    ASSERT_EQ(values.size[0], 3);
    ASSERT_EQ(values.size[1], 2);
    EXPECT_EQ(values(2, 1), 10.0f);

    // With the compressed file gone, the same call falls back to the raw one.
    std::filesystem::remove(dir / "P.gz");
    read_float_data(dir / "P", values, 3, 2);
    EXPECT_EQ(values(2, 1), 5.0f);
}

// One row for each pairing of element type and storage, with the error line and text expected of
// it.
struct short_case {
    const char* name;
    bool mask;
    bool compressed;
    int line;
    const char* text;
};

const short_case short_cases[] = {
    {"float, compressed", false, true, 440, "Not enough data"},
    {"float, raw", false, false, 448, "File too small"},
    {"mask, compressed", true, true, 473, "Not enough data"},
    {"mask, raw", true, false, 481, "File too small"},
};

TEST(Cadro_ImpArrays, one_value_short) {
    temp_folder dir;
    for (const auto& c : short_cases) {
        SCOPED_TRACE(c.name);
        // A 3 x 2 array needs six values and gets five: 5 of 6 bytes for a mask, 20 of 24 for
        // floats.
        std::string bytes = c.mask ? std::string(5, '\1') : float_bytes(5);
        // Both names are cleared because a compressed file wins over a raw one; an A.gz left from
        // the row before would hide the raw file of this one. Removing a file that isn't there is
        // no error.
        std::filesystem::remove(dir / "A");
        std::filesystem::remove(dir / "A.gz");
        if (c.compressed)
            write_gz(dir / "A.gz", bytes);
        else
            write_file(dir / "A", bytes);
        floats values;
        bools mask;
        EXPECT_TRUE(throws<qor::FileError>(
            [&] {
                if (c.mask)
                    read_mask_data(dir / "A", mask, 3, 2);
                else
                    read_float_data(dir / "A", values, 3, 2);
            },
            "io_imp", c.line, c.text));
    }
}

TEST(Cadro_ImpArrays, missing_arrays) {
    temp_folder dir;
    floats values;
    bools mask;
    varnok_test::log_capture log;
    EXPECT_TRUE(throws<qor::FileError>([&] { read_float_data(dir / "F", values, 3, 2); }, "io_imp",
                                       455, "Data File missing"));
    // The two readers differ in their log: a missing compressed mask leaves an entry, a missing
    // compressed float array does not.
    EXPECT_FALSE(log.contains("F.gz not exists")); // a plain test for the compressed one
    EXPECT_TRUE(throws<qor::FileError>([&] { read_mask_data(dir / "M", mask, 3, 2); }, "io_imp",
                                       488, "File error!"));
    EXPECT_TRUE(log.contains("M.gz not exists", 1));
}

TEST(Cadro_ImpArrays, mask_bytes_count_as_set_when_not_zero) {
    temp_folder dir;
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    write_gz(dir / "M.gz", std::string("\0\1\2\377", 4));
    bools mask;
    read_mask_data(dir / "M", mask, 2, 2);
    // Looks at the stored bytes themselves: 2 and 255 must have become 1, since a bool holding
    // another byte is not valid in C++.
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.data);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{0, 1, 1, 1}));
}

TEST(Cadro_ImpArrays, written_arrays_inflate_to_the_raw_bytes) {
    temp_folder dir;
    floats values(3, 2);
    for (int k = 0; k < 6; ++k)
        values.data[k] = float(k) * 1.5f;
    bools mask(3, 2);
    for (int k = 0; k < 6; ++k)
        mask.data[k] = k % 2 == 1;
    varnok_test::log_capture log;
    {
        safe_write save;
        write_float_data(save, dir / "F", values);
        write_mask_data(save, dir / "M", mask);
        save.commit("test", 1);
    }
    // Index k holds k * 1.5 in both, so the inflated file must match byte for byte, with no header
    // or padding of its own.
    EXPECT_EQ(read_gz(dir / "F.gz"), float_bytes(6, 1.5f));
    // The length is given here too, as the expected bytes contain zeros.
    EXPECT_EQ(read_gz(dir / "M.gz"), std::string("\0\1\0\1\0\1", 6));
    EXPECT_TRUE(log.contains("Writing compressed array:" + (dir / "F.gz"), 5));
    EXPECT_TRUE(log.contains("writing compressed array:" + (dir / "M.gz"), 5));
}

// Arrays of camera-like size and odd shape, written at the default level as
// files made before the faster settings were, and at the settings used now:
// both read back bit for bit, and the new files inflate with plain gzip.
TEST(Cadro_ImpArrays, old_and_new_settings_read_back_bit_for_bit) {
    temp_folder dir;
    // 1031 x 67 is 69077 pixels, so the floats take 276308 bytes and the mask 69077.
    auto im = varnok_test::random_image({1031, 67, 9, 0.3, 1.0, true});
    const floats& values = im->data_const();
    const bools& mask = im->bkgr_const();
    const std::string value_bytes(reinterpret_cast<const char*>(values.data), values.count * 4);
    const std::string mask_bytes(reinterpret_cast<const char*>(mask.data), mask.count);
    // These go through plain gzopen at zlib's default level, past the library's writer, and stand
    // for files made earlier.
    write_gz(dir / "old_F.gz", value_bytes);
    write_gz(dir / "old_M.gz", mask_bytes);
    {
        safe_write save;
        write_float_data(save, dir / "F", values);
        write_mask_data(save, dir / "M", mask);
        save.commit("test", 1);
    }
    EXPECT_EQ(read_gz(dir / "F.gz"), value_bytes);
    EXPECT_EQ(read_gz(dir / "M.gz"), mask_bytes);
    // The stem picks the pair of files: "old_F" and "old_M" first, then "F" and "M".
    for (const char* stem : {"old_", ""}) {
        SCOPED_TRACE(stem);
        floats v;
        bools m;
        read_float_data(dir / (std::string(stem) + "F"), v, 1031, 67);
        read_mask_data(dir / (std::string(stem) + "M"), m, 1031, 67);
        // Compares bits and not values, so a change such as 0 turning into -0 would be caught.
        EXPECT_EQ(std::memcmp(v.data, values.data, values.count * 4), 0);
        EXPECT_EQ(std::memcmp(m.data, mask.data, mask.count), 0);
    }
}

// The whole file as one gzip member: the inflated bytes, or "" when the
// stream is broken or bytes follow its end.
std::string one_member(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    z_stream s{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, and not a zlib
    // one.
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK)
        return "";
    std::string out;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    s.avail_in = uInt(file.size());
    int r = Z_OK;
    char buffer[1 << 16];
    // Each pass offers a fresh 64 KiB buffer and keeps the part that was filled. Cut-off input
    // ends the loop too, as inflate returns Z_BUF_ERROR when it can make no progress.
    while (r == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buffer);
        s.avail_out = sizeof buffer;
        r = inflate(&s, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - s.avail_out);
    }
    // Input left over after the stream's end means a second member or stray bytes. gzread would
    // run on through further members, so read_gz alone could not show the difference.
    const bool whole = r == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return whole ? out : "";
}

// Large arrays are deflated in pieces on several threads: around the sizes
// where that starts and over several batches of pieces, odd lengths, noisy
// floats and runs of mask bytes, each file is one gzip stream of the array's
// bytes that reads back bit for bit.
TEST(Cadro_ImpArrays, arrays_deflated_in_pieces_are_one_stream_of_their_bytes) {
    temp_folder dir;
    // 131072 bytes. In floats, the first shape is 4 bytes under one piece and the second 4 bytes
    // over it, 512 x 512 is exactly 8 pieces, and 4099 x 1201 is a little over 150. The masks are
    // a quarter of that, so 512 x 512 gives 2.
    constexpr int piece = 1 << 17;
    const std::pair<int, int> shapes[] = {{piece / 4 - 1, 1}, {piece / 4 + 1, 1}, {512, 512},
                                          {1031, 517},           {2053, 1031},
                                          {4099, 1201}};
    for (const auto& [w, h] : shapes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto im = varnok_test::random_image({w, h, unsigned(w), 0.3, 1.0, true});
        const floats& values = im->data_const();
        const bools& mask = im->bkgr_const();
        {
            safe_write save;
            write_float_data(save, dir / "F", values);
            write_mask_data(save, dir / "M", mask);
            save.commit("test", 1);
        }
        const std::string value_bytes(reinterpret_cast<const char*>(values.data),
                                      values.count * 4);
        const std::string mask_bytes(reinterpret_cast<const char*>(mask.data), mask.count);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
        EXPECT_TRUE(one_member(dir / "F.gz") == value_bytes);
        EXPECT_TRUE(one_member(dir / "M.gz") == mask_bytes);
        EXPECT_TRUE(read_gz(dir / "F.gz") == value_bytes);
        floats v;
        bools m;
        read_float_data(dir / "F", v, w, h);
        read_mask_data(dir / "M", m, w, h);
        EXPECT_EQ(std::memcmp(v.data, values.data, values.count * 4), 0);
        EXPECT_EQ(std::memcmp(m.data, mask.data, mask.count), 0);
    }
}

// Small arrays and those written in pieces alike.
TEST(Cadro_ImpArrays, gzip_open_failure_is_a_system_error_with_code_0) {
    // The larger shape has 2132108 bytes of floats, well over one piece, so both ways of writing
    // meet the failure.
    for (const auto& [w, h] : {std::pair<int, int>{3, 2}, std::pair<int, int>{1031, 517}}) {
        SCOPED_TRACE(w);
        temp_folder dir;
        floats values(w, h);
        values.fill(1.0f);
        varnok_test::log_capture log;
        safe_write save;
        // The folder "none" is never made, so opening a file in it fails.
        EXPECT_TRUE(
            throws<qor::SystemError>([&] { write_float_data(save, dir / "none/F", values); },
                                     "io_imp", 501, "Error in gzOpen", 0));
        // Taken before the mask is tried, so the two entries belong to the float array alone.
        auto warnings = log.texts(2);
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[1], "System error # 0");
        bools mask(w, h);
        EXPECT_TRUE(throws<qor::SystemError>([&] { write_mask_data(save, dir / "none/M", mask); },
                                             "io_imp", 523, "Error in gzOpen", 0));
    }
}

} // namespace
