// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "ublo/io_ublo.h"

namespace {

// Static storage, because the caller receives a pointer to it that must stay valid after
// GetInfo3DIO returns.
plg3dPlugInfo record;

} // namespace

// C linkage keeps the name unmangled for a lookup by name, and default visibility exports it even
// when the rest is built hidden.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Ublo",
                              {{.structured = false,
                                .unstructured = true,
                                .values = false,
                                .can_write = true,
                                .can_read = true,
                                .extension = "stl",
                                .description = "Stereolithography",
                                .write = write_stl,
                                .read = read_stl}});
}
