#pragma once

// An image format plug-in as libDaxo loaded it, and the checks its record
// must pass (tests only).
#include "daxo/plg2d_plug_info.h"
#include "varnok_test/plugin_module.h"

namespace varnok_test {

// The loaded module "<plugin>.2dio", or null.
inline const qor::plugin_module* module_2dio(const std::string& plugin) {
    return loaded_module(plugin, "2dio");
}

// The record of the loaded "<plugin>.2dio", checked as its export must give it:
// the same on every call, the one registered, reserved 0 and named
// "2DIO Plugin <plugin>". Null, with a failure, when there is none.
inline plg2dPlugInfo* checked_2dio_record(const std::string& plugin) {
    return checked_record<plg2dPlugInfo>(plugin, "2dio", "GetInfo2DIO", "2DIO Plugin ");
}

} // namespace varnok_test
