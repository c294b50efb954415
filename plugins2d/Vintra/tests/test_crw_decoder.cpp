#include "crw_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"
#include "vintra/io_crw.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace crw_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

unsigned known(int r, int c) {
    return unsigned(r * 37 + c * 11 + (r ^ c)) % 1024u;
}

TEST(Vintra_CrwDecoder, groups_of_ten_bytes) {
    std::uint8_t d[10] = {};
    unsigned p[8];
    crw_unpack_group(d, p);
    for (unsigned v : p)
        EXPECT_EQ(v, 0u);
    d[1] = 0xFF;
    crw_unpack_group(d, p);
    EXPECT_EQ(p[0], 1020u);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(p[k], 0u);
    // The packer inverts the table.
    const unsigned values[8] = {1023, 1, 512, 3, 700, 64, 15, 999};
    pack_group(values, d);
    crw_unpack_group(d, p);
    EXPECT_TRUE(std::equal(p, p + 8, values));
}

TEST(Vintra_CrwDecoder, packed_rows_decode_to_their_values_times_16) {
    temp_folder dir;
    std::string raw = raw_area(known);
    // The first group of row 5: d1 = 0xFF, the rest 0.
    raw.replace(5 * raw_row_bytes, 10, std::string("\0\xFF\0\0\0\0\0\0\0\0", 10));
    write_file(dir / "a.crw", crw_file(false, {pro70()}, raw));
    crw_decoder d;
    open_crw(d, dir / "a.crw");
    ASSERT_EQ(d.width, 1552);
    ASSERT_EQ(d.height, 1024);
    ASSERT_EQ(d.raw.size[0], 1552);
    ASSERT_EQ(d.raw.size[1], 1024);
    EXPECT_EQ(d.filter, 0x1e4b4e1bu);
    EXPECT_STREQ(d.model, "Canon PowerShot Pro70");
    EXPECT_EQ(d.raw(0, 5), 16320);
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(d.raw(c, 5), 0);
    int wrong = 0;
    for (int r = 0; r < 1024; ++r)
        for (int c = r == 5 ? 8 : 0; c < 1552; ++c)
            wrong += d.raw(c, r) != 16 * known(r, c);
    EXPECT_EQ(wrong, 0);
}

TEST(Vintra_CrwDecoder, both_byte_orders_read_alike) {
    temp_folder dir;
    const std::string raw = raw_area(known);
    const std::vector<entry> root = {plain(0x0032, "other"), heap(0x300A, {pro70()})};
    write_file(dir / "ii.crw", crw_file(false, root, raw));
    write_file(dir / "mm.crw", crw_file(true, root, raw));
    crw_decoder ii, mm;
    open_crw(ii, dir / "ii.crw");
    open_crw(mm, dir / "mm.crw");
    EXPECT_FALSE(ii.big_endian);
    EXPECT_TRUE(mm.big_endian);
    EXPECT_EQ(0, std::memcmp(ii.model, mm.model, 64));
    EXPECT_EQ(0, std::memcmp(ii.raw.data, mm.raw.data, ii.raw.count * 2));
}

std::string with(std::string bytes, std::size_t at, const std::string& part) {
    return bytes.replace(at, part.size(), part);
}

TEST(Vintra_CrwDecoder, file_structure) {
    const std::string raw = raw_area(known);
    const std::string small = crw_file(false, {pro70()});
    struct Case {
        const char* what;
        std::string bytes;
        int line; // 0: read
    };
    const Case cases[] = {
        {"model in a nested 0x28 heap", crw_file(true, {heap(0x2804, {pro70()})}, raw), 0},
        {"model two heaps down",
         crw_file(false, {heap(0x300A, {plain(1, "x"), heap(0x2807, {pro70()})})}, raw), 0},
        {"a later record replaces an earlier one",
         crw_file(false, {make_model("Canon PowerShot G1"), pro70()}, raw), 0},
        {"another model", crw_file(false, {make_model("Canon PowerShot G1")}, raw), 302},
        {"a longer model", crw_file(false, {make_model("Canon PowerShot Pro70 X")}), 302},
        {"no make record", crw_file(false, {plain(0x0032, "text"), heap(0x300A, {})}, raw), 292},
        {"no model after the make", crw_file(false, {make_model("")}), 292},
        {"mark neither II nor MM", with(small, 0, "IM"), 304},
        {"mark XX", with(small, 0, "XX"), 304},
        {"one byte", "I", 304},
        {"no HEAPCCDR", with(small, 6, "HEAPCCDX"), 289},
        {"header cut", small.substr(0, 10), 289},
        // Mended: the rows a file lacks were read from the last row's bytes.
        {"file cut inside the raw area",
         crw_file(false, {pro70()}, raw.substr(0, raw.size() - 100 * raw_row_bytes)), 320},
        // The make record (70 bytes) and the table (16) follow the raw bytes.
        {"raw area one byte short", crw_file(false, {pro70()}, raw.substr(0, raw.size() - 87)),
         320},
        {"raw area just fits", crw_file(false, {pro70()}, raw.substr(0, raw.size() - 86)), 0},
    };
    temp_folder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "a.crw", c.bytes);
        crw_decoder d;
        if (c.line == 0) {
            open_crw(d, dir / "a.crw");
            EXPECT_STREQ(d.model, "Canon PowerShot Pro70");
            EXPECT_EQ(d.raw(0, 0), 16 * known(0, 0));
        } else {
            EXPECT_TRUE(throws<qor::FileError>([&] { open_crw(d, dir / "a.crw"); }, "Vintra",
                                               c.line, "File error!"));
        }
    }
    crw_decoder d;
    EXPECT_TRUE(throws<qor::FileError>([&] { open_crw(d, dir / "none.crw"); }, "Vintra", 273,
                                       "File error!"));
}

// Mended: the walk followed every offset of the file, so heaps naming
// themselves or each other made it loop or recurse without end, and records
// past the file's end were read from outside it.
TEST(Vintra_CrwDecoder, crafted_heaps_are_walked_safely) {
    struct Case {
        const char* what;
        std::string bytes;
        int line;
    };
    const bool big = true;
    std::vector<entry> many(2000, itself(0x300A));
    std::string table_past_end = crw_file(false, {pro70()});
    put(table_past_end, table_past_end.size() - 4, 0xFFFFFFF0u, 4, false);
    // Only the records that fit in the heap are read.
    std::string count_past_heap = crw_file(false, {pro70()});
    put(count_past_heap, header_length + 70, 0xFFFF, 2, false);
    // A make text without a zero up to its record's end: the model is what
    // follows, the root table (its count 00 01 first) and zeros past the
    // file's end.
    std::string make_at_end = crw_file(big, {plain(0x080A, std::string(64, 'C'))});
    const Case cases[] = {
        {"heap naming itself", crw_file(big, {itself(0x300A)}), 292},
        {"heap naming itself twice at every depth",
         crw_file(big, {itself(0x2801), itself(0x3002)}), 292},
        {"thousands of self-naming records", crw_file(big, many), 292},
        {"nested heap naming its parent",
         crw_file(big, {plain(1, "abcdef"), heap(0x300A, {placed(0x2804, 0xFFFFFFFAu, 200)})}),
         292},
        // The make data lies in the file but outside the nested heap (16 bytes,
        // at the root's start) that names it.
        {"make record outside its heap",
         crw_file(big, {heap(0x300A, {placed(0x080A, 16, 70)}), plain(1, pro70().data)}), 292},
        {"make record past the end", crw_file(big, {placed(0x080A, 100000, 20)}), 292},
        {"make record running past the end", crw_file(big, {placed(0x080A, 0, 0xFFFFFFFFu)}), 292},
        {"nested heap past the end", crw_file(big, {placed(0x300A, 0xFFFFFF00u, 0x200)}), 292},
        {"table past the end", table_past_end, 292},
        {"record count past the heap", count_past_heap, 320},
        {"make text without a zero", make_at_end, 292},
        {"header length past the end",
         with(crw_file(false, {pro70()}), 2, std::string("\xFF\xFF\0\0", 4)), 292},
        // A self-naming heap does not hide a model that is there.
        {"model beside a heap naming itself", crw_file(big, {itself(0x300A), pro70()}), 320},
    };
    temp_folder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "a.crw", c.bytes);
        crw_decoder d;
        EXPECT_TRUE(throws<qor::FileError>([&] { open_crw(d, dir / "a.crw"); }, "Vintra", c.line,
                                           "File error!"));
    }
}

// A make text of 'C's that runs without a zero to the file's last byte: the
// root table lies 0x01010101 bytes into the heap, so that its offset, the
// last four bytes, holds no zero either. The file is sparse on disk.
TEST(Vintra_CrwDecoder, make_text_without_a_zero_up_to_the_end_of_the_file) {
    const std::uint32_t table = 0x01010101;
    const std::uint32_t text = table + 12; // after the count and the one record
    const std::uint32_t text_length = 100 + 4;
    temp_folder dir;
    const std::string path = dir / "a.crw";
    write_file(path, crw_file(false, {}).substr(0, header_length));
    std::filesystem::resize_file(path, header_length + text + text_length);
    std::string tail = number(1, 2, false) + number(0x080A, 2, false) +
                       number(text_length, 4, false) + number(text, 4, false) +
                       std::string(100, 'C') + number(table, 4, false);
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(header_length + table));
        out.write(tail.data(), std::streamsize(tail.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(path), header_length + table + tail.size());
    crw_decoder d;
    EXPECT_TRUE(throws<qor::FileError>([&] { open_crw(d, path); }, "Vintra", 292, "File error!"));
}

} // namespace
