// The one entry of the plug-in.
#include "cadro/imp_objects.h"
#include "cadro/io_imp.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    // Made on the first call, gone at unload; they hold no state.
    static imp_reader reader;
    static imp_writer writer;
    record.name = "2DIO Plugin Cadro";
    record.formats.clear();
    plg2dFormatInfo imp;
    imp.can_read = true;
    imp.can_write = true;
    imp.extension = "imp";
    imp.name = "IMP";
    imp.write = write_imp_file;
    imp.read = read_imp_file;
    imp.writer = &writer;
    imp.reader = &reader;
    record.formats.push_back(imp);
    record.reserved = 0;
    return &record;
}
