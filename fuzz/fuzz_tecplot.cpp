// The Tecplot reader on any bytes: each input is written to a file of the
// scratch folder (in memory) and read into an empty master. Errors of the qor
// family are the reader's answer; anything else, and a master left
// inconsistent, is a finding.
#include "api/generic_error.h"
#include "api_convert/tecplot_reader.h"
#include "field_input.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const std::string path = in.file("t.dat", in.all());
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
