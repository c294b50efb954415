// Photonics FLF images through the image format dispatch. FLF files are sized
// by their length alone, so the first byte chooses a length the rest is padded
// to with zeros (its remainder by 3; 0: as given, 1: the small form, 2: the
// large form) and seeds stay small; its quotient places the window read.
#include "fuzz_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    static constexpr std::uint64_t lengths[3] = {0, 450001, 1500001};
    const std::string_view bytes = in.after_choice();
    const std::uint64_t length = lengths[in.choice() % 3];
    const std::uint64_t hole = length > bytes.size() ? length - bytes.size() : 0;
    return fuzz::read_image_file(in.file_with_hole("f.flf", bytes, bytes.size(), hole),
                                 int(in.choice() / 3));
}
