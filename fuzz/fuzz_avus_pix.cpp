// The AVUS solution reader on any bytes: the first two bytes are the value
// count (the grid's node count), the rest the file. Every variable read holds
// that many values.
#include "fuzz_input.h"
#include "ostra/avus_pix.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static std::FILE *quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    fuzz::input in(data, size);
    const std::string_view all = in.all();
    const int n = all.size() < 2 ? 0 : (std::uint8_t(all[0]) << 8 | std::uint8_t(all[1]));
    const std::string path = in.file("f.pix", all.size() < 2 ? all : all.substr(2));
    reset_solution_header();
    solution_variables variables;
    qor::ambient_flow<double> flow;
    fuzz::read_quietly([&] { read_avus_solution(path, n, variables, flow); });
    for (const auto &entry : variables)
        if (entry.second.size() != std::size_t(n))
            __builtin_trap();
    return 0;
}
