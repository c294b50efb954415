// The file dialog's model: what a name typed into it means and what it lists.
#include "ui/file_chooser.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using outcome = ui::file_chooser::outcome;

// The stream is a temporary, closed at the end of the statement, so the file is complete on
// return. The parent folder has to exist already; SetUp makes the folders first for that reason.
void touch(const std::string &path) {
    std::ofstream(path) << "x";
}

// <root>/data: a.imp, B.IMP, notes.txt, .hidden, x/view.svg, x/sub/;
// <root>/home: h.imp (the home folder).
struct Chooser : testing::Test {
    // Declared first because the paths below are computed from it, and home_env in turn needs
    // home. Reordering these members would read them before they are built.
    varnok_test::temp_folder root;
    // Resolves links in the temporary path, since the tests compare folders as plain strings and a
    // second spelling of the same folder would fail.
    std::string data = fs::weakly_canonical(root.path()).string() + "/data";
    std::string home = fs::weakly_canonical(root.path()).string() + "/home";
    varnok_test::env_guard home_env{"HOME", home.c_str()};
    std::vector<ui::filter_entry> images{{"Images (*.imp)", {"*.imp"}},
                                         {"All Files (*.*)", {"*.*"}}};

    void SetUp() override {
        fs::create_directories(data + "/x/sub");
        fs::create_directories(home);
        for (const char *f : {"a.imp", "B.IMP", "notes.txt", ".hidden", "x/view.svg"})
            touch(data + "/" + f);
        touch(home + "/h.imp");
    }
    // Folders get a trailing slash, so one list of strings checks order, names and kind together.
    std::vector<std::string> names(const ui::file_chooser &c) const {
        std::vector<std::string> out;
        for (const auto &e : c.entries())
            out.push_back(e.name + (e.folder ? "/" : ""));
        return out;
    }
};

TEST_F(Chooser, typed_names_behave_as_in_the_common_dialog) {
    struct typed_case {
        std::string typed;
        outcome::kind what;
        std::vector<std::string> paths; // accepted; relative ones under <root>
        std::string folder;             // the folder shown afterwards
        std::string name = {};          // the name box afterwards (when checked)
    };
    // The common parent of data and home, and so also what typing ".." in data must lead to.
    const std::string r = fs::path(data).parent_path().string();
    const std::vector<typed_case> cases = {
        {"", outcome::stay, {}, data},
        {"a.imp", outcome::accepted, {"data/a.imp"}, data},
        {"  a.imp  ", outcome::accepted, {"data/a.imp"}, data},
        {"x/view.svg", outcome::accepted, {"data/x/view.svg"}, data},
        {"x\\view.svg", outcome::accepted, {"data/x/view.svg"}, data},
        {data + "/x/view.svg", outcome::accepted, {"data/x/view.svg"}, data},
        {"new.imp", outcome::accepted, {"data/new.imp"}, data},
        {"./x/../a.imp", outcome::accepted, {"data/a.imp"}, data},
        {"x", outcome::entered, {}, data + "/x", ""},
        {"x/", outcome::entered, {}, data + "/x", ""},
        {data + "/x/sub", outcome::entered, {}, data + "/x/sub", ""},
        {"..", outcome::entered, {}, r, ""},
        {"~", outcome::entered, {}, home, ""},
        {"~/h.imp", outcome::accepted, {"home/h.imp"}, data},
        {"*.txt", outcome::listed, {}, data, "*.txt"},
        {"x/*.svg", outcome::listed, {}, data + "/x", "*.svg"},
        {"nowhere/*.svg", outcome::stay, {}, data},
        {"\"a.imp\" \"B.IMP\"", outcome::stay, {}, data}, // one file only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new chooser for each row, since a row that enters a folder would otherwise change what
        // the next relative name means.
        ui::file_chooser ch(true, false, images, 1, data, "");
        const outcome o = ch.submit(c.typed);
        EXPECT_EQ(o.what, c.what);
        std::vector<std::string> expected;
        for (const auto &p : c.paths)
            expected.push_back(r + "/" + p);
        EXPECT_EQ(o.paths, expected);
        EXPECT_EQ(ch.folder(), c.folder);
        // Accepted and stay rows give no name in the table, so their empty default must not be
        // compared.
        if (c.what != outcome::accepted && c.what != outcome::stay)
            EXPECT_EQ(ch.name_text(), c.name);
    }
}

TEST_F(Chooser, several_quoted_names_open_together_where_several_may_be_chosen) {
    ui::file_chooser ch(true, true, images, 1, data, "");
    outcome o = ch.submit("\"a.imp\" \"B.IMP\" \"x/view.svg\"");
    EXPECT_EQ(o.what, outcome::accepted);
    EXPECT_EQ(o.paths,
              (std::vector<std::string>{data + "/a.imp", data + "/B.IMP", data + "/x/view.svg"}));
    // A folder among them is refused: the names stay to be mended.
    o = ch.submit("\"a.imp\" \"x\"");
    EXPECT_EQ(o.what, outcome::stay);

    // Picking rows fills the name box; folders picked add nothing.
    ch.pick({0, 1, 2}); // x/, a.imp, B.IMP
    EXPECT_EQ(ch.name_text(), "\"a.imp\" \"B.IMP\"");
    ch.pick({2});
    EXPECT_EQ(ch.name_text(), "B.IMP");
}

TEST_F(Chooser, lists_folders_then_matching_files_without_hidden_names) {
    ui::file_chooser ch(true, false, images, 1, data, "");
    // Filter numbers count from 1, so this is "*.imp". It matches B.IMP regardless of case, and
    // the folder is listed although no pattern fits it.
    EXPECT_EQ(names(ch), (std::vector<std::string>{"x/", "a.imp", "B.IMP"}));
    ch.choose_filter(2);
    EXPECT_EQ(names(ch), (std::vector<std::string>{"x/", "a.imp", "B.IMP", "notes.txt"}));
    // A wildcard as the first name lists by it.
    ui::file_chooser by_name(true, false, images, 1, data, "*.txt");
    EXPECT_EQ(names(by_name), (std::vector<std::string>{"x/", "notes.txt"}));
    EXPECT_EQ(by_name.name_text(), "*.txt");

    // Double clicks: a folder is entered, a file chosen; up climbs back.
    EXPECT_EQ(ch.activate(0).what, outcome::entered);
    EXPECT_EQ(ch.folder(), data + "/x");
    // view.svg is listed because filter 2, chosen above, stays in force in the new folder; "*.imp"
    // would have hidden it.
    EXPECT_EQ(names(ch), (std::vector<std::string>{"sub/", "view.svg"}));
    // Indexes refer to the list as it is now, so row 1 is view.svg and no longer a.imp.
    const outcome chosen = ch.activate(1);
    EXPECT_EQ(chosen.what, outcome::accepted);
    EXPECT_EQ(chosen.paths, (std::vector<std::string>{data + "/x/view.svg"}));
    EXPECT_TRUE(ch.up());
    EXPECT_EQ(ch.folder(), data);
    // A failed enter reports false and leaves the folder unchanged.
    EXPECT_FALSE(ch.enter("nowhere"));
    EXPECT_EQ(ch.folder(), data);

    // A missing start folder shows the current one.
    varnok_test::current_folder_guard keep;
    fs::current_path(data + "/x");
    ui::file_chooser elsewhere(false, false, {}, 1, data + "/gone", "report");
    EXPECT_EQ(elsewhere.folder(), data + "/x");
    // Without filters the index is 0, although 1 was passed in, and files are listed unfiltered.
    EXPECT_EQ(elsewhere.filter_index(), 0);
    EXPECT_EQ(names(elsewhere), (std::vector<std::string>{"sub/", "view.svg"}));
}

} // namespace
