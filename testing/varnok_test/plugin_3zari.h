#pragma once

// A field operation plug-in as libDaxo loaded it, and the checks its block must
// pass (tests only).
#include "daxo/plg3dapi_plug_info.h"
#include "varnok_test/plugin_module.h"

namespace varnok_test {

// The block of the loaded "<plugin>.3zari", checked as its export must give it:
// the same address on every call, the one registered, reserved 0 and named
// "3ZARI Plugin <plugin>". Null, with a failure, when there is none.
inline plg3dapi_plug_info* checked_3zari_record(const std::string& plugin) {
    return checked_record<plg3dapi_plug_info>(plugin, "3zari", "GetInfo3DAPI", "3ZARI Plugin ");
}

} // namespace varnok_test
