/*
 * Writes the blocks of a field as a VRML 2.0 scene. write_vrml passes write_surface a callback
 * that runs write_blocks, which puts out the header and then, for each block with facets, a
 * material, the face list and the points. Corner numbers start at 0 in every block, because each
 * Shape carries its own point list.
 */
#include "wenlo/io_wenlo.h"

#include "api/string_utils.h"
#include "api_convert/surface_writer.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char *source = "IO_wenlo";

using V = qor::xyzVec<double>;

// The header's info text stays on its line and its title text closed.
std::string header_line(const std::string &path) {
    // A line break in the path would end the "#" line early and a quote would close the title, so
    // each becomes "_".
    std::string shown = path;
    for (char &c : shown)
        if (c == '\r' || c == '\n' || c == '"')
            c = '_';
    return "#VRML V2.0 utf8 WorldInfo { info \"Drevant export VRML 2.0,  Varnok   Date: " +
           date_string() + " \ttitle \"from file: " + shown + "\"  }\n";
}

void write_faces(surface_out &out, qor::TopologyBase *topology) {
    if (qor::StructMesh *grid = topology->as_struct()) {
        const std::int64_t ni = grid->ni, nj = grid->nj;
        for (std::int64_t i = 0; i + 1 < ni; ++i)
            for (std::int64_t j = 0; j + 1 < nj; ++j) {
                // The first direction runs fastest in the node numbers. With ni = 3 the cell i =
                // 1, j = 0 has n = 1 and gives the faces (1, 2, 4) and (4, 2, 5), both turned the
                // same way.
                const std::int64_t n = i + j * ni;
                const std::int64_t faces[2][3] = {{n, n + 1, n + ni}, {n + ni, n + 1, n + ni + 1}};
                for (const auto &f : faces) {
                    for (int k = 0; k < 3; ++k) {
                        out.integer(f[k]);
                        // In coordIndex a -1 ends a face; it is no corner number.
                        out.text(k < 2 ? " " : " -1\n");
                    }
                }
                out.check();
            }
        return;
    }
    // Reached only for a topology that is not a grid. Elements keep all their corners, so a
    // quadrilateral stays one face here.
    qor::UnstructMeshBase *elements = topology->as_unstruct();
    const auto [count, corners] = elements->size();
    for (int e = 0; e < count; ++e) {
        out.blanks(1);
        for (int k = 0; k < corners; ++k) {
            out.integer(elements->index(e, k));
            out.blanks(2);
        }
        out.text("-1\n");
        out.check();
    }
}

void write_points(surface_out &out, const V *nodes, int n) {
    for (int j = 0; j < n; ++j) {
        const V &p = nodes[j];
        // "nan" and "inf" would not read back.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            qor::raise<qor::FileError>(source, 122);
        out.triple("", p);
        out.check();
    }
}

// The header, every block with faces, the empty last line.
void write_blocks(surface_out &out, const std::string &path, qor::FieldMaster<V> &master,
                  int blocks) {
    out.text(header_line(path));
    out.check();
    for (int b = 0; b < blocks; ++b) {
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        // A skipped block still uses up its number, so the colours of later blocks do not shift.
        if (!has_facets(topology))
            continue;
        out.text("\tShape {\n\tappearance Appearance {\n\tmaterial Material {\ndiffuseColor ");
        // VRML colours lie within 0 ... 1.
        out.colour(cycle_colour(b, 1.0));
        out.text("  shininess 0.1}}\n\tgeometry IndexedFaceSet {\n\tcoordIndex [\n");
        out.check();
        write_faces(out, topology);
        out.text("\t\t]\n");
        out.check();
        out.text("\t coord Coordinate{\n\tpoint [\n");
        out.check();
        // The points follow in node order, all of them, since the face list above refers to them
        // by position.
        write_points(out, master.nodes[b].data, master.nodes_number(b));
        out.text("\t\t]\n\t\t}\n\t\t} }\n");
        out.check();
    }
    out.text("\n");
}

} // namespace

void write_vrml(const std::string &path, qor::FieldMaster<V> &master, qor::ambient_flow<double> &,
                qor::mesh_features<double> &, int precision, bool scientific) {
    write_surface(path, master, precision, scientific, source, {30, 47, 135},
                  [&](surface_out &out, int blocks) { write_blocks(out, path, master, blocks); });
}
