#pragma once

// A main frame whose help requests go to one collection, "<program>.col" in the
// program folder, with the topics of "<program>.map" beside it.
#include "orvex/help_map.h"

#include "ui/frame.h"

#include <string>

class help_frame : public ui::frame_window {
public:
    // The program folder ends with '/'.
    help_frame(int resource_id, const std::string& program_folder, const std::string& program);

    std::string help_collection;
    HelpMap help_map;
};
