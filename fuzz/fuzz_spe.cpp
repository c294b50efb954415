// SPE images through the image format dispatch, as the programs open them.
#include "api/images_list.h"
#include "daxo/image_io.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    std::string path = in.file("f.spe", in.all());
    qor::imagesList list;
    fuzz::read_quietly([&] { read_image(list, path, "", "", qor::qorRect{}, false); });
    return 0;
}
