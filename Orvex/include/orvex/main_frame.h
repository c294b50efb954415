#pragma once

// The field viewer's main window: menu 128 with the 3-D operations added, its
// accelerators, the three tool bars in the one bar row, the status bar, the
// stored placement, and the help routing to the program's one collection.
#include "orvex/help_frame.h"

#include <string>

class MainFrame : public help_frame {
public:
    // The program folder ends with '/'; it holds "Orvex.map" and receives "Orvex.col".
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

// The normal rectangle of a stored placement "flags,show,minx,miny,maxx,maxy,
// left,top,right,bottom"; false unless all ten numbers read and the rectangle
// has an area.
bool parse_window_placement(const std::string& text, ui::rect& normal);
