/*
 * Checks replace_file_contents by its effect on the file system: the new text is in place with no
 * extra file beside it, and a failure returns false with the cause in errno.
 */
#include "api/replacement_file.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using varnok_test::temp_folder;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Api_ReplacementFile, replaces_the_file_and_leaves_nothing_beside_it) {
    temp_folder dir;
    const std::string path = dir / "a.txt";
    ASSERT_TRUE(replace_file_contents(path, "old"));
    ASSERT_TRUE(replace_file_contents(path, "new text"));
    EXPECT_EQ(contents(path), "new text");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// Callers show the system's reason, so a failure must leave errno saying why.
TEST(Api_ReplacementFile, failures_keep_the_reason_in_errno) {
    temp_folder dir;
    std::filesystem::create_directory(dir / "folder");
    struct {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing/a.txt", ENOENT},
        {dir / "folder", EISDIR},
        {"/dev/full", ENOSPC},
    };
    for (const auto& c : cases) {
        // Skips only the device row, on systems without that device. The path in the missing
        // folder does not exist either but must still run, hence the test on the error.
        if (!std::filesystem::exists(c.path) && c.error == ENOSPC)
            continue;
        // Cleared so that a value left by an earlier call cannot pass for the expected one.
        errno = 0;
        EXPECT_FALSE(replace_file_contents(c.path, "text")) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
}

} // namespace
