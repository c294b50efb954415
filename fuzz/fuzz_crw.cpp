// CRW images through the image format dispatch. The raw area of a known
// camera is 2 MB; with an odd first byte it is a hole of zeros inserted after
// the 26-byte header, so seeds that decode stay small.
#include "fuzz_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    constexpr std::size_t header = 26;
    constexpr std::uint64_t raw_area = 1024u * 1940u;
    const std::uint64_t hole = in.choice() & 1u ? raw_area : 0;
    return fuzz::read_image_file(in.file_with_hole("f.crw", in.after_choice(), header, hole));
}
