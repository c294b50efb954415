/*
 * Writes the blocks of a field as ASCII STL. write_stl gives write_surface the error numbers and a
 * callback; write_surface calls it with the output and the block count, and write_blocks then
 * fills in one solid after another.
 */
#include "ublo/io_ublo.h"

#include "api_convert/surface_writer.h"
#include "ui/cursor.h"

namespace {

constexpr const char *source = "IO_ublo";

using V = qor::xyzVec<double>;

void solid_line(surface_out &out, const char *label, int b) {
    out.text(label);
    out.integer(b);
    out.text("\n");
    out.check();
}

// The text of every block.
void write_blocks(surface_out &out, qor::FieldMaster<V> &master, int blocks) {
    ui::wait_cursor wait;
    for (int b = 0; b < blocks; ++b) {
        solid_line(out, "solid Patch_", b);
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        // Corner numbers index nodes and normals directly below, so they are tested before any
        // facet is visited.
        if (!corners_within(topology, master.nodes_number(b)))
            qor::raise<qor::FileError>(source, 120);
        const V *nodes = master.nodes[b].data;
        const V *normals = node_normals(master, b);
        for_each_facet(master, b, topology, [&](const int *corner, int k) {
            const auto normal = [&](int c) { return normals ? normals[corner[c]] : V(0, 0, 1); };
            // The mean is not normalised: (3, 0, 0), (0, 3, 0) and (0, 0, 6) sum to (3, 3, 6) and
            // are written as (1, 1, 2).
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
        solid_line(out, "endsolid Patch_", b);
    }
}

} // namespace

void write_stl(const std::string &path, qor::FieldMaster<V> &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int precision, bool scientific) {
    write_surface(path, master, precision, scientific, source, {31, 37, 139},
                  [&](surface_out &out, int blocks) { write_blocks(out, master, blocks); });
}
