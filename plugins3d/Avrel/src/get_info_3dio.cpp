// The one entry of the plug-in.
#include "api_convert/plugin_record.h"
#include "avrel/io_avrel.h"

namespace {

// Static storage keeps the record alive after GetInfo3DIO has returned, since the caller receives
// a pointer to it.
plg3dPlugInfo record;

} // namespace

// C linkage keeps the symbol's name unmangled and default visibility exports it, so a loader can
// look it up by that name.
extern "C" __attribute__((visibility("default"))) plg3dPlugInfo* GetInfo3DIO() {
    return fill_plugin_record(record, "Avrel",
                              {{.structured = true,
                                .unstructured = true,
                                .values = true,
                                .can_write = true,
                                .can_read = true,
                                .extension = "dat",
                                .description = "TecPlot",
                                .write = write_tecplot,
                                .read = read_tecplot}});
}
