/*
 * Writes each block of a master as a named solid with a colour and its facets. write_surface gets
 * the path, the number format and the lines for its errors, and calls write_blocks through the
 * lambda. For each block the topology is checked first, then each facet is put out as its k
 * normals followed by its k vertices in the same corner order.
 */
#include "zindel/io_zindel.h"

#include "api_convert/surface_writer.h"

namespace {

constexpr const char *source = "IO_zindel";

using V = qor::xyzVec<double>;

// The text of every block.
void write_blocks(surface_out &out, qor::FieldMaster<V> &master, int blocks) {
    for (int b = 0; b < blocks; ++b) {
        out.text("solid Patch_");
        out.integer(b);
        // The format's red of 1.5 is kept: no reader reads the colour.
        out.text("\n  color ");
        out.colour(cycle_colour(b, 1.5));
        out.text("\n");
        out.check();
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        // Must come before the facets: the lambda below uses the corners as indices into nodes and
        // normals without a check of its own.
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
}

} // namespace

void write_slp(const std::string &path, qor::FieldMaster<V> &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int precision, bool scientific) {
    write_surface(path, master, precision, scientific, source, {116, 133, 223},
                  [&](surface_out &out, int blocks) { write_blocks(out, master, blocks); });
}
