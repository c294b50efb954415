// The Tecplot reader on any bytes: each input is written to a file of its own
// and read into an empty master. Errors of the qor family are the reader's
// answer; anything else, and a master left inconsistent, is a finding.
#include "api/generic_error.h"
#include "api_convert/tecplot_reader.h"
#include "field_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/varnok_fuzz_tecplot_" + std::to_string(getpid()) + ".dat";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written)
        return 0;
    master_t master;
    zTecplotReader reader;
    try {
        reader.read(path, master);
    } catch (const qor::GenericError&) {
    }
    if (!fuzz::field_consistent(master))
        __builtin_trap();
    return 0;
}
