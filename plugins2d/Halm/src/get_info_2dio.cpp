// The one entry of the plug-in.
#include "frame2d/plugin_record.h"
#include "halm/io_b16.h"
#include "halm/pco_objects.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    // Made on the first call, gone at unload; they hold no state.
    static pco_reader reader;
    static pco_writer writer;
    return fill_plugin_record(record, "Halm",
                              {{.can_read = true,
                                .can_write = true,
                                .extension = "b16",
                                .name = "PCO",
                                .write = write_b16_image,
                                .read = read_b16_file,
                                .writer = &writer,
                                .reader = &reader}});
}
