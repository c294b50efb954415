#include "orvex/help_frame.h"

help_frame::help_frame(int resource_id, const std::string& program_folder,
                       const std::string& program)
    : frame_window(resource_id), help_collection(program_folder + program + ".col") {
    help_map.load(program_folder + program + ".map", program + ".chm::/html/default.htm");
}
