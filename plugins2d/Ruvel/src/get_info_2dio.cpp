// The one entry of the plug-in.
#include "ruvel/io_photonics.h"

namespace {

plg2dPlugInfo record;

plg2dFormatInfo read_only(const char* extension, plg2d_read_function read) {
    plg2dFormatInfo f;
    f.can_read = true;
    f.extension = extension;
    f.name = "Photonics";
    f.read = read;
    return f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    record.name = "2DIO Plugin Ruvel";
    record.formats.clear();
    record.formats.push_back(read_only("flf", read_flf_file));
    record.formats.push_back(read_only("tif", read_tif_file));
    record.reserved = 0;
    return &record;
}
