// The SLP reader on any bytes (field_input.h says what is a finding).
#include "field_input.h"
#include "zindel/io_zindel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return fuzz::read_as_field(data, size, "f.slp", read_slp);
}
