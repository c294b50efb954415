#include "zindel/io_zindel.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api_convert/surface_facets.h"

namespace {

constexpr const char *source = "IO_zindel";

using V = qor::xyzVec<double>;

class slp_out : public number_writer {
  public:
    using number_writer::number_writer;

    // A write that failed ends the save, the previous file untouched.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source, 223);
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
};

} // namespace

void write_slp(const std::string &path, qor::FieldMaster<V> &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int precision, bool scientific) {
    const int blocks = master.blocks_number();
    if (blocks < 1)
        qor::raise<qor::FileError>(source, 116);
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 133);
    slp_out out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);
    for (int b = 0; b < blocks; ++b) {
        out.text("solid Patch_");
        out.integer(b);
        // The format's red of 1.5 is kept: no reader reads the colour.
        const surface_colour colour = cycle_colour(b, 1.5);
        out.text("\n  color ");
        out.real(colour.red);
        out.blanks(1);
        out.real(colour.green);
        out.blanks(1);
        out.real(colour.blue);
        out.text("\n");
        out.check();
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        if (!corners_within(topology, master.nodes_number(b)))
            qor::raise<qor::FileError>(source, 190);
        const V *nodes = master.nodes[b].data;
        const V *normals = node_normals(master, b);
        for_each_facet(master, b, topology, [&](const int *corner, int k) {
            out.text("  facet\n");
            for (int c = 0; c < k; ++c)
                out.triple("      normal", normals ? normals[corner[c]] : V(0, 0, 1));
            out.text("    outer loop\n");
            for (int c = 0; c < k; ++c)
                out.triple("      vertex", nodes[corner[c]]);
            out.text("    endloop\n  endfacet\n");
            out.check();
        });
        out.text("endsolid Patch_");
        out.integer(b);
        out.text("\n");
        out.check();
    }
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 223);
}
