// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "wenlo/io_wenlo.h"

namespace {

// Lives as long as the loaded module, because GetInfo3DIO hands out its address and the caller
// goes on using it.
plg3dPlugInfo record;

} // namespace

// The unmangled C name and the default visibility let a program find this function by name in the
// loaded library, even when other symbols are hidden.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Wenlo",
                              {{.structured = false,
                                .unstructured = true,
                                .values = false,
                                .can_write = true,
                                .can_read = true,
                                .extension = "wrl",
                                .description = "VRML V1.0&2.0",
                                .write = write_vrml,
                                .read = read_vrml}});
}
