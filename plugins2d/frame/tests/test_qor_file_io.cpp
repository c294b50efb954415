/*
 * Checks file mapping for reading and writing: contents, sizes, the state after close, and the
 * errors thrown when a file cannot be opened or mapped. The writing test relies on the object's
 * destructor to finish the file before it is looked at.
 */
#include "frame2d/qor_file_io.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using varnok_test::temp_folder;
using varnok_test::throws;

TEST(Frame_QorFileIo, reads_a_whole_file) {
    temp_folder dir;
    varnok_test::write_file(dir / "a.bin", "abcdef");
    qor_file_io io(dir / "a.bin", true);
    ASSERT_NE(io.view, nullptr);
    EXPECT_EQ(io.size, 6u);
    EXPECT_EQ(std::string(static_cast<const char*>(io.view), 6), "abcdef");
    // An explicit close also resets the fields, so a closed object shows no stale view or
    // descriptor.
    io.close();
    EXPECT_EQ(io.view, nullptr);
    EXPECT_EQ(io.file, -1);
    EXPECT_EQ(io.size, 0u);
}

TEST(Frame_QorFileIo, write_mapping_creates_the_file_at_its_size) {
    temp_folder dir;
    {
        qor_file_io io;
        char* p = static_cast<char*>(io.open(dir / "w.bin", false, 4096));
        // The 5 bytes end at 4095, just inside the mapping.
        std::memcpy(p + 4090, "tail!", 5);
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "w.bin"), 4096u);
    EXPECT_EQ(varnok_test::read_file(dir / "w.bin").substr(4090, 5), "tail!");
    {
        qor_file_io smaller(dir / "w.bin", false, 16); // never cuts the file
        EXPECT_EQ(smaller.size, 16u);
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "w.bin"), 4096u);
}

TEST(Frame_QorFileIo, failures) {
    temp_folder dir;
    qor_file_io io;
    EXPECT_TRUE(throws<qor::FileError>([&] { io.open(dir / "none.bin", true); }, "qor_file_io", 31,
                                       "Can't find file!", 4));

    varnok_test::write_file(dir / "empty.bin", "");
    varnok_test::log_capture log;
    // An empty file opens but cannot be mapped, since a mapping of length 0 is refused with
    // EINVAL.
    EXPECT_TRUE(throws<qor::SystemError>([&] { io.open(dir / "empty.bin", true); }, "qor_file_io",
                                         37, "Error in CreateFileMapping", EINVAL));
    // The capture starts after the first failure, so both warnings belong to this one: the step
    // with its place, then the system's error number.
    auto warnings = log.texts(2);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Error in CreateFileMapping in:qor_file_io:37");
    EXPECT_EQ(warnings[1], "System error # " + std::to_string(EINVAL));
    EXPECT_EQ(io.file, -1); // nothing left open

    // A plain file used as a folder gives ENOTDIR, which is reported as a system error and not as
    // a missing file.
    EXPECT_TRUE(throws<qor::SystemError>([&] { io.open(dir / "empty.bin/x", true); }, "qor_file_io",
                                         33, "Error in CreateFile", ENOTDIR));
}

} // namespace
