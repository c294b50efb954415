// The one entry of the plug-in.
#include "frame2d/plugin_record.h"
#include "vintra/io_crw.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    // Made on the first call, gone at unload; it holds no state.
    static ext_crw_reader reader;
    return fill_plugin_record(record, "Vintra",
                              {{.can_read = true,
                                .extension = "crw",
                                .name = "CRW",
                                .read = read_crw_file,
                                .reader = &reader}});
}
