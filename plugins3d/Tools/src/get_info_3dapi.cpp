// The Tools plug-in: self illumination, pressure ports and distributed loads
// in the viewer's "Tools" menu.
#include "daxo/plg3dapi_plug_info.h"
#include "daxo/record_predicates.h"
#include "tools/tools_commands.h"

namespace {

// Static storage, so the block outlives the call that fills it.
plg3dapi_plug_info block;

} // namespace

// C linkage and default visibility export the plain name, which a host can look up after loading
// the library.
extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info *GetInfo3DAPI() {
    // Built on the first call and kept, so pointers into the table stay good after the return.
    static const std::vector<plg3dapiFormatInfo> operations = {
        {"Tools", "Self Illumination...", "Self Illumination", tools::self_illumination_command,
         field_is_active, no, "tools3d.chm", "tools3d.chm::/html/self_illumination.htm"},
        {"Tools", "Pressure Ports...", "Pressure Ports", tools::pressure_ports_command,
         field_is_active, no, "tools3d.chm", "tools3d.chm::/html/pressure_ports.htm"},
        {"Tools", "Distributed Loads...", "Distributed Loads", tools::distributed_loads_command,
         mesh_is_present, no, "tools3d.chm", "tools3d.chm::/html/distr_loads.htm"},
    };
    return build_3dapi_block(block, "Tools", "", operations);
}
