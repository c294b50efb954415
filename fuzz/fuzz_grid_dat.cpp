// The samples' grid text reader on any bytes (field_input.h says what is a finding).
#include "field_input.h"
#include "samples/paint_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const plg3d_read_function read = samples::grid_dat_format().read;
    return fuzz::read_as_field(data, size, "f.dat", read);
}
