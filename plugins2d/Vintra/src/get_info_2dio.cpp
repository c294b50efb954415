// The one entry of the plug-in.
#include "vintra/io_crw.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    // Made on the first call, gone at unload; it holds no state.
    static ext_crw_reader reader;
    record.name = "2DIO Plugin Vintra";
    record.formats.clear();
    plg2dFormatInfo crw;
    crw.can_read = true;
    crw.extension = "crw";
    crw.name = "CRW";
    crw.read = read_crw_file;
    crw.reader = &reader;
    record.formats.push_back(crw);
    record.reserved = 0;
    return &record;
}
