// The extended-flowfield reader on any bytes, read into an empty master.
// FileError is the reader's answer; anything else, and a block whose topology
// addresses nodes it lacks, is a finding.
#include "daxo/messages.h"
#include "fuzz_input.h"
#include "tolk/io_tolk.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
        return true;
    }();
    (void)quiet;
    fuzz::input in(data, size);
    const std::string path = in.file("f.xyz", in.all());
    qor::FieldMaster<qor::xyzVec<double>> master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    try {
        read_field_xml(path, master, flow, features);
    } catch (const qor::FileError &) {
    }
    for (int b = 0; b < master.blocks_number(); ++b) {
        qor::TopologyBase *t =
            b < int(master.topologies.size()) ? master.topologies[size_t(b)] : nullptr;
        if (!t)
            __builtin_trap();
        const int n = master.nodes_number(b);
        if (qor::StructMesh *s = t->as_struct()) {
            if (std::int64_t(s->ni) * s->nj > n)
                __builtin_trap();
        } else if (qor::UnstructMeshBase *u = t->as_unstruct()) {
            const auto [count, corners] = u->size();
            for (int e = 0; e < count; ++e)
                for (int c = 0; c < corners; ++c)
                    if (u->index(e, c) < 0 || u->index(e, c) >= n)
                        __builtin_trap();
        }
    }
    return 0;
}
