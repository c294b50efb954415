// The one entry of the plug-in.
#include "daxo/plg3dapi_plug_info.h"
#include "kel3d/commands.h"

namespace {

// At one address while the plug-in is loaded: the viewer keeps its records.
plg3dapi_plug_info block;

} // namespace

extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info *GetInfo3DAPI() {
    return build_3dapi_block(block, "kel3d", "", kel3d::menu_records());
}
