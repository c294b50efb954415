// The STL reader on any bytes (field_input.h says what is a finding).
#include "field_input.h"
#include "ublo/io_ublo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return fuzz::read_as_field(data, size, "f.stl", read_stl);
}
