// IMP ROI files through the mask dispatch. The input is the header, a zero
// byte, then the mask array: a first byte that is odd makes it the ".gz"
// file, even the raw one.
#include "api/array_store.h"
#include "daxo/image_io.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    std::string path = in.file("r.imp", in.head());
    std::string_view array = in.tail();
    if (!array.empty())
        in.file(std::string("r_files/ROI") + (array[0] & 1 ? ".gz" : ""), array.substr(1));
    qor::arrayStore<bool, 2> mask;
    fuzz::read_quietly([&] { read_array(path, mask); });
    return 0;
}
