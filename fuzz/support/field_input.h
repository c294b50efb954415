#pragma once

// The field format readers on any bytes: each input is read from a file into an
// empty master with the messages silenced. FileError is the reader's answer;
// anything else, and a block whose topology addresses nodes it lacks, is a
// finding.
#include "api/field_data.h"
#include "daxo/messages.h"
#include "fuzz_input.h"

#include <cstdint>
#include <string>

namespace fuzz {

using field_master = qor::FieldMaster<qor::xyzVec<double>>;

// Every block has a topology that addresses only its nodes.
inline bool field_consistent(const field_master &m) {
    for (int b = 0; b < m.blocks_number(); ++b) {
        qor::TopologyBase *t = b < int(m.topologies.size()) ? m.topologies[size_t(b)] : nullptr;
        if (!t)
            return false;
        const int n = m.nodes_number(b);
        if (qor::StructMesh *s = t->as_struct()) {
            if (std::int64_t(s->ni) * s->nj > n)
                return false;
        } else if (qor::UnstructMeshBase *u = t->as_unstruct()) {
            const auto [count, corners] = u->size();
            for (int e = 0; e < count; ++e)
                for (int c = 0; c < corners; ++c)
                    if (u->index(e, c) < 0 || u->index(e, c) >= n)
                        return false;
        }
    }
    return true;
}

// read(path, master, flow, features) on the input as the file "name".
template <class Read>
int read_as_field(const std::uint8_t *data, std::size_t size, const std::string &name, Read read) {
    static const bool quiet = [] {
        qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
        return true;
    }();
    (void)quiet;
    input in(data, size);
    const std::string path = in.file(name, in.all());
    field_master master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    try {
        read(path, master, flow, features);
    } catch (const qor::FileError &) {
    }
    if (!field_consistent(master))
        __builtin_trap();
    return 0;
}

} // namespace fuzz
