// The field calculator: one command in the viewer's "Tools" menu.
#include "daxo/plg3dapi_plug_info.h"
#include "daxo/record_predicates.h"
#include "mervo/dlg_field_calculator.h"

namespace {

// Static storage, so it outlives the call that fills it.
plg3dapi_plug_info block;

} // namespace

// C linkage and default visibility export the plain name for lookup at load time.
extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info *GetInfo3DAPI() {
    // Built on the first call and kept for later ones.
    static const std::vector<plg3dapiFormatInfo> operations = {
        {"Tools", "Field Calculator...", "Field Calculator", mervo::open_field_calculator,
         mesh_is_present, mervo::calculator_rebuilds_display, "mervo.chm",
         "mervo.chm::/html/mervo.htm"},
    };
    return build_3dapi_block(block, "Mervo", "Tools", operations);
}
