#pragma once

// The operations of the image and field plug-ins added to a menu bar.
#include <string>
#include <vector>

namespace ui {
class menu;
} // namespace ui

// One record of a plug-in command table as the menu bar needs it.
struct plugin_menu_entry {
    int id = 0;
    std::string group; // the top-level menu, compared with the bar's texts without '&'
    std::string name;  // empty: a separator; "head$tail": tail in the submenu "# head"
};

// Two passes over the entries in ascending identifier order. First each group
// that names no top-level menu gets an empty one just before the last ("&Help"),
// so new groups line up in the order of their first entry. Then each menu takes
// its group's entries after its own items: "# " + name, a separator only after an
// item, and a "$" name's tail (unchanged) in the submenu "# " + head, made once.
void add_plugin_menus(ui::menu& bar, const std::vector<plugin_menu_entry>& entries);

// The entries of a 2-D or 3-D manager's command table.
template <class Manager>
std::vector<plugin_menu_entry> plugin_menu_entries(const Manager& plugins) {
    std::vector<plugin_menu_entry> entries;
    for (const auto& [id, record] : plugins.commands)
        entries.push_back({id, record.group, record.name});
    return entries;
}
