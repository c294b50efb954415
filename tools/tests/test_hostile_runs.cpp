// Broken and hostile input through "Pictra --script" (open the sample project,
// convert, save) after a first good run: each run fails with one line naming
// the file and the reason, and the earlier results stay byte for byte.
#include "sample_runs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sample_runs;

using files = std::map<std::string, std::string>;

files files_of(const std::string &folder) {
    files out;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[fs::relative(e.path(), folder).string()] = read_file(e.path().string());
    return out;
}

// A line of the report of the failing step holds every one of the texts.
bool line_holds(const std::string &err, const std::vector<std::string> &texts) {
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.find("run.txt:") == std::string::npos)
            continue;
        bool all = true;
        for (const std::string &t : texts)
            all = all && line.find(t) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

void replace_in(const std::string &path, const std::string &from, const std::string &to) {
    std::string text = read_file(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    varnok_test::write_file(path, text.replace(at, from.size(), to));
}

// The sample's point grid (one ordered zone of X, Y, Z) in block form with a
// fourth, cell-centred variable.
void grid_with_cell_values(const std::string &path) {
    const std::string text = read_file(path);
    const std::size_t data = text.find('\n', text.find("ZONE")) + 1;
    std::string head = text.substr(0, data);
    head.replace(head.find("\"Z\""), 3, "\"Z\", \"V\"");
    head.replace(head.find("F= POINT"), 8, "DATAPACKING=BLOCK, VARLOCATION=([4]=CELLCENTERED)");
    std::string columns[3];
    std::istringstream in(text.substr(data));
    std::string word;
    for (int n = 0; in >> word; ++n)
        columns[n % 3] += word + "\n";
    std::string cells;
    for (int n = 0; n < 60 * 20; ++n)
        cells += "1\n";
    varnok_test::write_file(path, head + columns[0] + columns[1] + columns[2] + cells);
}

struct HostileRun : testing::Test {
    varnok_test::temp_folder root;
    std::string good = root / "good", sample = root / "sample", home = root / "home";

    void SetUp() override {
        ASSERT_EQ(make_sample(good, "--size 256"), good + "/sample.kel");
        ASSERT_EQ(convert(good + "/sample.kel", home).status, 0);
        for (const char *name : {"convert.txt", "out.txt", "err.txt"})
            fs::remove(good + "/" + name);
    }
    // The earlier results afresh in sample/.
    void fresh() {
        fs::remove_all(sample);
        fs::copy(good, sample, fs::copy_options::recursive);
    }
    // The conversion with the script and its output outside the project's folder;
    // `shell` runs before it, `prefix` starts the program.
    run_result run_script(const std::string &prefix = "", const std::string &shell = "") {
        varnok_test::write_file(root / "run.txt", convert_script(sample + "/sample.kel"));
        return run(root.path(), shell + "VARNOK_HOME=" + home + " " + prefix + bin +
                                    "/Pictra --script " + (root / "run.txt"));
    }
};

TEST_F(HostileRun, each_case_fails_with_its_file_and_reason_and_leaves_the_results) {
    const std::string image = sample + "/on_s.imp", arrays = sample + "/on_s_files";
    struct hostile {
        const char *what;
        std::function<void()> spoil;
        std::string file, reason;
    };
    const hostile cases[] = {
        {"a missing image",
         [&] {
             fs::remove(image);
             fs::remove_all(arrays);
         },
         image, "does not exist"},
        {"an image cut to half",
         [&] {
             for (const auto &e : fs::directory_iterator(arrays))
                 fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
         },
         image, "Not enough data"},
        {"a header cut to half", [&] { fs::resize_file(image, fs::file_size(image) / 2); }, image,
         "File error!"},
        {"a header of 60,000 x 60,000",
         [&] {
             replace_in(image, "<ISize>256<", "<ISize>60000<");
             replace_in(image, "<JSize>256<", "<JSize>60000<");
         },
         image, "60000 x 60000"},
        {"garbage in a numeric key",
         [&] { replace_in(sample + "/sample.kel", "static_pressure=90000", "static_pressure=9O000xyz"); },
         sample + "/sample.kel", "holds \"9O000xyz\", not a number"},
        {"an array reference leaving its folder",
         [&] {
             replace_in(image, "href=\"on_s_files/", "href=\"../good/on_s_files/");
         },
         image, "lies outside the header's folder"},
        {"an array reference leaving its folder through a link",
         [&] {
             fs::rename(arrays + "/wind_on_sens.gz", root / "outside.gz");
             fs::create_symlink(root / "outside.gz", arrays + "/wind_on_sens.gz");
         },
         image, "lies outside the header's folder"},
        // The reader's own reason follows the plain file error.
        {"a grid file with a cell-centred variable", [&] { grid_with_cell_values(sample + "/grid.dat"); },
         sample + "/grid.dat", "File error! (" + sample + "/grid.dat) | at the header of the zone"},
        {"a grid file with a passive variable",
         [&] {
             replace_in(sample + "/grid.dat", "\"Z\"", "\"Z\", \"V\"");
             replace_in(sample + "/grid.dat", "F= POINT", "DATAPACKING=POINT, PASSIVEVARLIST=[4]");
         },
         sample + "/grid.dat", "File error! (" + sample + "/grid.dat) | invalid data"},
    };
    for (const hostile &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.spoil();
        const files before = files_of(sample);
        const run_result r = run_script();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(line_holds(r.err, {c.file, c.reason})) << r.err;
        EXPECT_TRUE(files_of(sample) == before);
    }
}

// A project folder that cannot be written: the save fails naming a result of
// the folder, and nothing there changes. Root writes anywhere, so it runs the
// program as nobody.
TEST_F(HostileRun, a_read_only_project_folder_fails_the_save_and_leaves_the_results) {
    fresh();
    std::string prefix;
    if (geteuid() == 0) {
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        fs::permissions(root.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(home, fs::perms::all, fs::perm_options::add);
        for (const auto &e : fs::recursive_directory_iterator(home))
            fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
        if (run(root.path(), prefix + "test -x " + bin + "/Pictra -a -r " + sample + "/sample.kel")
                .status != 0)
            GTEST_SKIP() << "nobody cannot reach the program folder from here";
    }
    fs::permissions(sample, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const files before = files_of(sample);
    const run_result r = run_script(prefix);
    fs::permissions(sample, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(line_holds(r.err, {"Save Results", sample + "/sample_", "File error!"})) << r.err;
    EXPECT_TRUE(files_of(sample) == before);
}

// A marker file of 100,000 markers converts, or is refused with its message,
// within 2 GB of address space (the triangle pairing once took 12 GB). The
// address space of a sanitized program is not bounded this way.
TEST_F(HostileRun, a_hundred_thousand_markers_convert_within_two_gigabytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the bound";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers reserve more address space than the bound";
#endif
#endif
    fresh();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(2, 254);
    const int n = 100000;
    std::string x, y, active, id;
    for (int i = 0; i < n; ++i) {
        x += std::to_string(at(random)) + " ";
        y += std::to_string(at(random)) + " ";
        active += "1 ";
        id += std::to_string(i + 1) + " ";
    }
    std::string xml = "<?xml version=\"1.0\"?>\n<ObjectMarkers>\n<NodesNumber>" +
                      std::to_string(n) + "</NodesNumber>\n";
    for (const auto &[name, values] : {std::pair{"x", &x}, {"y", &y}, {"active", &active}, {"id", &id}})
        xml += std::string("<Function id=\"") + name + "\">\n" + *values + "\n</Function>\n";
    varnok_test::write_file(sample + "/on_s.mrk", xml + "</ObjectMarkers>\n");
    const run_result bounded = run_script("", "ulimit -v 2097152; ");
    EXPECT_EQ(bounded.status, 0) << bounded.err;
    EXPECT_NE(bounded.err.find("match_by_triangles: 100000 image markers, at most 2048 are matched"),
              std::string::npos)
        << bounded.err;
}

} // namespace
