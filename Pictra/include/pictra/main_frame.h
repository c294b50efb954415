#pragma once

// The main window: menu 100 with the 2-D operations added, the tool bar, the
// status bar, and the help routing that sends every request to one collection.
#include "orvex/help_frame.h"

#include <string>

class MainFrame : public help_frame {
public:
    // The program folder ends with '/'; it holds "Pictra.map" and receives "Pictra.col".
    explicit MainFrame(const std::string& program_folder);
    ~MainFrame() override;

    int on_create() override;
    // Context requests (HELP_CONTEXT) show a plug-in's topic or the map's; any
    // other command opens the collection at its start.
    void win_help(unsigned long data, unsigned command) override;
};

// Set while the frame exists, for the document and the view.
MainFrame* main_frame();
ui::status_bar* main_status_bar();
ui::tool_bar* main_tool_bar();
ui::menu* main_menu_bar();
