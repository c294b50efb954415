// The AVUS exchange plug-in: its two commands in the viewer's "Import/Export" menu.
#include "daxo/plg3dapi_plug_info.h"
#include "daxo/record_predicates.h"
#include "ostra/ostra_operations.h"

namespace {

plg3dapi_plug_info block;

} // namespace

// C linkage and default visibility keep this name unmangled and exported, so a host can find it in
// the shared library by name.
extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info *GetInfo3DAPI() {
    // Built on the first call only; later calls pass the same list and the same block.
    static const std::vector<plg3dapiFormatInfo> operations = {
        {"Import/Export", "Import Avus Field...", "Import Avus Field files", import_avus_field,
         always, yes, "ostra.chm", "ostra.chm::/html/ostra.htm"},
        {"Import/Export", "Export Field to Avus...", "Export Field to Avus", export_field_to_avus,
         field_is_active, no, "ostra.chm", "ostra.chm::/html/ostra.htm"},
    };
    return build_3dapi_block(block, "Ostra", "Import/Export", operations);
}
