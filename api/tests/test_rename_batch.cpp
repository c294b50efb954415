#include "api/rename_batch.h"
#include "api/replacement_file.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using varnok_test::read_file;
using varnok_test::temp_folder;

int entries(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

// Inside a batch nothing is replaced before its commit, and without one the
// new files are gone; a batch opened inside another waits for the outer one.
TEST(Api_RenameBatch, replaces_at_commit_or_not_at_all) {
    temp_folder dir;
    const std::string a = dir / "a.txt", b = dir / "b.txt";
    ASSERT_TRUE(replace_file_contents(a, "old a"));
    ASSERT_TRUE(replace_file_contents(b, "old b"));
    {
        rename_batch batch;
        ASSERT_TRUE(replace_file_contents(a, "new a"));
        {
            rename_batch inner;
            ASSERT_TRUE(replace_file_contents(b, "new b"));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(read_file(a), "old a");
        EXPECT_EQ(read_file(b), "old b");
    }
    EXPECT_EQ(read_file(a), "old a");
    EXPECT_EQ(read_file(b), "old b");
    EXPECT_EQ(entries(dir.path()), 2);
    {
        rename_batch batch;
        ASSERT_TRUE(replace_file_contents(a, "new a"));
        ASSERT_TRUE(replace_file_contents(b, "new b"));
        EXPECT_TRUE(batch.commit());
        EXPECT_TRUE(batch.failed().empty());
    }
    EXPECT_EQ(read_file(a), "new a");
    EXPECT_EQ(read_file(b), "new b");
    EXPECT_EQ(entries(dir.path()), 2);
    EXPECT_FALSE(rename_batch::queue(a, b)); // no batch open
}

// A rename that fails stops the commit, names its target and removes the
// temporaries after it.
TEST(Api_RenameBatch, a_failed_rename_stops_and_names_its_target) {
    temp_folder dir;
    const std::string a = dir / "a.txt", later = dir / "later.txt";
    fs::create_directory(dir / "held");
    varnok_test::write_file(dir / "held/x", "keeps the folder full");
    rename_batch batch;
    ASSERT_TRUE(replace_file_contents(a, "new a"));
    varnok_test::write_file(dir / "t", "a file over a full folder");
    ASSERT_TRUE(rename_batch::queue(dir / "t", dir / "held"));
    ASSERT_TRUE(replace_file_contents(later, "later"));
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(batch.failed(), dir / "held");
    EXPECT_EQ(read_file(a), "new a");
    EXPECT_FALSE(fs::exists(later));
    EXPECT_EQ(entries(dir.path()), 2); // a.txt and held/
}

// Only the writers' names whose process has ended are stale.
TEST(Api_RenameBatch, stale_temporaries_are_known_by_name_and_process) {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child), here = std::to_string(getpid());
    const struct {
        std::string name;
        bool stale;
    } cases[] = {
        {".card.imp.tmp" + gone + "-3", true},
        {"project.kel.tmp" + gone + "_0", true},
        {".card.imp.tmp" + here + "-3", false}, // this process is still writing
        {".card.imp.tmp1-3", false},            // a running process
        {"notes.tmp", false},
        {"notes.tmp" + gone, false},
        {"notes.tmp" + gone + "-", false},
        {"notes.tmp" + gone + "-x", false},
        {".tmp" + gone + "-1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rename_batch::stale_temporary(c.name), c.stale) << c.name;
}

} // namespace
