// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "zindel/io_zindel.h"

namespace {

// Kept at namespace scope, so it outlives the calls of GetInfo3DIO that fill it.
plg3dPlugInfo record;

} // namespace

// C linkage keeps the name unmangled and default visibility exports it, so a host can look it up
// by name.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Zindel",
                              {{.structured = false,
                                .unstructured = true,
                                .values = false,
                                .can_write = true,
                                .can_read = true,
                                .extension = "slp",
                                .description = "Render",
                                .write = write_slp,
                                .read = read_slp}});
}
