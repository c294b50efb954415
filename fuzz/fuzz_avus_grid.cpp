// The AVUS grid reader on any bytes: FileError is its answer; a face naming a
// node outside the list is a finding.
#include "fuzz_input.h"
#include "ostra/avus_grid.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static std::FILE *quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    fuzz::input in(data, size);
    const std::string path = in.file("f.grd", in.all());
    avus_nodes nodes;
    avus_faces faces;
    fuzz::read_quietly([&] { read_avus_grid(path, nodes, faces); });
    for (const avus_face &f : faces)
        for (std::int32_t k : f.nodes)
            if (k < 1 || std::size_t(k) >= nodes.size())
                __builtin_trap();
    return 0;
}
