#pragma once

// A field format plug-in as libDaxo loaded it, and the checks its record must
// pass (tests only).
#include "daxo/plg3d_plug_info.h"
#include "varnok_test/plugin_module.h"

namespace varnok_test {

// The loaded module "<plugin>.3dio", or null.
inline const qor::plugin_module* module_3dio(const std::string& plugin) {
    return loaded_module(plugin, "3dio");
}

// The record of the loaded "<plugin>.3dio", checked as its export must give it:
// the same on every call, the one registered, reserved 0 and named
// "3DIO Plugin <plugin>". Null, with a failure, when there is none.
inline plg3dPlugInfo* checked_3dio_record(const std::string& plugin) {
    return checked_record<plg3dPlugInfo>(plugin, "3dio", "GetInfo3DIO", "3DIO Plugin ");
}

} // namespace varnok_test
