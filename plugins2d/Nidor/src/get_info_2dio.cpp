// The one entry of the plug-in.
#include "frame2d/plugin_record.h"
#include "nidor/io_spe.h"

namespace {

// Kept at file scope because the caller uses it through a pointer after the call returns.
plg2dPlugInfo record;

} // namespace

// Gives no reader or writer object, so those members keep their defaults.
extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    return fill_plugin_record(record, "Nidor",
                              {{.can_read = true,
                                .can_write = true,
                                .extension = "spe",
                                .name = "Princeton",
                                .write = write_spe,
                                .read = read_spe_file}});
}
