#pragma once

// The plug-in's menu record: "KEL Processing" with its 14 entries (10 commands
// and 4 separators) and the image features report in "Tools".
#include "daxo/plg2dapi_plug_info.h"

namespace kel2d {

// Rebuilds the block from scratch (name, entries, reserved 0) and returns it.
plg2dapi_plug_info *build_menu_record(plg2dapi_plug_info &block);

} // namespace kel2d
