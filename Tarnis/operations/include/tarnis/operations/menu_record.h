#pragma once

// The plug-in's menu record: its name and its 153 entries (113 operations and
// 40 separators) in menu order, each operation with its action, enable test,
// help file and help topic.
#include "daxo/plg2dapi_plug_info.h"

// Rebuilds the block from scratch (name, entries, reserved 0) and returns it.
plg2dapi_plug_info* build_menu_record(plg2dapi_plug_info& block);
