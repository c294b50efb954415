// The one entry of the plug-in.
#include "algorithms/core/ui_progress.h"
#include "fenwa/menu_record.h"

namespace {

// At one address while the plug-in is loaded: the host keeps its records.
plg2dapi_plug_info block;

// The image library's progress bars show in the main window from loading on.
const bool bars_shown = (algo::install_ui_progress(), true);

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dapi_plug_info *GetInfo2DAPI() {
    return fenwa::build_menu_record(block);
}
