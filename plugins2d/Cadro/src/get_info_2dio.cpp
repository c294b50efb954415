// The one entry of the plug-in.
#include "cadro/imp_objects.h"
#include "cadro/io_imp.h"
#include "frame2d/plugin_record.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    // Made on the first call, gone at unload; they hold no state.
    static imp_reader reader;
    static imp_writer writer;
    return fill_plugin_record(record, "Cadro",
                              {{.can_read = true,
                                .can_write = true,
                                .extension = "imp",
                                .name = "IMP",
                                .write = write_imp_file,
                                .read = read_imp_file,
                                .writer = &writer,
                                .reader = &reader}});
}
