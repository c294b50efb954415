// A field format module for the dispatch tests: extension "tmod", whose reader
// adds one block of two nodes and whose writer writes the block count.
#include "api/field_data.h"
#include "daxo/plg3d_plug_info.h"

#include <fstream>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

void read_grid(const std::string&, master_t& master, qor::ambient_flow<double>&,
               qor::mesh_features<double>& features) {
    int b = master.blocks_number();
    master.resize(b + 1);
    master.set_nodes_number(b, 2);
    master.set_topology(b, new qor::StructMesh(2, 1));
    features.LengthUnit = "module";
}

void write_grid(const std::string& path, master_t& master, qor::ambient_flow<double>&,
                qor::mesh_features<double>&, int, bool) {
    std::ofstream(path) << "module " << master.blocks_number();
}

plg3dPlugInfo info;

} // namespace

extern "C" __attribute__((visibility("default"))) plg3dPlugInfo* GetInfo3DIO() {
    info.name = "3DIO Plugin grid_module";
    info.formats.clear();
    plg3dFormatInfo f;
    f.structured = f.values = f.can_read = f.can_write = true;
    f.extension = "tmod";
    f.description = "Test module";
    f.read = read_grid;
    f.write = write_grid;
    info.formats.push_back(f);
    info.reserved = 0;
    return &info;
}
