#pragma once

// The plug-in's menu record: the group "3D Deformations" with Open Project,
// Calibration..., Calculation... and Close Project.
#include "daxo/plg2dapi_plug_info.h"

namespace ruzure {

// Empties the block, fills it and answers its address.
plg2dapi_plug_info *build_menu_record(plg2dapi_plug_info &block);

} // namespace ruzure
