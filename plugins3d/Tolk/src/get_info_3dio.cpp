// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "tolk/io_tolk.h"

namespace {

// Has static storage because GetInfo3DIO hands out a pointer to it, which must stay valid after
// the call.
plg3dPlugInfo record;

} // namespace

// C linkage keeps the name unmangled and default visibility exports it, so a loader can find it by
// name.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Tolk",
                              {{.structured = true,
                                .unstructured = true,
                                .values = true,
                                .can_write = true,
                                .can_read = true,
                                .extension = "xyz",
                                .description = "Extended Flowfield",
                                .write = write_tolk,
                                .read = read_tolk}});
}
