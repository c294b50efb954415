// Colour palettes (".lut").
#include "api/palette.h"
#include "fuzz_input.h"

// Writes the whole input to a scratch file and loads it into a fresh palette.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    palette p;
    fuzz::read_quietly([&] { p.load_lut(in.file("p.lut", in.all())); });
    return 0;
}
