// The Tecplot reader on any bytes: each input is written to a file of its own
// and read into an empty master. Errors of the qor family are the reader's
// answer; anything else, and a master left inconsistent, is a finding.
#include "api/generic_error.h"
#include "api_convert/tecplot_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// Every block read has a topology that addresses only its nodes.
bool consistent(const master_t& m) {
    for (int b = 0; b < m.blocks_number(); ++b) {
        qor::TopologyBase* t = b < int(m.topologies.size()) ? m.topologies[size_t(b)] : nullptr;
        if (!t)
            return false;
        const int n = m.nodes_number(b);
        if (qor::StructMesh* s = t->as_struct()) {
            if (std::int64_t(s->ni) * s->nj > n)
                return false;
        } else if (qor::UnstructMeshBase* u = t->as_unstruct()) {
            const auto [count, corners] = u->size();
            for (int e = 0; e < count; ++e)
                for (int c = 0; c < corners; ++c)
                    if (u->index(e, c) < 0 || u->index(e, c) >= n)
                        return false;
        }
    }
    return true;
}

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
    if (!consistent(master))
        __builtin_trap();
    return 0;
}
