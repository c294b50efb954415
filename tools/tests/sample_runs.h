#pragma once

// What the end-to-end tests of the main job share: commands run through the
// shell with their output kept, samples made by make_sample, projects
// converted by "Pictra --script", and the residual lines of a run.
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace sample_runs {

namespace fs = std::filesystem;

inline const std::string bin = VARNOK_BIN_DIR;
inline const std::string source_root =
    fs::path(VARNOK_TEST_DATA).parent_path().parent_path().parent_path().string();

struct run_result {
    int status = -1;
    std::string out, err;
};

using varnok_test::read_file;

// The command through the shell, stdout and stderr kept apart in the folder.
inline run_result run(const std::string &folder, const std::string &command) {
    const std::string out = folder + "/out.txt", err = folder + "/err.txt";
    const int status = std::system((command + " >" + out + " 2>" + err).c_str());
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out), r.err = read_file(err);
    return r;
}

// The script that opens a project, converts it and saves the results, with
// the scenario dialog's boxes set as given ("check ID 0|1" lines).
inline std::string convert_script(const std::string &project,
                                  const std::vector<std::string> &boxes = {}) {
    std::string s = "file " + project + "\nmenu Z Eveveva/Open Project...\n" +
                    "dialog Automatic Convert Scenario\n";
    for (const std::string &b : boxes)
        s += "  " + b + "\n";
    return s + "  ok\nmenu Z Eveveva/Automatic Convert...\nmenu Z Eveveva/Save Results\n";
}

// Converts the project through the image program, its settings in `home`.
inline run_result convert(const std::string &project, const std::string &home,
                          const std::vector<std::string> &boxes = {},
                          const std::string &before = "") {
    const std::string folder = fs::path(project).parent_path().string();
    const std::string script = folder + "/convert.txt";
    std::ofstream(script) << convert_script(project, boxes);
    fs::create_directories(home);
    return run(folder, before + "VARNOK_HOME=" + home + " " + bin + "/Pictra --script " + script);
}

// Makes a sample with make_sample; the project's path, or empty after a failure.
inline std::string make_sample(const std::string &folder, const std::string &options) {
    fs::create_directories(folder);
    const run_result made = run(folder, bin + "/make_sample " + folder + " " + options);
    EXPECT_EQ(made.status, 0) << made.err;
    if (made.status != 0)
        return {};
    return made.out.substr(0, made.out.find('\n'));
}

// The residual lines a run printed: "Alignment of ..." and "Resection of ...".
struct residual_line {
    std::string kind, image, text;
    double largest = -1; // pixels; -1 when it has no figure (not aligned or resected)
};

inline std::vector<residual_line> residual_lines(const std::string &err) {
    std::vector<residual_line> out;
    const std::regex line(
        R"((?:^|\n)Pictra: (Alignment|Resection) of ([A-Za-z_]+)[^\n]*?: ([^\n]*))");
    const std::regex largest(R"(largest ([0-9.]+) px)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator();
         ++it) {
        residual_line r{(*it)[1], (*it)[2], (*it)[3]};
        std::smatch m;
        if (std::regex_search(r.text, m, largest))
            r.largest = std::stod(m[1]);
        out.push_back(r);
    }
    return out;
}

// The figure after `name` in a residual line ("rms 0.012 px" -> 0.012), -1 when none.
inline double figure(const residual_line &r, const std::string &name) {
    std::smatch m;
    const std::regex f(name + R"( ([0-9.]+) px)");
    return std::regex_search(r.text, m, f) ? std::stod(m[1]) : -1;
}

} // namespace sample_runs
