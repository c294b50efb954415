#include "ublo/io_ublo.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api_convert/surface_facets.h"
#include "ui/cursor.h"

namespace {

constexpr const char *source = "IO_ublo";

using V = qor::xyzVec<double>;

class stl_out : public number_writer {
  public:
    using number_writer::number_writer;

    // After every piece: a write that failed ends the save, the previous
    // file untouched.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source, 139);
    }
    void triple(const char *label, const V &v) {
        text(label);
        blanks(1);
        real(v.x);
        blanks(3);
        real(v.y);
        blanks(3);
        real(v.z);
        text("\n");
    }
    void solid_line(const char *label, int b) {
        text(label);
        integer(b);
        text("\n");
        check();
    }
};

} // namespace

void write_stl(const std::string &path, qor::FieldMaster<V> &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int precision, bool scientific) {
    const int blocks = master.blocks_number();
    if (blocks < 1)
        qor::raise<qor::FileError>(source, 31);
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 37);
    stl_out out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);
    ui::wait_cursor wait;
    for (int b = 0; b < blocks; ++b) {
        out.solid_line("solid Patch_", b);
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        if (!corners_within(topology, master.nodes_number(b)))
            qor::raise<qor::FileError>(source, 120);
        const V *nodes = master.nodes[b].data;
        const V *normals = node_normals(master, b);
        for_each_facet(master, b, topology, [&](const int *corner, int k) {
            const auto normal = [&](int c) { return normals ? normals[corner[c]] : V(0, 0, 1); };
            V sum = normal(0);
            for (int c = 1; c < k; ++c)
                sum += normal(c);
            out.triple("  facet normal", sum * (1.0 / k));
            out.text("    outer loop\n");
            for (int c = 0; c < k; ++c)
                out.triple("      vertex", nodes[corner[c]]);
            out.text("    endloop\n  endfacet\n");
            out.check();
        });
        out.solid_line("endsolid Patch_", b);
    }
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 139);
}
