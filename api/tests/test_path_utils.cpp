/*
 * Tests the path helpers in two ways: functions that only cut up text run through a table, and
 * functions that look at the disk or the current folder run inside a small temporary tree. The
 * current folder belongs to the whole process, so the fixture puts it back afterwards, and many
 * tests end by checking that it stands where they left it. Expected results are whole strings,
 * including the closing slash of a folder. For full_file_path, a second implementation that really
 * enters the folders supplies expected answers.
 */
#include "api/path_utils.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row: part is called with path and must give expected, while what only labels a failure.
// std::function lets the helpers and the two wrappers below share one column.
struct name_case {
    const char* what;
    std::function<std::string(const std::string&)> part;
    const char* path;
    const char* expected;
};

// Fixes the second argument, so that replace_ext fits the one-argument column of the table.
std::string ext_kel(const std::string& p) { return replace_ext(p, "kel"); }
std::string ext_none(const std::string& p) { return replace_ext(p, ""); }

// The rows pin the edges. A dot counts only after the last separator, so "d.x/f" has no extension,
// and the last of several dots wins, so "f.tar.gz" gives "gz". A leading dot belongs to the name,
// so strip_ext leaves ".cfg" whole. An empty new extension still leaves the dot: "b.txt" becomes
// "b.". Separators differ by function: strip_ext keeps backslashes, while drive_and_dir and
// to_backslashes answer with forward slashes.
const name_case name_cases[] = {
    {"file_ext", file_ext, "a.b\\c", ""},
    {"file_ext", file_ext, "name.", ""},
    {"file_ext", file_ext, "C:\\x\\f.tar.gz", "gz"},
    {"file_ext", file_ext, "dir/f.txt", "txt"},
    {"file_ext", file_ext, "d.x/f", ""},
    {"file_name", file_name, "C:x.txt", "x"},
    {"file_name", file_name, "C:\\a.b\\c", "c"},
    {"file_name", file_name, "C:/x/y.mrk", "y"},
    {"file_name", file_name, "", ""},
    {"file_name", file_name, "d.x/f", "f"},
    {"strip_ext", strip_ext, ".cfg", ".cfg"},
    {"strip_ext", strip_ext, "C:\\a.b\\c", "C:\\a.b\\c"},
    {"strip_ext", strip_ext, "C:\\a\\b.kel", "C:\\a\\b"},
    {"strip_ext", strip_ext, "d.x/f", "d.x/f"},
    {"replace_ext kel", ext_kel, "C:\\a\\b", "C:\\a\\b.kel"},
    {"replace_ext kel", ext_kel, "d.x/f", "d.x/f.kel"},
    {"replace_ext empty", ext_none, "b.txt", "b."},
    {"file_name_ext", file_name_ext, "C:\\x\\f.tar.gz", "f.tar.gz"},
    {"file_name_ext", file_name_ext, "dir/noext", "noext"},
    {"file_name_ext", file_name_ext, "", ""},
    {"drive_and_dir", drive_and_dir, "C:\\a\\b.txt", "C:/a/"},
    {"drive_and_dir", drive_and_dir, "C:b.txt", "C:"},
    {"drive_and_dir", drive_and_dir, "/x/y/z", "/x/y/"},
    {"to_backslashes", to_backslashes, "C:\\a/b\\c", "C:/a/b/c"},
};

TEST(Api_PathUtils, name_parts) {
    for (const auto& c : name_cases)
        EXPECT_EQ(c.part(c.path), c.expected) << c.what << "(\"" << c.path << "\")";
}

// A temporary folder T with T/a/b and T/p, the current folder restored afterwards.
class Api_PathFolders : public testing::Test {
protected:
    void SetUp() override {
        // Links in the temporary path are resolved first, because the system reports the current
        // folder with links resolved and the string comparisons would otherwise fail.
        T = fs::canonical(tmp.path()).string();
        fs::create_directories(T + "/a/b");
        fs::create_directories(T + "/p");
        varnok_test::write_file(T + "/p/a.imp", "x");
    }
    // Adds the closing slash, so that the result compares directly with current_dir and
    // change_dir.
    std::string cwd() { return fs::current_path().string() + "/"; }

    varnok_test::temp_folder tmp;
    // Declared after tmp and therefore destroyed before it, so the process is no longer inside the
    // tree when tmp goes.
    varnok_test::current_folder_guard restore;
    std::string T;
};

TEST_F(Api_PathFolders, file_dir_resolves_bare_names_drives_and_leading_parent_folders) {
    fs::current_path(T + "/a/b");
    EXPECT_EQ(file_dir("f.txt"), T + "/a/b/");
    // The leading ".." is taken from the current folder T/a/b, which leaves T/a, and x is added
    // although no such folder exists.
    EXPECT_EQ(file_dir("..\\x\\f.txt"), T + "/a/x/");
    EXPECT_EQ(file_dir("../x/f.txt"), T + "/a/x/");
    EXPECT_EQ(file_dir("..\\f.txt"), T + "/a/");
    // A drive with a bare name gets a slash here, unlike drive_and_dir, which gives "C:" for the
    // same form.
    EXPECT_EQ(file_dir("C:name"), "C:/");
    EXPECT_EQ(file_dir("C:\\x\\f"), "C:/x/");
    // A folder without a leading ".." stays relative; only its separator changes.
    EXPECT_EQ(file_dir("sub\\f.txt"), "sub/");
    EXPECT_EQ(file_dir(""), "");

    // T/a/b lies `depth` folders below the root: that many ".." reach it, one more fails.
    int depth = 0;
    // relative_path() drops the root, so only real folder names are counted: /tmp/t/a/b would give
    // 4.
    for (const auto& part : fs::path(T + "/a/b").relative_path())
        depth += !part.empty();
    std::string up;
    for (int k = 0; k < depth; ++k)
        up += "../";
    EXPECT_EQ(file_dir(up + "x/f"), "/x/");
    // Capturing starts after the calls that succeed, so the expected list holds just the message
    // of the failing one.
    varnok_test::log_capture log;
    EXPECT_EQ(file_dir(up + "../f"), "");
    EXPECT_EQ(log.texts(1), std::vector<std::string>{up + "../f - wrong alternate path"});
    EXPECT_EQ(file_name_ext(up + "../f.txt"), "");
    EXPECT_EQ(cwd(), T + "/a/b/");
}

TEST_F(Api_PathFolders, full_file_path_takes_relative_names_in_the_base_folder) {
    // The current folder is deliberately not the base's folder, so an answer under T/p shows that
    // the base was used.
    fs::current_path(T + "/a");
    const std::string base = T + "/p/proj.kel";
    EXPECT_EQ(full_file_path("f.mrk", base), T + "/p/f.mrk");
    // From T/p the ".." leads to T, and a/b/g.txt is added there.
    EXPECT_EQ(full_file_path("..\\a\\b\\g.txt", base), T + "/a/b/g.txt");
    EXPECT_EQ(full_file_path(T + "/a/b/g", base), T + "/a/b/g");
    // With no base the current folder takes its place.
    EXPECT_EQ(full_file_path("f.mrk", ""), T + "/a/f.mrk");
    EXPECT_EQ(full_file_path("", base), "");
    EXPECT_EQ(cwd(), T + "/a/");
}

// A folder that cannot be entered used to drop out of the result, so the file
// went to the base's folder.
TEST_F(Api_PathFolders, full_file_path_keeps_folders_that_do_not_exist) {
    const std::string base = T + "/p/proj.kel";
    EXPECT_EQ(full_file_path("img\\a.imp", base), T + "/p/img/a.imp");
    // Resolved part by part: x is cancelled by the ".." after it and "." is dropped, which leaves
    // img/y.
    EXPECT_EQ(full_file_path("img/x/../y/./a.imp", base), T + "/p/img/y/a.imp");
    EXPECT_EQ(full_file_path("f.mrk", T + "/q/proj.kel"), T + "/q/f.mrk");
    EXPECT_EQ(full_file_path("img/a.imp", T + "/q/proj.kel"), T + "/q/img/a.imp");
    // Once the folder exists the answer must stay the same as before it did.
    fs::create_directories(T + "/p/img");
    EXPECT_EQ(full_file_path("img\\a.imp", base), T + "/p/img/a.imp");
}

// The path as entering the base's folder and then the path's would make it,
// by entering them: the plain form that full_file_path must equal.
std::string entered_path(const std::string &path, const std::string &base) {
    if (path.empty())
        return "";
    const std::string saved = current_dir();
    // change_dir answers an empty string on failure. An empty base counts as entered, since the
    // path then starts from the current folder.
    const bool base_entered = base.empty() || !change_dir(base).empty();
    std::string folder;
    // A path that begins with a separator does not depend on the base, so it is tried even when
    // the base could not be entered.
    if ((base_entered || (path[0] == '/' || path[0] == '\\')) && !change_dir(path).empty())
        folder = current_dir();
    // The way back comes before any result is returned. The text matches no path, so a failed
    // return shows up as a mismatch in the caller.
    if (chdir(saved.c_str()) != 0)
        return "cannot return";
    // For a bare name find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    if (!folder.empty())
        return folder + file_name_ext("/" + path.substr(path.find_last_of("/\\") + 1));
    return "";
}

// Symbolic links, parent folders through them, bare names, missing folders
// and bases, folders named like files: the same path as entering the folders
// gives, and the current folder never moves.
TEST_F(Api_PathFolders, full_file_path_equals_entering_the_folders) {
    fs::create_directories(T + "/real/deep");
    // Entering link leads to T/real/deep, so "link/.." means T/real and not T/p. Cancelling names
    // as plain text would give the wrong folder.
    fs::create_directory_symlink(T + "/real/deep", T + "/p/link");
    fs::create_directory_symlink(T + "/nowhere", T + "/p/dangling");
    varnok_test::write_file(T + "/p/file", "x");
    // The last two bases are relative and lead to existing folders only from T, so the other
    // starting folders also exercise bases that cannot be entered.
    const std::string bases[] = {T + "/p/proj.kel",         T + "/p/link/proj.kel", T + "/p/",  "",
                                 T + "/p/link/../proj.kel", "p/proj.kel",           "a/b/x.kel"};
    const std::string paths[] = {"f.mrk",          "img/a.imp",
                                 "link/f.mrk",     "link/../f.mrk",
                                 "link/../../a/g", "..\\a\\b\\g.txt",
                                 "../../a/b/g",    T + "/p/link/../x.mrk",
                                 T + "/p/link/f",  "dangling/f",
                                 "file/f",         "./a/./b/../b/f",
                                 T + "/a/b/g",     "/"};
    for (const char *here : {"", "/a", "/a/b", "/p/link"}) {
        fs::current_path(T + here);
        const std::string start = cwd();
        for (const std::string &base : bases)
            for (const std::string &path : paths) {
                const std::string entered = entered_path(path, base);
                const std::string full = full_file_path(path, base);
                // An empty answer means the folders could not be entered, so there is nothing to
                // compare; the current folder is still checked.
                if (!entered.empty()) {
                    EXPECT_EQ(full, entered) << "in " << here << ": " << path << " in " << base;
                }
                EXPECT_EQ(cwd(), start);
            }
    }
}

// Images and their marker files are read on threads side by side: resolving a
// name on one thread must not move the folder another resolves in.
TEST_F(Api_PathFolders, full_file_path_on_threads_side_by_side) {
    // Eight bases share one relative name, so a thread that resolved in another's folder would get
    // a visibly different path.
    std::vector<std::string> bases, expected;
    for (int k = 0; k < 8; ++k) {
        const std::string folder = T + "/t" + std::to_string(k) + "/img";
        fs::create_directories(folder);
        bases.push_back(T + "/t" + std::to_string(k) + "/proj.kel");
        expected.push_back(folder + "/off_s.mrk");
    }
    fs::current_path(T + "/a");
    const std::string start = cwd();
    std::atomic<int> wrong{0}, moved{0};
    std::atomic<bool> done{false};
    {
        // The watcher sits in the inner block, whose end joins it. It loops until done is set, so
        // done must be true before the block is left.
        const std::jthread watching([&] {
            while (!done)
                moved += current_dir() != start;
        });
        std::vector<std::jthread> resolving;
        // k is captured by value because the loop goes on changing it; the two vectors are no
        // longer altered and can be shared by reference.
        for (std::size_t k = 0; k < bases.size(); ++k)
            resolving.emplace_back([&, k] {
                for (int round = 0; round < 2000; ++round)
                    wrong += full_file_path("img/off_s.mrk", bases[k]) != expected[k];
            });
        // Destroying the jthreads joins them, so the watcher keeps looking until the last resolve
        // has finished.
        resolving.clear();
        done = true;
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(moved.load(), 0);
    EXPECT_EQ(cwd(), start);
}

TEST_F(Api_PathFolders, relative_path_and_same_file) {
    fs::current_path(T + "/a/b");
    const std::string path = T + "/p/img/a.imp";
    // The second argument names a file, and the result starts from that file's folder. Neither img
    // nor sub below has to exist.
    EXPECT_EQ(relative_path(path, T + "/p/proj.kel"), "img/a.imp");
    EXPECT_EQ(relative_path(path, T + "/p/sub/proj.kel"), "../img/a.imp");
    EXPECT_EQ(relative_path(path, path), "a.imp");
    // A name without an extension comes back with a dot at its end.
    EXPECT_EQ(relative_path(T + "/p/noext", T + "/p/noext"), "noext.");
    EXPECT_EQ(relative_path(path, "/varnok-not-there/proj.kel"), path); // only the root shared
    EXPECT_EQ(relative_path("", path), "");

    EXPECT_TRUE(same_file(T + "/p/a.imp", T + "\\p\\a.imp"));
    EXPECT_TRUE(same_file("../../p/a.imp", T + "/p/a.imp"));
    // Letter case counts, although separators do not.
    EXPECT_FALSE(same_file(T + "/p/a.imp", T + "/P/A.IMP"));

    // split_path adds to the list without clearing it. The leading slash gives an empty first
    // part, so /t/p/a.imp gives "", "t", "p", "a.imp".
    std::vector<std::string> parts{"kept"};
    split_path(T + "\\p\\a.imp", parts);
    std::vector<std::string> expected{"kept", ""};
    for (const auto& part : fs::path(T).relative_path())
        expected.push_back(part.string());
    expected.insert(expected.end(), {"p", "a.imp"});
    EXPECT_EQ(parts, expected);
    parts.clear();
    split_path(T + "/p/", parts);
    EXPECT_EQ(parts.back(), "");

    EXPECT_EQ(cwd(), T + "/a/b/");
}

TEST_F(Api_PathFolders, current_dir_of_a_long_path) {
    std::string deep = T;
    // Each round adds a slash and 40 letters, so eight rounds add 328 characters, past the 300
    // checked below whatever the length of T.
    for (int k = 0; k < 8; ++k)
        deep += "/" + std::string(40, char('a' + k));
    fs::create_directories(deep);
    fs::current_path(deep);
    EXPECT_GT(deep.size(), 300u);
    EXPECT_EQ(current_dir(), deep + "/");
}

TEST_F(Api_PathFolders, change_dir_and_make_dir) {
    // The argument is a file path: its last part is ignored and the folder before it is entered
    // and returned.
    EXPECT_EQ(change_dir(T + "/p/a.imp"), T + "/p/");
    EXPECT_EQ(cwd(), T + "/p/");
    EXPECT_EQ(change_dir(T + "/missing/f"), "");
    EXPECT_EQ(cwd(), T + "/p/");

    varnok_test::log_capture log;
    // make_dir also enters the folder it creates, as the check of cwd() below shows.
    EXPECT_EQ(make_dir(T + "/new/f.txt"), T + "/new/");
    EXPECT_EQ(log.texts(2), std::vector<std::string>{"Directory  '" + T + "/new/'  not found, creating"});
    EXPECT_TRUE(is_directory(T + "/new"));
    EXPECT_EQ(cwd(), T + "/new/");

    log.clear();
    EXPECT_EQ(make_dir(T + "/p/x"), T + "/p/"); // exists: entered, nothing logged
    EXPECT_TRUE(log.texts(2).empty());
    // Only one level is created. With /no missing too, the answer is the folder the process is
    // still in.
    EXPECT_EQ(make_dir(T + "/no/such/f"), T + "/p/"); // parent missing: stays
    EXPECT_FALSE(is_directory(T + "/no"));
}

TEST_F(Api_PathFolders, file_tests) {
    // file_exists logs a missing file but stays silent for one it finds, so the order of the calls
    // matters to both log checks.
    varnok_test::log_capture log;
    EXPECT_TRUE(file_exists(T + "/p/a.imp"));
    EXPECT_TRUE(file_exists(T + "\\p\\a.imp"));
    EXPECT_TRUE(log.texts(1).empty());
    EXPECT_FALSE(file_exists(T + "/p/none.imp"));
    EXPECT_EQ(log.texts(1), std::vector<std::string>{"File " + T + "/p/none.imp not exists"});

    EXPECT_TRUE(is_directory(T + "/p"));
    EXPECT_FALSE(is_directory(T + "/p/a.imp"));
    EXPECT_FALSE(is_directory(T + "/missing"));
    EXPECT_TRUE(is_file(T + "/p/a.imp"));
    EXPECT_FALSE(is_file(T + "/p"));
    // The device exists but is not a regular file.
    EXPECT_FALSE(is_file("/dev/null"));
    EXPECT_FALSE(is_file(T + "/missing"));
}

TEST_F(Api_PathFolders, free_disk_space_of_a_folder) {
    fs::current_path(T);
    std::uint64_t here = free_disk_space();
    EXPECT_GT(here, 0u);
    EXPECT_GT(free_disk_space(T + "/p"), 0u);
    // A folder that does not exist answers 0, the same as a full disk would.
    EXPECT_EQ(free_disk_space(T + "/missing"), 0u);
    // Reported in 64 bits: more than 4 GiB comes out whole.
    if (fs::space(T).available > (std::uint64_t(1) << 33)) {
        // The check runs only above 8 GiB and asks for just over 4 GiB, which leaves room for
        // space used up between the two readings. A 32-bit count could not exceed 4 GiB.
        EXPECT_GT(here, std::uint64_t(1) << 32);
    }
}

TEST(Api_PathUtils, module_folder_is_the_running_programs_folder) {
    // On Linux this link leads to the running executable, which gives the folder independently of
    // module_folder.
    std::string expected = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(std::string(module_folder()), expected);
}

} // namespace
