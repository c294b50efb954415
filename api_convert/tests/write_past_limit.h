#pragma once

// A field writer run in a child process whose files may grow to 4096 bytes
// only, so that its write fails part way through.
#include "api/generic_error.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace write_past_limit {

// write() must fail with qor::FileError thrown from the writer's line.
template <class Write> void expect_file_error(Write write, int line) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 3;
        try {
            write();
        } catch (const qor::FileError &e) {
            code = e.line == line ? 0 : 1;
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace write_past_limit
