// The APT reader on any bytes, read into an empty master. FileError is the
// reader's answer; anything else, and a block whose grid does not match its
// nodes, is a finding.
#include "daxo/messages.h"
#include "fuzz_input.h"
#include "gorsa/io_gorsa.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
        return true;
    }();
    (void)quiet;
    fuzz::input in(data, size);
    const std::string path = in.file("f.apt", in.all());
    qor::FieldMaster<qor::xyzVec<double>> master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    try {
        read_apt(path, master, flow, features);
    } catch (const qor::FileError &) {
    }
    for (int b = 0; b < master.blocks_number(); ++b) {
        qor::TopologyBase *t = master.topologies[size_t(b)];
        qor::StructMesh *s = t ? t->as_struct() : nullptr;
        if (!s || std::int64_t(s->ni) * s->nj != master.nodes_number(b))
            __builtin_trap();
    }
    return 0;
}
