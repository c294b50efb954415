// The one entry of the plug-in.
#include "kel2d/menu_record.h"

namespace {

// At one address while the plug-in is loaded: the host keeps its records.
plg2dapi_plug_info block;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dapi_plug_info *GetInfo2DAPI() {
    return kel2d::build_menu_record(block);
}
