// Project files: the INI form in its three layouts, or the XML form when the
// first byte is odd.
#include "fuzz_input.h"
#include "kel/project_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    std::string path = in.file(in.choice() & 1 ? "p.xml" : "p.kel", in.after_choice());
    fuzz::read_quietly([&] { read_kel_data(path); });
    return 0;
}
