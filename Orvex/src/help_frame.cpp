/*
 * Sets up a frame window's help from files named after the program in its folder, and installs a
 * menu bar extended with the plug-ins' entries.
 */
#include "orvex/help_frame.h"

#include "ui/menu.h"

help_frame::help_frame(int resource_id, const std::string& program_folder,
                       const std::string& program)
    : frame_window(resource_id), help_collection(program_folder + program + ".col") {
    help_map.load(program_folder + program + ".map", program + ".chm::/html/default.htm");
}

bool help_frame::set_plugin_menu(std::unique_ptr<ui::menu> bar,
                                 const std::vector<plugin_menu_entry>& entries) {
    if (!bar)
        return false;
    // The entries go in before the move, while bar still owns the menu.
    add_plugin_menus(*bar, entries);
    set_menu(std::move(bar));
    return true;
}
