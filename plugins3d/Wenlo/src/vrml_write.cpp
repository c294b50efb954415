#include "wenlo/io_wenlo.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "api_convert/surface_facets.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char *source = "IO_wenlo";

using V = qor::xyzVec<double>;

class vrml_out : public number_writer {
  public:
    using number_writer::number_writer;

    // After every piece: a write that failed ends the save, the previous
    // file untouched.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source, 135);
    }
    void index(std::int64_t v) { integer(v); }
};

// The header's info text stays on its line and its title text closed.
std::string header_line(const std::string &path) {
    std::string shown = path;
    for (char &c : shown)
        if (c == '\r' || c == '\n' || c == '"')
            c = '_';
    return "#VRML V2.0 utf8 WorldInfo { info \"Drevant export VRML 2.0,  Varnok   Date: " +
           date_string() + " \ttitle \"from file: " + shown + "\"  }\n";
}

void write_faces(vrml_out &out, qor::TopologyBase *topology) {
    if (qor::StructMesh *grid = topology->as_struct()) {
        const std::int64_t ni = grid->ni, nj = grid->nj;
        for (std::int64_t i = 0; i + 1 < ni; ++i)
            for (std::int64_t j = 0; j + 1 < nj; ++j) {
                const std::int64_t n = i + j * ni;
                const std::int64_t faces[2][3] = {{n, n + 1, n + ni}, {n + ni, n + 1, n + ni + 1}};
                for (const auto &f : faces) {
                    out.index(f[0]);
                    out.blanks(1);
                    out.index(f[1]);
                    out.blanks(1);
                    out.index(f[2]);
                    out.text(" -1\n");
                }
                out.check();
            }
        return;
    }
    qor::UnstructMeshBase *elements = topology->as_unstruct();
    const auto [count, corners] = elements->size();
    for (int e = 0; e < count; ++e) {
        out.blanks(1);
        for (int k = 0; k < corners; ++k) {
            out.index(elements->index(e, k));
            out.blanks(2);
        }
        out.text("-1\n");
        out.check();
    }
}

void write_points(vrml_out &out, const V *nodes, int n) {
    for (int j = 0; j < n; ++j) {
        const V &p = nodes[j];
        // "nan" and "inf" would not read back.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            qor::raise<qor::FileError>(source, 122);
        out.blanks(1);
        out.real(p.x);
        out.blanks(3);
        out.real(p.y);
        out.blanks(3);
        out.real(p.z);
        out.text("\n");
        out.check();
    }
}

} // namespace

void write_vrml(const std::string &path, qor::FieldMaster<V> &master, qor::ambient_flow<double> &,
                qor::mesh_features<double> &, int precision, bool scientific) {
    const int blocks = master.blocks_number();
    if (blocks < 1)
        qor::raise<qor::FileError>(source, 30);
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 47);
    vrml_out out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);
    out.text(header_line(path));
    out.check();
    for (int b = 0; b < blocks; ++b) {
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        if (!has_facets(topology))
            continue;
        // VRML colours lie within 0 ... 1.
        const surface_colour colour = cycle_colour(b, 1.0);
        out.text("\tShape {\n\tappearance Appearance {\n\tmaterial Material {\ndiffuseColor ");
        out.real(colour.red);
        out.blanks(1);
        out.real(colour.green);
        out.blanks(1);
        out.real(colour.blue);
        out.text("  shininess 0.1}}\n\tgeometry IndexedFaceSet {\n\tcoordIndex [\n");
        out.check();
        write_faces(out, topology);
        out.text("\t\t]\n");
        out.check();
        out.text("\t coord Coordinate{\n\tpoint [\n");
        out.check();
        write_points(out, master.nodes[b].data, master.nodes_number(b));
        out.text("\t\t]\n\t\t}\n\t\t} }\n");
        out.check();
    }
    out.text("\n");
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 135);
}
