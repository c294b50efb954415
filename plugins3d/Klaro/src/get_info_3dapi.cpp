// The mesh editing plug-in: its two commands in the viewer's "Edit" menu.
#include "daxo/plg3dapi_plug_info.h"
#include "daxo/record_predicates.h"
#include "klaro/destruct_mesh.h"
#include "klaro/redirect_normal.h"

namespace {

// Kept at namespace scope, so it outlives the call that fills it.
plg3dapi_plug_info block;

} // namespace

// C linkage and default visibility let a loader find this function by its plain name. The two rows
// come out as three records, the first of them with an empty name.
extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info *GetInfo3DAPI() {
    static const std::vector<plg3dapiFormatInfo> operations = {
        {"Edit", "Destruct Mesh...", "Destruct Mesh", klaro::destruct_mesh_command, mesh_is_present,
         yes, "klaro.chm", "klaro.chm::/html/destruct_mesh.htm"},
        {"Edit", "Redirect Normal", "Redirect Normal", klaro::redirect_normal_command,
         mesh_is_present, yes, "klaro.chm", "klaro.chm::/html/redirect_normal.htm"},
    };
    return build_3dapi_block(block, "Klaro", "Edit", operations);
}
