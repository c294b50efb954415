// The one entry of the plug-in.
#include "nidor/io_spe.h"

namespace {

plg2dPlugInfo record;

} // namespace

extern "C" __attribute__((visibility("default"))) plg2dPlugInfo* GetInfo2DIO() {
    record.name = "2DIO Plugin Nidor";
    record.formats.clear();
    plg2dFormatInfo spe;
    spe.can_read = true;
    spe.can_write = true;
    spe.extension = "spe";
    spe.name = "Princeton";
    spe.write = write_spe;
    spe.read = read_spe_file;
    record.formats.push_back(spe);
    record.reserved = 0;
    return &record;
}
