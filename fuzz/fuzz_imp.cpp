// IMP images through the image format dispatch. The input is the header, a
// zero byte, then the array: a first byte that is odd makes it the ".gz"
// files, even the raw ones, of the function "Image" and the background.
#include "api/images_list.h"
#include "daxo/image_io.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    std::string path = in.file("f.imp", in.head());
    std::string_view array = in.tail();
    if (!array.empty()) {
        const char* ending = array[0] & 1 ? ".gz" : "";
        in.file(std::string("f_files/Image") + ending, array.substr(1));
        in.file(std::string("f_files/Bkgr") + ending, array.substr(1));
    }
    qor::imagesList list;
    fuzz::read_quietly([&] { read_image(list, path, "", "", qor::qorRect{}, false); });
    return 0;
}
