// The process log of libDaxo, each case in a child process with its own settings folder.
#include "api/log.h"
#include "daxo/settings.h"
#include "varnok_test/temp_folder.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> run_child(const std::function<void()>& body) {
    varnok_test::temp_folder home;
    pid_t child = fork();
    if (child == 0) {
        setenv("VARNOK_HOME", (home.path() + "/nested").c_str(), 1);
        body();
        std::exit(0); // the log writes what is pending at exit
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> lines;
    std::stringstream in(varnok_test::read_file(home.path() + "/nested/log.txt"));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(Daxo_ProcessLog, forty_two_entries_land_in_log_txt) {
    auto lines = run_child([] {
        for (int i = 0; i < 42; ++i)
            get_log().set_level(i % 2 ? 2 : 4).write("entry ").write(i);
        get_log_mgr()->set_hold(true); // nothing more is written before exit
    });
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0], "I:entry 0");
    EXPECT_EQ(lines[41], "W:entry 41");
}

TEST(Daxo_ProcessLog, threshold_three_keeps_level_four_out) {
    auto lines = run_child([] {
        get_log_mgr()->set_threshold(3);
        get_log().set_level(4).write("progress");
        get_log().set_level(2).write("warning");
        get_log().set_level(3).write("note");
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"W:warning", "N:note"}));
}

TEST(Daxo_ProcessLog, committed_entries_are_written_at_exit_and_later_writers_commit_nothing) {
    auto lines = run_child([] {
        // Registered before the log starts, so it runs after the log has ended.
        std::atexit([] { get_log().set_level(1).write("after the end"); });
        get_log().set_level(1).write("one");
        get_log().set_level(5).write("two");
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"C:one", "D:two"}));
}

} // namespace
