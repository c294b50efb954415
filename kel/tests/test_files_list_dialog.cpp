/*
 * Drives the dialog that collects files from several folders, through a headless script over a
 * small temporary tree. Control 1012 lists the folder, 1011 the chosen files, 1013 the drives, and
 * 1010 shows the folder's path. Each test queues its steps, runs do_modal() and then compares the
 * lists captured on the way with the dialog's results. The last folder is kept in a registry
 * setting shared by all dialogs, so the fixture resets it before each test.
 */
#include "kel/files_list_dialog.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include "api/path_utils.h"
#include "daxo/settings.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A missing control gives an empty list rather than a crash, so the comparison in the test reports
// it.
std::vector<std::string> items(const ui::dialog& d, int id) {
    std::vector<std::string> out;
    const ui::control* c = d.item(id);
    for (int i = 0; c && i < c->count(); ++i)
        out.push_back(c->item_text(i));
    return out;
}

ui::dialog& dlg(ui::window& w) {
    return static_cast<ui::dialog&>(w);
}

// Finds a row by its text, as rows shift when files are chosen or removed. Gives -1 when the text
// is not listed.
int index_of(const ui::dialog& d, int id, const std::string& text) {
    const ui::control* c = d.item(id);
    for (int i = 0; c && i < c->count(); ++i)
        if (c->item_text(i) == text)
            return i;
    return -1;
}

using strings = std::vector<std::string>;

// A tree with two files that match the filter and one that does not, plus a folder with two more
// matching files.
class Kel_FilesList : public ::testing::Test {
protected:
    void SetUp() override {
        // The setting outlives a dialog; without the reset a test would start in the folder that
        // an earlier one left.
        qor::reg_set_string("FilesList", "dir", "");
        // The dialog reports its folder and files with a slash after the folder, while the path
        // field shows it without.
        root = dir.path() + "/";
        for (const char* f : {"b.inf", "a.kel", "c.txt", "sub/d.kel", "sub/e.inf"}) {
            fs::create_directories(fs::path(dir / f).parent_path());
            varnok_test::write_file(dir / f, "");
        }
        // Starts away from the test folder, so that finding it current later is the dialog's
        // doing.
        fs::current_path("/");
    }
    // A dialog over the test folder with the batch filter.
    void filter(dlgFilesList& d) {
        d.add_ext("kel");
        d.add_ext("inf");
    }

    varnok_test::temp_folder dir;
    varnok_test::current_folder_guard keep;
    varnok_test::ui_script script;
    std::string root;
};

TEST_F(Kel_FilesList, lists_folders_then_files_by_extension_in_filter_order) {
    dlgFilesList d;
    filter(d);
    ASSERT_TRUE(d.set_dir(dir.path()));
    strings listed, drives;
    std::string folder;
    bool edit_enabled = true;
    script->dialog("Files List")
        .then([&](ui::window& w) {
            listed = items(dlg(w), 1012);
            drives = items(dlg(w), 1013);
            folder = dlg(w).get_item_text(1010);
            edit_enabled = dlg(w).is_item_enabled(1010);
        })
        .cancel();
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    // The parent entry and folders come first and are not subject to the filter; c.txt is missing
    // as its extension was not added.
    EXPECT_EQ(listed, (strings{"[..]", "[sub]", "a.kel", "b.inf"}));
    EXPECT_EQ(drives, (strings{"[-/-]"}));
    EXPECT_EQ(folder, dir.path());
    EXPECT_FALSE(edit_enabled);
    // Listing a folder also makes it the current folder of the process, so a relative path used
    // afterwards resolves there.
    EXPECT_EQ(current_dir(), root);

    dlgFilesList all; // no filter: every file
    ASSERT_TRUE(all.set_dir(dir.path()));
    script->dialog("Files List")
        .then([&](ui::window& w) { listed = items(dlg(w), 1012); })
        .cancel();
    all.do_modal();
    EXPECT_EQ(listed, (strings{"[..]", "[sub]", "a.kel", "b.inf", "c.txt"}));
}

TEST_F(Kel_FilesList, chosen_files_leave_the_list_and_come_back_when_removed) {
    dlgFilesList d;
    filter(d);
    ASSERT_TRUE(d.set_dir(dir.path()));
    strings after_add, chosen, after_remove, after_folder;
    // The steps choose b.inf with the button, take it back by a double click in the chosen list,
    // enter sub by a double click on its row, and then choose everything there. The captures
    // between them show each state of the folder list.
    script->dialog("Files List")
        .then(
            [&](ui::window& w) { dlg(w).item(1012)->set_cur_sel(index_of(dlg(w), 1012, "b.inf")); })
        .click(1014) // >
        .then([&](ui::window& w) {
            after_add = items(dlg(w), 1012);
            chosen = items(dlg(w), 1011);
        })
        .then([&](ui::window& w) { dlg(w).user_double_click(1011, 0); })
        .then([&](ui::window& w) { after_remove = items(dlg(w), 1012); })
        .then(
            [&](ui::window& w) { dlg(w).user_double_click(1012, index_of(dlg(w), 1012, "[sub]")); })
        .then([&](ui::window& w) { after_folder = items(dlg(w), 1012); })
        .click(1016) // >>: every file here, folders passed by
        .then([&](ui::window& w) { chosen = items(dlg(w), 1011); })
        .ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(after_add, (strings{"[..]", "[sub]", "a.kel"}));
    // The file returns to its former place in the list, not to the end.
    ASSERT_EQ(after_remove, (strings{"[..]", "[sub]", "a.kel", "b.inf"}));
    EXPECT_EQ(after_folder, (strings{"[..]", "d.kel", "e.inf"}));
    EXPECT_EQ(d.dir(), root + "sub/");
    // The parent entry was in the list too, but only files are taken, with their full paths.
    EXPECT_EQ(d.get_files(), (strings{root + "sub/d.kel", root + "sub/e.inf"}));
    // OK stores the folder for later dialogs.
    EXPECT_EQ(qor::reg_get_string("FilesList", "dir", ""), root + "sub/");

    // The next dialog opens there, with the chosen files listed and not offered.
    strings offered;
    std::string folder;
    script->dialog("Files List")
        .then([&](ui::window& w) {
            offered = items(dlg(w), 1012);
            chosen = items(dlg(w), 1011);
            folder = dlg(w).get_item_text(1010);
        })
        .click(1017) // <<
        .then([&](ui::window& w) { offered = items(dlg(w), 1012); })
        .ok();
    d.do_modal();
    EXPECT_EQ(folder, root + "sub");
    EXPECT_EQ(offered, (strings{"[..]", "d.kel", "e.inf"}));
    // The button << has emptied the list of chosen files, and OK confirmed it.
    EXPECT_TRUE(d.get_files().empty());

    // A new dialog without set_dir(), so its folder can only come from the setting.
    dlgFilesList next;
    script->dialog("Files List")
        .then([&](ui::window& w) { folder = dlg(w).get_item_text(1010); })
        .cancel();
    next.do_modal();
    EXPECT_EQ(folder, root + "sub");
}

TEST_F(Kel_FilesList, a_long_path_shows_its_end) {
    const std::string deep = dir / "a_folder_with_a_rather_long_name/x.kel";
    fs::create_directories(fs::path(deep).parent_path());
    varnok_test::write_file(deep, "");
    dlgFilesList d;
    ASSERT_TRUE(d.add_file(deep));
    // Adding a file that is already chosen succeeds but does not list it again, hence two entries
    // and not three below.
    ASSERT_TRUE(d.add_file(deep)); // once only
    ASSERT_TRUE(d.add_file(dir / "a.kel"));
    ASSERT_GT(deep.size(), 40u);
    strings chosen;
    script->dialog("Files List")
        .then([&](ui::window& w) { chosen = items(dlg(w), 1011); })
        .cancel();
    d.do_modal();
    // Texts are limited to 40 characters: three dots and the last 37 of the path, which keeps the
    // file name visible.
    const std::string shown = "..." + deep.substr(deep.size() - 37);
    EXPECT_EQ(shown.size(), 40u);
    ASSERT_EQ(chosen.size(), 2u);
    // Searched for rather than taken by index, so the test does not depend on the order of the
    // shown list. The files returned below are full paths, not shortened ones.
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), shown), chosen.end());
    EXPECT_EQ(d.get_files(), (strings{deep, dir / "a.kel"}));

    varnok_test::log_capture log;
    // A file that does not exist is refused with false and a log entry instead of an exception.
    EXPECT_FALSE(d.add_file(dir / "none.kel"));
    EXPECT_TRUE(log.contains("none.kel not exists"));
}

TEST_F(Kel_FilesList, cancel_restores_the_folder_and_keeps_the_chosen_files) {
    dlgFilesList d;
    filter(d);
    ASSERT_TRUE(d.set_dir(dir.path()));
    // A double click on a file chooses it, and one on a folder enters it, so the dialog stands in
    // sub when it is cancelled.
    script->dialog("Files List")
        .then(
            [&](ui::window& w) { dlg(w).user_double_click(1012, index_of(dlg(w), 1012, "a.kel")); })
        .then(
            [&](ui::window& w) { dlg(w).user_double_click(1012, index_of(dlg(w), 1012, "[sub]")); })
        .cancel();
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    // Cancel undoes the change of folder and leaves the setting empty, but a.kel stays chosen. A
    // caller that wants no files after a cancel must look at the result of do_modal().
    EXPECT_EQ(d.dir(), root);
    EXPECT_EQ(d.get_files(), (strings{root + "a.kel"}));
    EXPECT_EQ(qor::reg_get_string("FilesList", "dir", ""), "");
}

TEST_F(Kel_FilesList, the_root_is_the_one_drive) {
    dlgFilesList d;
    ASSERT_TRUE(d.set_dir(dir.path()));
    strings drives;
    std::string folder;
    script->dialog("Files List")
        .then([&](ui::window& w) {
            ui::control* combo = dlg(w).item(1013);
            // Goes to the end of the list, at index 1 after the root, which is the entry selected
            // next.
            combo->insert_string(-1, "[-x-]"); // a drive letter from another system
            dlg(w).user_select(1013, 1);
            drives = items(dlg(w), 1013);
            folder = dlg(w).get_item_text(1010);
        })
        .then([&](ui::window& w) { dlg(w).user_select(1013, 0); })
        .then([&](ui::window& w) { folder = dlg(w).get_item_text(1010); })
        .cancel();
    // Queued before do_modal(), since the message appears while the foreign drive is being
    // selected.
    script->answer(ui::IDOK, "Drive  '[-x-]'  not available");
    d.do_modal();
    // The entry that could not be opened is gone from the list after the message. Selecting the
    // root afterwards still works and leads to "/".
    EXPECT_EQ(drives, (strings{"[-/-]"}));
    EXPECT_EQ(folder, "/");
}

} // namespace
