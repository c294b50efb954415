/*
 * Checks that settings survive a round trip through settings.ini, within one process, between
 * processes and inside a batch. Apart from the folder test, each test points VARNOK_HOME at its
 * own temporary folder. Where memory of this process could hide a fault in the file, a separate
 * tool reads or writes the settings instead, with values passed as hex so that any byte gets
 * through the shell.
 */
#include "daxo/settings.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using varnok_test::env_guard;
using varnok_test::read_file;
using varnok_test::temp_folder;

// The two strings are joined by the compiler, which works only while the macro is a string
// literal.
const std::string tool = VARNOK_BUILD_DIR "/tests/daxo_settings_tool";

std::string hex(const std::string& s) {
    std::string out;
    char buf[3];
    // The unsigned type matters: byte c8 as a negative char would widen to ffffffc8, and the
    // three-byte buffer would keep just "ff".
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    // Appends by length, so zero bytes are kept; a read of 0 bytes ends the loop.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // Waits for the command to end, so whatever it wrote to the settings is in place when run
    // returns.
    pclose(p);
    return out;
}

// Reads a value in a fresh process.
std::string get_in_child(const std::string& home, const std::string& section,
                         const std::string& key, const std::string& def) {
    // The assignment in front sets the variable for the tool alone. Section and key stand in
    // single quotes and so must not contain one; the default goes as hex.
    std::string out = run("VARNOK_HOME='" + home + "' " + tool + " get '" + section + "' '" + key +
                          "' " + hex(def));
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    std::string value;
    // Two digits make one byte: "302c35" becomes 30, 2c, 35, which is "0,5". The bound i + 1
    // leaves out a single digit at the end.
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        value += char(std::stoi(out.substr(i, 2), nullptr, 16));
    return value;
}

TEST(Daxo_Settings, folder_follows_the_environment) {
    struct folder_case {
        const char* varnok_home;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/v/home", "/x", "/h", "/v/home/"},
        {nullptr, "/x/config", "/h", "/x/config/Varnok/"},
        {nullptr, nullptr, "/h/user", "/h/user/.config/Varnok/"},
        {"", "", "/h/user", "/h/user/.config/Varnok/"},
    };
    // The rows show the precedence: VARNOK_HOME is used as it is, XDG_CONFIG_HOME gets Varnok/
    // added, and HOME gets .config/Varnok/. The last row shows that an empty variable counts as
    // not set.
    for (const auto& c : cases) {
        env_guard a("VARNOK_HOME", c.varnok_home), b("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(qor::settings_folder(), c.expected);
    }
}

TEST(Daxo_Settings, values_round_trip_byte_for_byte_here_and_in_a_fresh_process) {
    temp_folder home;
    env_guard env("VARNOK_HOME", home.path().c_str());
    // Picked to collide with an ini format: separators, outer blanks, line ends, a zero byte,
    // brackets and comment signs. The last value holds a backslash and an n, which must not come
    // back as a real line break.
    const std::string values[] = {"0,5",
                                  "",
                                  " a ",
                                  "a=b;c",
                                  "1\n2",
                                  "x\r",
                                  std::string("\xc8") + '\0',
                                  std::string(4000, 'q'),
                                  "Druck \xc3\xbc\xe2\x82\xac",
                                  "back\\slash [x] #; \t",
                                  "\\n not a newline"};
    int i = 0;
    for (const auto& v : values)
        qor::reg_set_string("Round", "key" + std::to_string(i++), v);
    // Starts again at 0 so that each value meets the key it was stored under.
    i = 0;
    for (const auto& v : values) {
        std::string key = "key" + std::to_string(i++);
        EXPECT_EQ(qor::reg_get_string("Round", key, "no key"), v) << key;
        // The new process has only the file to go by, so this proves what was really written.
        EXPECT_EQ(get_in_child(home.path(), "Round", key, "no key"), v) << key;
    }
}

TEST(Daxo_Settings, absent_keys_give_the_default_and_names_ignore_case) {
    temp_folder home;
    env_guard env("VARNOK_HOME", home.path().c_str());
    EXPECT_EQ(qor::reg_get_string("Automarq", "nx", "no key"), "no key"); // no file yet
    qor::reg_set_string("Automarq", "nx", "12");
    qor::reg_set_string("automarq", "NY", "");
    EXPECT_EQ(qor::reg_get_string("AUTOMARQ", "Nx", "no key"), "12");
    // A stored empty value is returned as empty; the default is for absent keys only.
    EXPECT_EQ(qor::reg_get_string("Automarq", "ny", "no key"), "");
    EXPECT_EQ(qor::reg_get_string("Automarq", "nz", "no key"), "no key");
    EXPECT_EQ(qor::reg_get_string("Other", "nx", "no key\xe2\x80\xa6"), "no key\xe2\x80\xa6");
    std::string file = read_file(home / "settings.ini");
    // The second set used another case and must have joined the section already there.
    EXPECT_EQ(file.find("[automarq]"), std::string::npos); // one section
    qor::reg_set_string("AutoMarq", "nx", "13");
    EXPECT_EQ(qor::reg_get_string("automarq", "NX", "no key"), "13");
}

TEST(Daxo_Settings, a_set_that_cannot_write_leaves_the_file_and_logs) {
    temp_folder home;
    env_guard env("VARNOK_HOME", home.path().c_str());
    qor::reg_set_string("Keep", "a", "1");
    std::string before = read_file(home / "settings.ini");
    // Comparing with an empty text later would prove nothing, so the first set must have written
    // something.
    ASSERT_FALSE(before.empty());

    pid_t child = fork();
    if (child == 0) {
        // The file limit binds root too; the signal would end the process.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 64 bytes, far below the 1000-byte value, so the write has
        // to fail. The limit holds for a whole process and an ordinary user cannot raise it again,
        // hence the child.
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        varnok_test::log_capture log;
        qor::reg_set_string("Keep", "b", std::string(1000, 'z'));
        bool logged = log.contains("Settings: cannot write", 1);
        // Leaves without exit handlers or static destructors, which belong to the parent's test
        // run; the exit code alone carries the result.
        _exit(logged ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(home / "settings.ini"), before);
    EXPECT_EQ(qor::reg_get_string("Keep", "b", "no key"), "no key");
}

TEST(Daxo_Settings, two_processes_setting_keys_at_once_lose_none) {
    temp_folder home;
    std::string base = "VARNOK_HOME='" + home.path() + "' " + tool + " set-many Race ";
    // The threads exist only to have both tools running at once, since run blocks until its
    // command ends.
    std::thread a([&] { run(base + "a 200"); });
    std::thread b([&] { run(base + "b 200"); });
    a.join();
    b.join();
    env_guard env("VARNOK_HOME", home.path().c_str());
    // A process that wrote back an older copy of the file would drop keys of the other, so all 400
    // are checked.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(qor::reg_get_string("Race", "a" + std::to_string(i), "no key"), std::to_string(i));
        EXPECT_EQ(qor::reg_get_string("Race", "b" + std::to_string(i), "no key"), std::to_string(i));
    }
}

// A batch of random changes (names in other cases, repeats, new sections,
// a nested batch) leaves the file byte for byte as the same calls one by one,
// answers its own changes while open and writes nothing before its end; a
// key another process sets meanwhile is kept.
TEST(Daxo_Settings, a_batch_ends_as_the_calls_one_by_one_and_writes_once) {
    // Both folders outlive the rounds, so each round starts from the file the earlier ones left.
    temp_folder one_by_one, batched;
    // Ignoring case, these are four sections and five keys, so 20 places for up to 40 changes:
    // repeats are common.
    const std::string sections[] = {"Automark", "AUTOMARK", "Convert", "convert", "New", "Font"};
    const std::string keys[] = {"nx", "NX", "Ny", "window", "File1", "a b"};
    // The fixed seed gives the same changes on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        struct change {
            std::string section, key, value;
        };
        std::vector<change> changes;
        const int count = 1 + int(rng() % 40);
        // The braces fix the order of the random draws. About one value in five is empty.
        for (int i = 0; i < count; ++i)
            changes.push_back({sections[rng() % 6], keys[rng() % 6],
                               rng() % 5 ? std::to_string(rng() % 100) : std::string()});
        {
            env_guard env("VARNOK_HOME", one_by_one.path().c_str());
            for (const change& c : changes)
                qor::reg_set_string(c.section, c.key, c.value);
        }
        env_guard env("VARNOK_HOME", batched.path().c_str());
        const std::string before = read_file(batched / "settings.ini");
        {
            qor::settings_batch batch;
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const change& c = changes[i];
                // Lives for one pass of the loop, so the nested batch opens and ends around the
                // middle change, such as index 2 of 5, while the outer one is still open.
                std::optional<qor::settings_batch> nested;
                if (i == changes.size() / 2)
                    nested.emplace();
                qor::reg_set_string(c.section, c.key, c.value);
                ASSERT_EQ(qor::reg_get_string(c.section, c.key, "no key"), c.value);
            }
            // Read before the outer batch ends: neither the changes nor the end of the nested
            // batch may have touched the file.
            EXPECT_EQ(read_file(batched / "settings.ini"), before) << "round " << round;
        }
        ASSERT_EQ(read_file(batched / "settings.ini"), read_file(one_by_one / "settings.ini"))
            << "round " << round;
    }
    env_guard env("VARNOK_HOME", batched.path().c_str());
    {
        qor::settings_batch batch;
        qor::reg_set_string("Mine", "k", "1");
        // Changes the file while the batch is open. A batch that ended by writing the state it
        // started from would lose this key.
        run("VARNOK_HOME='" + batched.path() + "' " + tool + " set Theirs k " + hex("2"));
    }
    EXPECT_EQ(qor::reg_get_string("Mine", "k", "no key"), "1");
    EXPECT_EQ(qor::reg_get_string("Theirs", "k", "no key"), "2");
}

} // namespace
