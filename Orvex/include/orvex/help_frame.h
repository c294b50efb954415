#pragma once

// A main frame whose help requests go to one collection, "<program>.col" in the
// program folder, with the topics of "<program>.map" beside it.
#include "orvex/help_map.h"
#include "orvex/plugin_menus.h"

#include "ui/frame.h"

#include <memory>
#include <string>
#include <vector>

class help_frame : public ui::frame_window {
public:
    // The program folder ends with '/'.
    help_frame(int resource_id, const std::string& program_folder, const std::string& program);

    // The frame's menu: the program's bar with the plug-in operations added;
    // false without a bar.
    bool set_plugin_menu(std::unique_ptr<ui::menu> bar,
                         const std::vector<plugin_menu_entry>& entries);

    std::string help_collection;
    HelpMap help_map;
};
