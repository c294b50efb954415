// The Medusa reader on any bytes (field_input.h says what is a finding).
#include "emvo/io_emvo.h"
#include "field_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return fuzz::read_as_field(data, size, "f.asc", read_medusa);
}
