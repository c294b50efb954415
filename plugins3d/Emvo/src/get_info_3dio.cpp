// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "emvo/io_emvo.h"

namespace {

// Has static storage, so the record outlives the call that fills it.
plg3dPlugInfo record;

} // namespace

// The null write function goes with can_write = false: a caller has to look at the flag before it
// uses the pointer.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Emvo",
                              {{.structured = false,
                                .unstructured = true,
                                .values = false,
                                .can_write = false,
                                .can_read = true,
                                .extension = "asc",
                                .description = "Medusa",
                                .write = nullptr,
                                .read = read_medusa}});
}
