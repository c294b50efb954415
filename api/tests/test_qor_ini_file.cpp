/*
 * Tests reading and editing ini files, through the one-call functions ini_get_string and
 * ini_set_string and through qor_ini_file itself. Most tests write a small file into a fresh
 * temporary folder, make a call, and compare both the answer and the complete file text
 * afterwards. The rest deal with failure: the one-call functions log the problem and return,
 * whereas the class throws, and in both cases the old contents must survive.
 */
#include "api/qor_ini_file.h"
#include "api/generic_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

// Packs the awkward forms into one text: spaces around names, a trailing comment, a blank line
// with spaces, a key found in two sections and a line without '='.
const std::string odd_file = "; camera file\n"
                             "\n"
                             " [ Camera ] \n"
                             "   Focus = 0,02 ; lens\n"
                             "dx=1,9e-05\n"
                             "   \n"
                             "[Other]\n"
                             "Focus=9\n"
                             "bare line\n";

// call gets the path of a file holding before; its result must equal answer and the file must then
// equal after. Setters return a bool, turned into "1" or "0" to fit the string.
struct edit_case {
    const char* name;
    std::string before;
    std::function<std::string(const std::string& path)> call;
    std::string answer;
    std::string after;
};

// Section and key names match without regard to case. An edited line is rebuilt from the key as
// passed, so "   Focus = 0,02 ; lens" becomes "focus=1; lens", losing its spacing but not its
// comment. A new key goes after the blank line that ends its section, directly before the next
// header. Editing turns CR LF into LF throughout, while merely reading leaves the bytes alone.
const edit_case edit_cases[] = {
    {"value with odd spacing and trailing comment", odd_file,
     [](const std::string& p) { return ini_get_string(p, "camera", "focus", "x"); }, "0,02",
     odd_file},
    {"setting rewrites only that line, keeps the comment", odd_file,
     [](const std::string& p) { return std::to_string(ini_set_string(p, "camera", "focus", "1")); },
     "1", "; camera file\n\n [ Camera ] \nfocus=1; lens\ndx=1,9e-05\n   \n[Other]\nFocus=9\nbare line\n"},
    {"a key line without '=' answers its trimmed text", odd_file,
     [](const std::string& p) { return ini_get_string(p, "other", "bare line", "x"); }, "bare line",
     odd_file},
    {"absent key answers the default and writes nothing", odd_file,
     [](const std::string& p) { return ini_get_string(p, "camera", "dy", "7"); }, "7", odd_file},
    {"key of an absent section goes to the end with its header", "[a]\nx=1\n",
     [](const std::string& p) { return std::to_string(ini_set_string(p, "b", "y", "2")); }, "1",
     "[a]\nx=1\n[b]\ny=2\n"},
    {"absent key goes just before the next header", "[a]\nx=1\n\n[b]\ny=2\n",
     [](const std::string& p) { return std::to_string(ini_set_string(p, "a", "z", "3")); }, "1",
     "[a]\nx=1\n\nz=3\n[b]\ny=2\n"},
    {"a section that occurs twice is searched in both", "[a]\nx=1\n[b]\n[A]\nw=5\n",
     [](const std::string& p) { return ini_get_string(p, "a", "w", "0"); }, "5",
     "[a]\nx=1\n[b]\n[A]\nw=5\n"},
    {"a key before the first header is never found", "k=1\n[a]\n",
     [](const std::string& p) { return ini_get_string(p, "a", "k", "none"); }, "none", "k=1\n[a]\n"},
    {"CR LF reads like LF and is written back with LF", "[a]\r\nx=1\r\n",
     [](const std::string& p) { return ini_get_string(p, "a", "x", "0"); }, "1", "[a]\r\nx=1\r\n"},
    {"CR LF file edited", "[a]\r\nx=1\r\n",
     [](const std::string& p) { return std::to_string(ini_set_string(p, "a", "x", "2")); }, "1",
     "[a]\nx=2\n"},
};

TEST(Api_IniFile, edits_keep_every_other_byte) {
    for (const auto& c : edit_cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        std::string path = dir / "f.ini";
        write_file(path, c.before);
        EXPECT_EQ(c.call(path), c.answer);
        EXPECT_EQ(read_file(path), c.after);
    }
}

TEST(Api_IniFile, long_lines_are_read_whole) {
    temp_folder dir;
    std::string path = dir / "long.ini";
    // Over 2000 characters in one line: if it were read in pieces, the pieces would come back as
    // separate lines and the comparison below would fail.
    std::string long_line = "comment=" + std::string(2000, 'L');
    write_file(path, "[a]\n" + long_line + "\nafter=1\n");
    EXPECT_EQ(ini_get_string(path, "a", "after", "0"), "1");
    EXPECT_TRUE(ini_set_string(path, "a", "new", "2"));
    EXPECT_EQ(read_file(path), "[a]\n" + long_line + "\nafter=1\nnew=2\n");
}

TEST(Api_IniFile, reading_creates_nothing) {
    temp_folder dir;
    std::string path = dir / "missing.ini";
    // A missing file answers the default, unlike an unreadable one, which answers an empty string.
    EXPECT_EQ(ini_get_string(path, "a", "x", "def"), "def");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Api_IniFile, unreadable_and_read_only_files) {
    // Root passes the permission bits, so the failures expected below would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    temp_folder dir;
    std::string path = dir / "locked.ini";
    write_file(path, "[a]\nx=1\n");
    chmod(path.c_str(), 0);
    {
        varnok_test::log_capture log;
        // The default is not used here: the open fails, and the answer is empty with the reason in
        // the log.
        EXPECT_EQ(ini_get_string(path, "a", "x", "def"), "");
        EXPECT_TRUE(log.contains("Can't open file for reading! in:qor_ini_file:276", 2));
    }
    // Readable but not writable: setting must fail, and reading must still work normally.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(read_file(path), "[a]\nx=1\n");
    {
        varnok_test::log_capture log;
        EXPECT_FALSE(ini_set_string(path, "a", "x", "2"));
        EXPECT_TRUE(log.contains("Data is read-only! in:qor_ini_file:226", 2));
    }
    EXPECT_EQ(ini_get_string(path, "a", "absent", "def"), "def");
    EXPECT_EQ(ini_get_string(path, "a", "x", "def"), "1");
    EXPECT_EQ(read_file(path), "[a]\nx=1\n");

    // A new file in a folder that cannot be written.
    std::string closed_dir = dir / "closed";
    std::filesystem::create_directory(closed_dir);
    // The folder can be listed and entered, but no file can be created in it.
    chmod(closed_dir.c_str(), 0555);
    varnok_test::log_capture log;
    EXPECT_FALSE(ini_set_string(closed_dir + "/new.ini", "a", "x", "1"));
    EXPECT_TRUE(log.contains("Can't open file for writing! in:qor_ini_file:297", 2));
    chmod(closed_dir.c_str(), 0755);
}

TEST(Api_IniFile, errors_with_their_lines) {
    // Each call must throw a GenericError with exactly this text and number. Both are compared, so
    // a change to either in qor_ini_file has to be made here too.
    struct error_case {
        const char* text;
        int line;
        std::function<void(qor_ini_file&, const std::string& dir)> call;
    } cases[] = {
        {"Cannot delete non-existent key!", 166,
         [](qor_ini_file& f, const std::string& d) {
             f.open(d + "/a.ini", false);
             f.delete_key("a", "nothing");
         }},
        {"Section's name is empty!", 216,
         [](qor_ini_file& f, const std::string& d) {
             f.open(d + "/a.ini", false);
             f.get_value("", "k", "");
         }},
        {"Key's name is empty!", 218,
         [](qor_ini_file& f, const std::string& d) {
             f.open(d + "/a.ini", false);
             f.set_value("a", "", "v");
         }},
        {"Ini-file wasn't opened!", 222, [](qor_ini_file& f, const std::string&) { f.get_value("a", "k", ""); }},
        {"File doesn't exist! Cannot create file because the mode is read-only!", 270,
         [](qor_ini_file& f, const std::string& d) { f.open(d + "/missing.ini", true); }},
        {"File Name is empty!", 310, [](qor_ini_file& f, const std::string&) { f.set_path(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        temp_folder dir;
        write_file(dir / "a.ini", "[a]\nx=1\n");
        // A new object for each case, so the calls that expect an unopened file really get one.
        qor_ini_file f;
        try {
            c.call(f, dir.path());
            // Reached only when the call returned; without it such a case would pass unnoticed.
            ADD_FAILURE() << "nothing thrown";
        } catch (const qor::GenericError& e) {
            EXPECT_STREQ(e.what, c.text);
            EXPECT_STREQ(e.file, "qor_ini_file");
            EXPECT_EQ(e.line, c.line);
        }
        // The failing calls must not mark the object as changed, or unchanged contents would count
        // as needing a save.
        EXPECT_FALSE(f.modified);
    }
}

TEST(Api_IniFile, failed_delete_leaves_lines_and_flags) {
    temp_folder dir;
    write_file(dir / "a.ini", "[a]\nx=1\n");
    qor_ini_file f;
    f.open(dir / "a.ini", false);
    // A copy taken before the failing call, to compare the lines with afterwards.
    auto lines = f.lines;
    EXPECT_THROW(f.delete_key("a", "y"), qor::AlgoError);
    EXPECT_EQ(f.lines, lines);
    EXPECT_FALSE(f.modified);
    // Other letter case than in the file, and still found.
    f.delete_key("A", "X");
    EXPECT_TRUE(f.modified);
    // The flag is still set after the delete, so the file is read back only after close().
    f.close();
    EXPECT_EQ(read_file(dir / "a.ini"), "[a]\n");
}

TEST(Api_IniFile, a_save_cut_short_leaves_the_old_file) {
    temp_folder dir;
    std::string path = dir / "big.ini";
    write_file(path, "[a]\nx=1\n");
    // The size limit holds for a whole process and would disturb the other tests, so it is set in
    // a child.
    pid_t child = fork();
    if (child == 0) {
        // By default this signal ends the process. When it is ignored, the write that passes the
        // limit fails with an error that the code can handle.
        signal(SIGXFSZ, SIG_IGN);
        // 100 bytes, while the new value alone takes 1000, so the save cannot complete.
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool ok = ini_set_string(path, "a", "x", std::string(1000, 'v'));
        // Leaves at once without running destructors or exit handlers, so the child does not clean
        // up the folder the parent still needs. Status 0 means that the save reported failure, as
        // wanted.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED rules out a child ended by a signal, whose status would say nothing about the
    // save.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(path), "[a]\nx=1\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "big.ini"); // no temporary file left
}

TEST(Api_IniFile, save_follows_links_and_keeps_permissions) {
    temp_folder dir;
    std::string real = dir / "real.ini", link = dir / "link.ini";
    write_file(real, "[a]\nx=1\n");
    // A mode that differs from the common 0644, so a file replaced with default permissions would
    // be noticed.
    chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    EXPECT_TRUE(ini_set_string(link, "a", "x", "2"));
    // Writing a new file over the link's own name would leave a plain file here and the old text
    // in real.ini.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(real), "[a]\nx=2\n");
    struct stat st;
    stat(real.c_str(), &st);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
