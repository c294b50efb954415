// Marker files in their four forms; the first byte chooses the form and the
// image height that turns ".inm" rows.
#include "api/marker_files.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    static const char* const forms[] = {"mrk", "mpt", "inm", "apm"};
    std::string path = in.file(std::string("m.") + forms[in.choice() % 4], in.after_choice());
    qor::markersArray markers;
    fuzz::read_quietly([&] { read_markers_file(path, markers, int(in.choice() >> 2)); });
    return 0;
}
