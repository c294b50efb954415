/*
 * Checks the behaviour of combo boxes, list boxes, statics, pictures and a slider on a real dialog
 * that is created but never run modally. Each test builds its own shown_lists from one shared
 * template, reaches the controls by id and compares their state after direct calls. The folder
 * listing tests also go through the dialog, which fills a list from disk, changes the current
 * folder and rewrites the caller's path string.
 */
#include "ui/dialog.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ui::control_kind;
namespace style = ui::style;

// Built on the first call and then shared by reference. The tests rely on the styles: 1012 and
// 1327 sort their items, 1011 keeps insertion order and allows several selections, and 1010 starts
// disabled.
const ui::dialog_template &lists_template() {
    static const ui::dialog_template t{
        615,
        "Files List",
        "MS Sans Serif",
        8,
        {ui::edit(1010, "Current &Folder", 0, style::disabled),
         ui::list_box(1012, "F&iles/Directory list", 0, style::sort),
         ui::list_box(1011, "Files &list", 0, style::extended),
         ui::combo_box(1013, "D&rivers", 0, style::drop_list),
         ui::combo_box(1327, "Functions", 0, style::drop_down | style::sort),
         ui::static_text(1052, "Min = "), ui::picture(1229),
         ui::slider(1318, "Size", 0, style::vertical), ui::ok_button(), ui::cancel_button()}};
    return t;
}

// A modeless window is enough to hold live controls headless.
struct shown_lists {
    // Declared before the dialog so that it is constructed first and destroyed last.
    varnok_test::ui_script script;
    ui::dialog d{lists_template()};
    shown_lists() { d.create(); }
    ~shown_lists() { d.destroy_window(); }
    // The item pointer is dereferenced unchecked, so the id has to be one from lists_template().
    ui::control &c(int id) { return *d.item(id); }
};

TEST(Ui_Controls, sorted_combo_finds_by_prefix_without_case_over_the_whole_list) {
    shown_lists w;
    ui::control &combo = w.c(1327);
    EXPECT_EQ(combo.cur_sel(), ui::LB_ERR); // -1 when empty
    EXPECT_EQ(combo.select_string(-1, "pre"), ui::LB_ERR);
    for (const char *f : {"Temperature", "Pressure", "Cp", "P_Pstat"})
        combo.add_string(f);
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.item_text(i));
    // P_Pstat comes before Pressure, which holds when letters compare as lower case ('_' is 0x5F,
    // 'r' 0x72) but not as upper case ('R' is 0x52).
    EXPECT_EQ(items, (std::vector<std::string>{"Cp", "P_Pstat", "Pressure", "Temperature"}));
    EXPECT_EQ(combo.select_string(-1, "pre"), 2);
    EXPECT_EQ(combo.text(), "Pressure");
    // The search begins at index 3, Temperature, then goes on to 0, Cp, and stops at 1, P_Pstat.
    EXPECT_EQ(combo.find_string(2, "p"), 1); // search wraps round from after the start
    EXPECT_EQ(combo.find_string_exact(-1, "pressure"), 2);
    // An exact search ignores case too but needs the whole text, so a prefix is not enough.
    EXPECT_EQ(combo.find_string_exact(-1, "Press"), ui::LB_ERR);
    // The result is the number of items left. Removing Cp moves the selected Pressure from index 2
    // to 1.
    EXPECT_EQ(combo.delete_string(0), 3);
    EXPECT_EQ(combo.cur_sel(), 1);                  // the selection follows its item
    EXPECT_EQ(combo.insert_string(-1, "Alpha"), 3); // inserting never sorts
    combo.set_text("typed");
    EXPECT_EQ(combo.text(), "typed");
    combo.reset_content();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.cur_sel(), ui::LB_ERR);
}

TEST(Ui_Controls, drive_combo_holds_one_root_entry) {
    shown_lists w;
    std::string spec = "*";
    // The 0 stands where the folder listing test passes 1010, so no control receives the folder
    // text. The spec has to be a variable because the call may rewrite it.
    EXPECT_TRUE(w.d.dlg_dir_list_combo_box(spec, 1013, 0, ui::DDL_DRIVES | ui::DDL_EXCLUSIVE));
    ASSERT_EQ(w.c(1013).count(), 1);
    EXPECT_EQ(w.c(1013).item_text(0), "[-/-]");
}

TEST(Ui_Controls, folder_listing_with_pattern_and_the_folder_becomes_current) {
    varnok_test::temp_folder tmp;
    // The listing makes tmp the current folder, so the guard is declared after tmp and ends before
    // it.
    varnok_test::current_folder_guard keep_cwd;
    varnok_test::write_file(tmp / "a.kel", "x");
    varnok_test::write_file(tmp / "B.KEL", "x");
    varnok_test::write_file(tmp / "c.txt", "x");
    std::filesystem::create_directory(tmp / "sub");
    shown_lists w;
    std::string spec = tmp.path() + "/*.kel";
    ASSERT_TRUE(w.d.dlg_dir_list(spec, 1012, 1010, ui::DDL_DIRECTORY));
    std::vector<std::string> items;
    for (int i = 0; i < w.c(1012).count(); ++i)
        items.push_back(w.c(1012).item_text(i));
    // Folders stand in brackets, and B.KEL matches "*.kel" because case is ignored. The sort
    // ignores case as well, which puts a.kel before B.KEL; c.txt does not match.
    EXPECT_EQ(items, (std::vector<std::string>{"[..]", "[sub]", "a.kel", "B.KEL"}));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(tmp.path()));
    // The folder part is stripped from the caller's string, so a second call with it would apply
    // to the folder that is now current.
    EXPECT_EQ(spec, "*.kel");
    EXPECT_EQ(w.d.get_item_text(1010), tmp.path());
    // Adding the files of another pattern to what is listed.
    w.c(1012).dir(ui::DDL_READWRITE, "*.txt");
    EXPECT_EQ(w.c(1012).count(), 5);
    // A folder that does not exist makes the call return false.
    std::string missing = tmp.path() + "/none/*.kel";
    EXPECT_FALSE(w.d.dlg_dir_list(missing, 1012, 0, ui::DDL_DIRECTORY));
}

TEST(Ui_Controls, extended_list_selection_caret_and_redraw) {
    shown_lists w;
    ui::control &list = w.c(1011);
    for (const char *s : {"one", "two", "three", "four"})
        list.add_string(s);
    // The items are selected in the order 3, 1 to show that sel_items() reports them ascending.
    list.set_sel(3, true);
    list.set_sel(1, true);
    EXPECT_EQ(list.sel_items(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.sel_count(), 2);
    // A user's added selection keeps the earlier ones and moves the caret to the item touched.
    w.d.user_select_more(1011, 0, true);
    EXPECT_EQ(list.sel_items(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(list.caret_index(), 0);
    EXPECT_EQ(list.set_caret_index(3), 0);
    // The list has four items, so 3 is the last valid caret index and 9 is refused.
    EXPECT_EQ(list.set_caret_index(9), ui::LB_ERR);
    list.set_redraw(false);
    list.add_string("five");
    list.set_redraw(true);
    EXPECT_TRUE(list.redraw());
    list.set_fixed_font(true);
    EXPECT_TRUE(list.fixed_font());
    // An index past the end gives LB_ERR and not 0, which could be taken for an empty item.
    EXPECT_EQ(list.item_text_length(9), ui::LB_ERR);
}

TEST(Ui_Controls, statics_pictures_and_sliders_hold_their_state) {
    shown_lists w;
    w.d.set_item_text(1052, "Min = 0.5");
    EXPECT_EQ(w.d.get_item_text(1052), "Min = 0.5");
    w.d.show_item(1229, false);
    EXPECT_FALSE(w.d.is_item_visible(1229));
    w.d.show_item(1229, true);
    EXPECT_TRUE(w.d.is_item_visible(1229));
    EXPECT_FALSE(w.d.is_item_enabled(1010)); // created disabled
    ui::control &s = w.c(1318);
    // The position is held within this range, so the 150 set below reads back as 100.
    s.set_range(0, 100);
    s.set_tic_freq(10);
    s.set_pos(150);
    EXPECT_EQ(s.pos(), 100); // clamped
    EXPECT_TRUE(s.has_style(style::vertical));
    EXPECT_EQ(s.tic_freq(), 10);
}

} // namespace
