#pragma once

// The program run as the user starts it: a program folder assembled in a
// temporary folder (the program, the shared libraries beside it and the test
// operations), started in a folder of its own with fork and exec.
#include "varnok_test/temp_folder.h"

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pictra_test {

namespace fs = std::filesystem;

const std::string bin_dir = VARNOK_BIN_DIR;
const std::string test_modules = std::string(VARNOK_BUILD_DIR) + "/tests/pictra-modules";
const std::string decoy_modules = std::string(VARNOK_BUILD_DIR) + "/tests/pictra-decoy";

// <temp>/bin: Pictra, every shared library and image format plug-in of the
// build's program folder and pictra_ops.2dare; <temp>/cwd: the decoy operations;
// <temp>/home: the settings.
struct assembled_program {
    varnok_test::temp_folder root;
    std::string bin = root / "bin", cwd = root / "cwd", home = root / "home";

    assembled_program() {
        for (const std::string& d : {bin, cwd, home})
            fs::create_directories(d);
        fs::copy_file(bin_dir + "/Pictra", bin + "/Pictra");
        for (const auto& e : fs::directory_iterator(bin_dir)) {
            const std::string name = e.path().filename().string();
            const bool library = name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos;
            if ((library || e.path().extension() == ".2dio") && e.is_regular_file())
                fs::copy_file(e.path(), bin + "/" + name);
        }
        fs::copy_file(test_modules + "/pictra_ops.2dare", bin + "/pictra_ops.2dare");
        fs::copy_file(decoy_modules + "/decoy_ops.2dare", cwd + "/decoy_ops.2dare");
    }
};

struct run_result {
    int status = -1; // exit status, -1 when it did not end by itself
    std::string err;
};

// Runs the program in the folder `cwd` with the settings in `home` and its
// stderr kept in `err_file`; headless unless `display`.
inline run_result run_program(const std::string& program, const std::string& cwd,
                              const std::string& home, const std::string& err_file,
                              const std::vector<std::string>& arguments, bool display = false,
                              int seconds = 60) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        setenv("VARNOK_HOME", home.c_str(), 1);
        if (display)
            unsetenv("VARNOK_HEADLESS");
        else
            setenv("VARNOK_HEADLESS", "1", 1);
        int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    run_result r;
    int status = 0;
    for (int waited = 0; waited < seconds * 20; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            r.err = varnok_test::read_file(err_file);
            return r;
        }
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    r.err = varnok_test::read_file(err_file);
    return r;
}

// Runs the assembled program with the arguments; headless unless `display`.
inline run_result run(const assembled_program& p, const std::vector<std::string>& arguments,
                      bool display = false, int seconds = 60) {
    return run_program(p.bin + "/Pictra", p.cwd, p.home, p.root / "stderr.txt", arguments, display,
                       seconds);
}

} // namespace pictra_test
