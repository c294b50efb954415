/*
 * Tests a list of names shown in a dialog's combo box, and the reading of single lines from a
 * multiline edit control. Every test opens the same small dialog through shown_names, adds names,
 * calls fill to put them into the control, and then compares the list's current name with the
 * control's selection.
 */
#include "api/combo_box_name.h"
#include "api/edit_line.h"
#include "ui/dialog.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <string>

namespace {

namespace style = ui::style;

const ui::dialog_template& names_template() {
    static const ui::dialog_template t{700, "Names", "MS Sans Serif", 8,
                                       {ui::combo_box(1327, "Functions", 0, style::drop_down),
                                        ui::edit(1010, "Notes", 0, style::multiline),
                                        ui::ok_button(), ui::cancel_button()}};
    return t;
}

// The names can be attached only after create has made the controls, and the script is declared
// first so that it outlives the dialog.
struct shown_names {
    varnok_test::ui_script script;
    ui::dialog d{names_template()};
    ComboBoxName names;
    shown_names() {
        d.create();
        names.attach(d.item(1327));
    }
    ~shown_names() { d.destroy_window(); }
};

TEST(Api_ComboBoxName, select_current_falls_back_to_the_first_entry) {
    shown_names w;
    for (const char* n : {"Pressure", "Cp", "T"})
        w.names.add(n);
    w.names.fill();
    ASSERT_EQ(w.names.combo->count(), 3);
    // "Mach" is not in the list, so the first entry is taken. "cp" matches "Cp" without regard to
    // case, and the current name then takes the entry's spelling.
    w.names.set_name("Mach");
    w.names.select_current();
    EXPECT_EQ(w.names.name(), "Pressure");
    EXPECT_EQ(w.names.combo->cur_sel(), 0);
    w.names.set_name("cp");
    w.names.select_current();
    EXPECT_EQ(w.names.combo->cur_sel(), 1);
    EXPECT_EQ(w.names.selected_text(), "Cp");
    EXPECT_EQ(w.names.name(), "Cp");
}

TEST(Api_ComboBoxName, nothing_selected_keeps_the_current_name) {
    shown_names w;
    w.names.add("Pressure");
    w.names.fill();
    EXPECT_EQ(w.names.selected_text(), "");
    EXPECT_EQ(w.names.name(), "Pressure");
}

TEST(Api_ComboBoxName, clear_deletes_one_item_per_list_entry) {
    shown_names w;
    w.names.combo->add_string("kept by the dialog");
    w.names.add("a");
    w.names.add("b");
    w.names.fill();
    // The box holds three items and the list two, so item 0 is deleted twice: the dialog's own
    // string and "a" go, and "b" remains.
    w.names.clear();
    EXPECT_EQ(w.names.count(), 0);
    ASSERT_EQ(w.names.combo->count(), 1); // the first items went, one per entry
    EXPECT_EQ(w.names.combo->item_text(0), "b");
    EXPECT_EQ(w.names.name(), "a");
}

TEST(Api_EditLine, lines_are_cut_at_260_characters) {
    shown_names w;
    ui::control& edit = *w.d.item(1010);
    edit.set_text("first\r\n" + std::string(300, 'x') + "\nlast");
    EXPECT_EQ(edit_line_text(edit, 0), "first");
    EXPECT_EQ(edit_line_text(edit, 1), std::string(260, 'x'));
    EXPECT_EQ(edit_line_text(edit, 2), "last");
    EXPECT_EQ(edit_line_text(edit, 3), "");
}

} // namespace
