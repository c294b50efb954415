// A save of results killed at each of its renames (VARNOK_FAULT_RENAME), over
// a fresh sample and over earlier results, and a save that fails on the way:
// a reader finds every card readable and the project file old or new, the
// set whole once the project file is new, and the next save leaves no
// temporary behind.
#include "sample_runs.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace {

using namespace sample_runs;

using files = std::map<std::string, std::string>;

const std::regex temporary_name(R"(\.tmp[0-9]+[-_][0-9]+$)");

bool is_temporary(const fs::path &p) {
    return std::regex_search(p.filename().string(), temporary_name);
}

// A header's bytes without the time it was written.
std::string without_stamp(std::string bytes) {
    static const std::regex stamp(R"(<!--[0-9/]+ [0-9:]+-->)");
    return std::regex_replace(bytes, stamp, "<!--written-->", std::regex_constants::format_first_only);
}

// The folder's files by relative name (headers without their time), temporaries apart.
files files_of(const std::string &folder, std::vector<std::string> *temporaries = nullptr) {
    files out;
    for (const auto &e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = fs::relative(e.path(), folder).string();
        if (is_temporary(e.path())) {
            if (temporaries)
                temporaries->push_back(name);
            continue;
        }
        const std::string bytes = read_file(e.path().string());
        out[name] = name.ends_with(".imp") ? without_stamp(bytes) : bytes;
    }
    return out;
}

struct KilledSave : testing::Test {
    varnok_test::temp_folder root;
    std::string made = root / "made", sample = root / "sample", home = root / "home";
    std::string project = sample + "/sample.kel";

    void SetUp() override { ASSERT_EQ(make_sample(made, "--size 128"), made + "/sample.kel"); }

    void restore(const files &state) {
        fs::remove_all(sample);
        fs::create_directories(sample);
        for (const auto &[name, bytes] : state) {
            fs::create_directories(fs::path(sample + "/" + name).parent_path());
            varnok_test::write_file(sample + "/" + name, bytes);
        }
    }
    run_result save(const std::string &prefix = "") {
        varnok_test::write_file(root / "run.txt", convert_script(project));
        return run(root.path(), "VARNOK_HOME=" + home + " " + prefix + bin + "/Pictra --script " +
                                    (root / "run.txt"));
    }

    // Kills the save over `before` at every rename until a run gets through,
    // whose result must be `after`; the number of kill points.
    int kill_at_every_rename(const files &before, const files &after) {
        int n = 1;
        for (;; ++n) {
            SCOPED_TRACE("killed before rename " + std::to_string(n));
            restore(before);
            const run_result r = save("VARNOK_FAULT_RENAME=" + std::to_string(n) + " ");
            const files seen = files_of(sample);
            if (r.status == 0) {
                EXPECT_TRUE(seen == after) << r.err;
                break;
            }
            EXPECT_EQ(r.status, 70) << r.err;
            for (const auto &[name, bytes] : seen) {
                const auto old = before.find(name), now = after.find(name);
                EXPECT_TRUE((old != before.end() && old->second == bytes) ||
                            (now != after.end() && now->second == bytes))
                    << name << " is neither old nor new";
            }
            // A card in place has its arrays in place.
            for (const auto &[name, bytes] : after)
                if (name.ends_with(".imp") && seen.count(name) && seen.at(name) == bytes) {
                    const std::string arrays = name.substr(0, name.size() - 4) + "_files/";
                    for (const auto &[other, other_bytes] : after)
                        if (other.starts_with(arrays))
                            EXPECT_EQ(seen.count(other), 1u) << name << " without " << other;
                }
            // (A project file that the save leaves as it was cannot tell the sets apart.)
            if (before.at("sample.kel") != after.at("sample.kel") &&
                seen.at("sample.kel") == after.at("sample.kel"))
                EXPECT_TRUE(seen == after) << "a mixed set under the new project file";
            // The next save of the folder ends as a save that was never cut off.
            const run_result again = save();
            std::vector<std::string> left;
            const files next = files_of(sample, &left);
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_TRUE(next == after);
            EXPECT_TRUE(left.empty()) << left.front();
            if (n > 200) {
                ADD_FAILURE() << "the save never got through";
                break;
            }
        }
        return n - 1;
    }
};

TEST_F(KilledSave, a_save_killed_at_any_rename_leaves_the_old_set_or_the_new_one) {
    const files fresh = files_of(made);
    restore(fresh);
    ASSERT_EQ(save().status, 0);
    const files first = files_of(sample);
    // The second save over those results with another static pressure: other
    // P/Pstat and Cp cards.
    files changed = first;
    std::string &kel = changed.at("sample.kel");
    kel.replace(kel.find("static_pressure=90000"), 21, "static_pressure=85000");
    restore(changed);
    ASSERT_EQ(save().status, 0);
    const files second = files_of(sample);
    ASSERT_NE(second.at("sample_Cp_files/Cp.gz"), first.at("sample_Cp_files/Cp.gz"));

    const int first_points = kill_at_every_rename(fresh, first);
    const int second_points = kill_at_every_rename(changed, second);
    std::printf("kill points: %d in a first save, %d in a second save\n", first_points,
                second_points);
    EXPECT_GE(first_points, 14);
    EXPECT_GE(second_points, 14);
}

// The grid, written after the cards, cannot be written (a folder holds its
// name): the save fails, and the cards written before it replace nothing.
TEST_F(KilledSave, a_save_failing_after_its_cards_leaves_every_file) {
    restore(files_of(made));
    ASSERT_EQ(save().status, 0);
    std::string kel = read_file(project);
    kel.replace(kel.find("static_pressure=90000"), 21, "static_pressure=85000");
    varnok_test::write_file(project, kel);
    fs::remove(sample + "/sample.dat");
    fs::create_directory(sample + "/sample.dat");
    const files before = files_of(sample);
    const run_result r = save();
    std::vector<std::string> left;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Save Results"), std::string::npos) << r.err;
    EXPECT_TRUE(files_of(sample, &left) == before);
    EXPECT_TRUE(left.empty()) << left.front();
}

} // namespace
