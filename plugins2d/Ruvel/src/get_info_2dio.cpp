// The one entry of the plug-in.
#include "frame2d/plugin_record.h"
#include "ruvel/io_photonics.h"

namespace {

plg2dPlugInfo record;

} // namespace

// The C linkage and default visibility keep this name plain and exported for lookup at load time;
// the record it fills outlives the call.
extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    return fill_plugin_record(
        record, "Ruvel",
        {{.can_read = true, .extension = "flf", .name = "Photonics", .read = read_flf_file},
         {.can_read = true, .extension = "tif", .name = "Photonics", .read = read_tif_file}});
}
