#pragma once

// A program run as the user starts it (tests only): a program folder assembled
// in a temporary folder (the program, the shared libraries and format plug-ins
// beside it, and test modules), started in a folder of its own with fork and
// exec, its standard error kept.
#include "varnok_test/temp_folder.h"

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnok_test {

const std::string bin_dir = VARNOK_BIN_DIR;

// <temp>/bin: the program, every shared library and the format plug-ins of the
// extensions given from the build's program folder; <temp>/cwd: the folder the
// program starts in; <temp>/home: the settings.
struct assembled_program {
    varnok_test::temp_folder root;
    std::string bin = root / "bin", cwd = root / "cwd", home = root / "home";
    std::string program;

    assembled_program(const std::string& name, const std::vector<std::string>& extensions)
        : program(bin + "/" + name) {
        namespace fs = std::filesystem;
        for (const std::string& d : {bin, cwd, home})
            fs::create_directories(d);
        fs::copy_file(bin_dir + "/" + name, program);
        for (const auto& e : fs::directory_iterator(bin_dir)) {
            const std::string file = e.path().filename().string();
            bool wanted = file.rfind("lib", 0) == 0 && file.find(".so") != std::string::npos;
            for (const std::string& ext : extensions)
                wanted = wanted || e.path().extension() == ext;
            if (wanted && e.is_regular_file())
                fs::copy_file(e.path(), bin + "/" + file);
        }
    }
    // A module copied into the program folder, or into the start folder.
    void add_module(const std::string& path, bool into_cwd = false) const {
        namespace fs = std::filesystem;
        fs::copy_file(path, (into_cwd ? cwd : bin) + "/" + fs::path(path).filename().string());
    }
};

struct run_result {
    int status = -1; // exit status, -1 when it did not end by itself
    std::string err;
};

// A program removes its per-process shared names when it ends; one killed or
// stopped by a fault hook cannot, and a later process of that pid would find them.
inline void remove_shared_names_of(pid_t pid) {
    const std::string prefix = std::to_string(pid) + "_";
    DIR* d = opendir("/dev/shm");
    if (!d)
        return;
    while (const dirent* e = readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            shm_unlink(("/" + std::string(e->d_name)).c_str());
    closedir(d);
}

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
            remove_shared_names_of(child);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            r.err = varnok_test::read_file(err_file);
            return r;
        }
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    remove_shared_names_of(child);
    r.err = varnok_test::read_file(err_file);
    return r;
}

// Runs the assembled program with the arguments; headless unless `display`.
inline run_result run(const assembled_program& p, const std::vector<std::string>& arguments,
                      bool display = false, int seconds = 60) {
    return run_program(p.program, p.cwd, p.home, p.root / "stderr.txt", arguments, display,
                       seconds);
}

} // namespace varnok_test
