// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "pesk/io_pesk.h"

namespace {

// At namespace scope, so that what GetInfo3DIO fills in outlives the call.
plg3dPlugInfo record;

} // namespace

// C linkage and default visibility let a host find the function by its plain name, even in a
// library built with hidden symbols.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo *GetInfo3DIO() {
    return fill_plugin_record(record, "Pesk",
                              {{.structured = true,
                                .unstructured = true,
                                .values = true,
                                .can_write = true,
                                .can_read = true,
                                .extension = "scat",
                                .description = "Scattering_3D",
                                .write = write_scattering,
                                .read = read_scattering}});
}
