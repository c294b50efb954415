// PCO images through the image format dispatch.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::read_as_image(data, size, "f.b16");
}
