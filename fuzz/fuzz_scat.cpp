// The Scattering_3D reader on any bytes, read into an empty master. FileError
// is the reader's answer; anything else, and a triangle corner outside its
// block, is a finding.
#include "daxo/messages.h"
#include "fuzz_input.h"
#include "pesk/io_pesk.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
        return true;
    }();
    (void)quiet;
    fuzz::input in(data, size);
    const std::string path = in.file("f.scat", in.all());
    qor::FieldMaster<qor::xyzVec<double>> master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    try {
        read_scattering(path, master, flow, features);
    } catch (const qor::FileError &) {
    }
    for (int b = 0; b < master.blocks_number(); ++b) {
        auto *mesh = dynamic_cast<qor::UnstructMeshElement<3> *>(master.topologies[size_t(b)]);
        if (!mesh)
            __builtin_trap();
        for (const auto &e : mesh->elements)
            for (int c : e)
                if (c < 0 || c >= master.nodes_number(b))
                    __builtin_trap();
    }
    return 0;
}
