/*
 * Runs the folder dialog against a small tree, with the user's actions queued in a script before
 * do_modal() is called, since that call returns only once the dialog has ended. Browsing moves the
 * process's current folder, so the tests compare both get_dir() and current_dir() with the
 * expected path.
 */
#include "kel/folder_dialog.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include "api/path_utils.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using strings = std::vector<std::string>;

ui::dialog& dlg(ui::window& w) {
    return static_cast<ui::dialog&>(w);
}

// Copies the list out as text, because the controls can be inspected only from within the script
// while the dialog runs.
strings items(const ui::dialog& d, int id) {
    strings out;
    for (int i = 0; i < d.item(id)->count(); ++i)
        out.push_back(d.item(id)->item_text(i));
    return out;
}

class Kel_Folder : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() + "/";
        fs::create_directories(dir / "a/inner");
        fs::create_directories(dir / "b");
        // A plain file beside the folders, which the listing must leave out.
        varnok_test::write_file(dir / "file.txt", "");
        fs::current_path(dir.path());
    }
    varnok_test::temp_folder dir;
    varnok_test::current_folder_guard keep;
    varnok_test::ui_script script;
    std::string root;
};

TEST_F(Kel_Folder, lists_folders_only_and_returns_the_one_entered) {
    dlgFolder d;
    EXPECT_EQ(d.get_dir(), root); // the current folder
    strings listed, inside;
    std::string shown;
    script->dialog("Choose Folder")
        .then([&](ui::window& w) { listed = items(dlg(w), 1012); })
        .double_click(1012, 1) // [a]
        .then([&](ui::window& w) {
            inside = items(dlg(w), 1012);
            shown = dlg(w).get_item_text(1010);
        })
        .ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(listed, (strings{"[..]", "[a]", "[b]"}));
    EXPECT_EQ(inside, (strings{"[..]", "[inner]"}));
    EXPECT_EQ(shown, root + "a");
    EXPECT_EQ(d.get_dir(), root + "a/");
    EXPECT_EQ(current_dir(), root + "a/");
}

TEST_F(Kel_Folder, cancel_goes_back_to_the_saved_folder) {
    dlgFolder d;
    ASSERT_TRUE(d.set_dir(dir / "b"));
    // A missing folder is refused and the earlier choice of b stays in force.
    EXPECT_FALSE(d.set_dir(dir / "none"));
    EXPECT_EQ(d.get_dir(), root + "b/");
    script->dialog("Choose Folder").double_click(1012, 0).cancel(); // [..], then Cancel
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(d.get_dir(), root + "b/");
    EXPECT_EQ(current_dir(), root + "b/");
}

TEST_F(Kel_Folder, a_typed_folder_is_entered_and_made_when_missing) {
    dlgFolder d;
    // Moving the focus away from the edit field comes before OK, as it would for a user who types
    // a path and then leaves the field.
    script->dialog("Choose Folder").set(1010, root + "made").focus(1012).ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(d.get_dir(), root + "made/");
    EXPECT_TRUE(fs::is_directory(dir / "made"));
}

} // namespace
