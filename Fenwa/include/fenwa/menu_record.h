#pragma once

// The plug-in's menu record: the group "Fenwa" with its five operations.
#include "daxo/plg2dapi_plug_info.h"

namespace fenwa {

// Empties the block, fills it and answers its address.
plg2dapi_plug_info *build_menu_record(plg2dapi_plug_info &block);

} // namespace fenwa
