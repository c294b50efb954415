#include "frame2d/safe_write.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

int entries(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(Frame_SafeWrite, replaces_the_targets_only_on_commit) {
    temp_folder dir;
    write_file(dir / "a.txt", "old a");
    {
        safe_write save;
        save.make_folder(dir / "sub");
        std::string ta = save.temporary_for(dir / "a.txt");
        std::string tb = save.temporary_for(dir / "sub/b.txt");
        EXPECT_EQ(fs::path(ta).parent_path(), fs::path(dir.path()));
        EXPECT_EQ(fs::path(tb).parent_path(), fs::path(dir / "sub"));
        write_file(ta, "new a");
        write_file(tb, "new b");
        EXPECT_EQ(read_file(dir / "a.txt"), "old a");
        save.commit("io", 1);
    }
    EXPECT_EQ(read_file(dir / "a.txt"), "new a");
    EXPECT_EQ(read_file(dir / "sub/b.txt"), "new b");
    EXPECT_EQ(entries(dir.path()), 2);
    EXPECT_EQ(entries(dir / "sub"), 1);
}

TEST(Frame_SafeWrite, without_commit_everything_goes_and_old_files_stay) {
    temp_folder dir;
    write_file(dir / "a.txt", "old a");
    {
        safe_write save;
        save.make_folder(dir / "sub");
        write_file(save.temporary_for(dir / "a.txt"), "new a");
        write_file(save.temporary_for(dir / "sub/b.txt"), "new b");
    }
    EXPECT_EQ(read_file(dir / "a.txt"), "old a");
    EXPECT_EQ(entries(dir.path()), 1); // the folder made for the save went too
}

TEST(Frame_SafeWrite, failed_rename_throws_and_cleans_up) {
    temp_folder dir;
    fs::create_directory(dir / "b.txt"); // a folder cannot be replaced by a file
    write_file(dir / "a.txt", "old a");
    safe_write save;
    write_file(save.temporary_for(dir / "a.txt"), "new a");
    write_file(save.temporary_for(dir / "b.txt"), "new b"); // renamed first
    EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { save.commit("io_imp", 177); }, "io_imp",
                                                    177, "File error!"));
    EXPECT_EQ(read_file(dir / "a.txt"), "old a");
    EXPECT_EQ(entries(dir.path()), 2);
}

// A header was renamed before its arrays: a save cut off in between left a
// first result that could not be read, its data in a hidden temporary file.
TEST(Frame_SafeWrite, regression_the_arrays_are_renamed_before_their_header) {
    temp_folder dir;
    fs::create_directory(dir / "h.imp"); // the header cannot be put in place
    safe_write save;
    save.make_folder(dir / "h_files");
    write_file(save.temporary_for(dir / "h.imp"), "header");
    write_file(save.temporary_for(dir / "h_files/P.gz"), "data");
    EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { save.commit("io_imp", 177); }, "io_imp",
                                                    177, "File error!"));
    EXPECT_EQ(read_file(dir / "h_files/P.gz"), "data"); // in place before the header
    EXPECT_TRUE(fs::is_directory(dir / "h.imp"));
    EXPECT_EQ(entries(dir.path()), 2); // no temporary left
}

TEST(Frame_SafeWrite, a_missing_folder_gives_a_name_that_cannot_be_opened) {
    temp_folder dir;
    safe_write save;
    std::string t = save.temporary_for(dir / "none/a.txt");
    std::ofstream out(t);
    EXPECT_FALSE(out.good());
}

} // namespace
