/*
 * Checks that a file is read byte for byte, optionally behind a run of zero bytes, and that
 * failure empties the result.
 */
#include "api_convert/whole_file.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using varnok_test::temp_folder;

TEST(WholeFile_Read, bytes_as_they_are_or_false) {
    temp_folder dir;
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop.
    const std::string bytes("a\0b\r\n\xff", 6);
    varnok_test::write_file(dir / "f", bytes);
    varnok_test::write_file(dir / "empty", "");

    std::string read = "old";
    EXPECT_TRUE(read_whole_file(dir / "f", read));
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(read_whole_file(dir / "empty", read));
    EXPECT_EQ(read, "");
    EXPECT_TRUE(read_whole_file(dir / "f", read, 3));
    EXPECT_EQ(read, std::string(3, '\0') + bytes);

    // A folder must fail just like a missing file.
    for (const std::string& path : {dir / "missing", dir.path()}) {
        read = "old";
        EXPECT_FALSE(read_whole_file(path, read)) << path;
        EXPECT_EQ(read, "") << path;
    }
}

} // namespace
