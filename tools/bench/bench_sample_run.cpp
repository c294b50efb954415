// The whole conversion of the 1024 x 1024 sample as the user runs it: the
// program started on a script, timed as a process. Three scripts split the
// time: open the project (start and reading), then the automatic convert, then
// saving (writing); the convert's own report splits the steps and resection.
// "ratio" is the whole run over its reads, writes and one resection (target < 2).
#include "varnok_test/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

const std::string bin = VARNOK_BIN_DIR;

const char *const steps[] = {"file sample.kel\nmenu Z Eveveva/Open Project...\n",
                             "dialog Automatic Convert Scenario\n  ok\n"
                             "menu Z Eveveva/Automatic Convert...\n",
                             "menu Z Eveveva/Save Results\n"};

double run_seconds(const std::string &command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "Name: 0.123 seconds" of the convert's report box.
std::map<std::string, double> report_steps(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::map<std::string, double> out;
    const std::regex step(R"(([A-Za-z][A-Za-z ]*): ([0-9.]+) seconds)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), step);
         it != std::sregex_iterator(); ++it)
        out[(*it)[1]] += std::stod((*it)[2]);
    return out;
}

void BM_SampleConversion(benchmark::State &state) {
    varnok_test::temp_folder root;
    const std::string sample = root / "sample", home = root / "home";
    if (std::system(("mkdir -p " + home + " && " + bin + "/make_sample " + sample +
                     " --realistic >/dev/null")
                        .c_str()) != 0) {
        state.SkipWithError("make_sample failed");
        return;
    }
    std::string script;
    double parts[3] = {0, 0, 0};
    std::map<std::string, double> report;
    for (auto _ : state) {
        double previous = 0;
        script.clear();
        for (int k = 0; k < 3; ++k) {
            script += steps[k];
            std::ofstream(sample + "/run.txt") << script;
            const double t = run_seconds("VARNOK_HOME=" + home + " " + bin + "/Pictra --script " +
                                         sample + "/run.txt 2>" + root / "err.txt");
            if (t < 0) {
                state.SkipWithError("the conversion failed");
                return;
            }
            parts[k] = t - previous;
            previous = t;
        }
        report = report_steps(root / "err.txt");
        state.SetIterationTime(previous);
    }
    state.counters["read_s"] = parts[0];
    state.counters["convert_s"] = parts[1];
    state.counters["write_s"] = parts[2];
    for (const auto &[name, seconds] : report)
        if (seconds > 0)
            state.counters[name + "_s"] = seconds;
    const double whole = parts[0] + parts[1] + parts[2];
    state.counters["ratio"] = whole / (parts[0] + parts[2] + report["Resection"]);
}
BENCHMARK(BM_SampleConversion)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
