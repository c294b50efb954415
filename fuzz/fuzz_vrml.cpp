// The VRML reader on any bytes (field_input.h says what is a finding).
#include "field_input.h"
#include "wenlo/io_wenlo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return fuzz::read_as_field(data, size, "f.wrl", read_vrml);
}
