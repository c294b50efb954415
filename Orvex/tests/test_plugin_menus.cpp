/*
 * Merges a table of plug-in records into a small menu bar and compares the outcome, popup by
 * popup, as lines of text. A helper builds a fresh bar for each test, since the merge alters the
 * bar it is given. A record names a group and an item; an empty item text asks for a separator.
 * The bar is read back by position, so the order of the popups is tested together with their
 * contents.
 */
#include "orvex/plugin_menus.h"

#include "ui/menu.h"
#include "varnok_test/menu_lines.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using varnok_test::lines_of;

// Edit starts with nothing but a separator, so merged items there show that existing entries are
// kept and new ones go after them.
std::unique_ptr<ui::menu> resource_bar() {
    auto file = std::make_unique<ui::menu>();
    file->add("&Open...\tCtrl+O", 57601);
    auto edit = std::make_unique<ui::menu>();
    edit->separator();
    auto tools = std::make_unique<ui::menu>();
    tools->add("&Chart", 32031);
    auto help = std::make_unique<ui::menu>();
    help->add("&Contents...", 57667);
    auto bar = std::make_unique<ui::menu>();
    bar->popup("&File", std::move(file))
        .popup("&Edit", std::move(edit))
        .popup("&Tools", std::move(tools))
        .popup("&Help", std::move(help));
    return bar;
}

TEST(Orvex_PluginMenus, records_merge_into_the_resource_menus_and_new_ones_before_help) {
    // Group names ignore the "&" of a title but not the case: "Edit" joins "&Edit", while "edit"
    // opens a popup of its own. In an item text, "$" parts the name of a nested popup from the
    // item inside it.
    const std::vector<plugin_menu_entry> table = {
        {33000, "Edit", "Arithmetic..."},
        {33001, "Edit", ""},
        {33002, "Z Eveveva", ""}, // first of a new group: nothing
        {33003, "Z Eveveva", "Make Pressure..."},
        {33004, "MC", "  X -> M"},
        {33005, "Z Eveveva", ""}, // after an item: one separator
        {33006, "Z Eveveva", "Closed Regions Wipe$ BG..."},
        {33007, "edit", "Lower Case"},
        {33008, "Z Eveveva", "Closed Regions Wipe$ ROI..."},
        {33009, "Edit", "Flip/Rotate..."},
        {33010, "Tools", "Chart Along"},
    };
    auto bar = resource_bar();
    add_plugin_menus(*bar, table);

    std::vector<std::string> titles;
    for (int p = 0; p < bar->get_menu_item_count(); ++p)
        titles.push_back(bar->get_menu_string(p));
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&Tools", "Z Eveveva", "MC",
                                                 "edit", "&Help"}));

    struct expected_menu {
        int position;
        std::vector<std::string> lines;
    };
    // Merged texts gain a "# " in front, and blanks of their own stay, so "  X -> M" reads "#   X
    // -> M". The two "$" records share one nested popup although a record of another group stands
    // between them; the items inside it get no "# ".
    const expected_menu menus[] = {
        {0, {"57601 &Open...\tCtrl+O"}},
        {1, {"-", "33000 # Arithmetic...", "-", "33009 # Flip/Rotate..."}},
        {2, {"32031 &Chart", "33010 # Chart Along"}},
        {3,
         {"33003 # Make Pressure...", "-", "# Closed Regions Wipe {", "33006  BG...",
          "33008  ROI...", "}"}},
        {4, {"33004 #   X -> M"}},
        {5, {"33007 # Lower Case"}},
        {6, {"57667 &Contents..."}},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(titles[size_t(m.position)]);
        EXPECT_EQ(lines_of(bar->get_sub_menu(m.position)), m.lines);
    }
}

// With no records, not even a separator or an empty popup may appear.
TEST(Orvex_PluginMenus, an_empty_table_leaves_the_bar_as_it_is) {
    auto bar = resource_bar();
    add_plugin_menus(*bar, {});
    EXPECT_EQ(bar->get_menu_item_count(), 4);
    EXPECT_EQ(lines_of(bar->get_sub_menu(1)), (std::vector<std::string>{"-"}));
}

} // namespace
