// The AVUS boundary-condition reader on any bytes; every listed patch number
// is positive.
#include "fuzz_input.h"
#include "ostra/avus_patches.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static std::FILE *quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    fuzz::input in(data, size);
    const std::string path = in.file("f.bc", in.all());
    std::vector<avus_patch> patches;
    fuzz::read_quietly([&] { read_avus_patches(path, patches, "solid wall"); });
    for (const avus_patch &p : patches)
        if (p.patch < 0)
            __builtin_trap();
    return 0;
}
