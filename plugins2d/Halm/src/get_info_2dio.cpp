// The one entry of the plug-in.
#include "halm/io_b16.h"
#include "halm/pco_objects.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    // Made on the first call, gone at unload; they hold no state.
    static pco_reader reader;
    static pco_writer writer;
    record.name = "2DIO Plugin Halm";
    record.formats.clear();
    plg2dFormatInfo b16;
    b16.can_read = true;
    b16.can_write = true;
    b16.extension = "b16";
    b16.name = "PCO";
    b16.write = write_b16_image;
    b16.read = read_b16_file;
    b16.writer = &writer;
    b16.reader = &reader;
    record.formats.push_back(b16);
    record.reserved = 0;
    return &record;
}
