/*
 * Writes the master's blocks as a Scattering_3D text file: a header line, the names of the scalar
 * fields, then for each block its rows of node and values and, if the master has normals, a row of
 * three for each node. Connectivity is not written, so the reader has to triangulate again. The
 * layout must match what parse_scattering expects, word for word. Output goes to a replacement
 * file that takes the path's place only at the very end.
 */
#include "pesk/io_pesk.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "api_convert/field_file_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char *source = "IO_scat";

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;
using vector_field = qor::Field<V, V>;

// A name that reads back as one name: blanks and the characters the reader
// turns into blanks become '_', and the word that ends the names list gets one
// more.
std::string one_name(const std::string &name) {
    // An empty name would vanish from the list and shift the columns of the names after it.
    if (name.empty())
        return "_";
    std::string text = name;
    for (char &c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',' ||
            c == '#' || c == '\xff' || c == '\0')
            c = '_';
    return text == "NodesBlock" ? text + "_" : text;
}

class scat_out : public number_writer {
  public:
    using number_writer::number_writer;
    // Called after each row, so a failed write stops the export early and not at its end.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source, 441);
    }
    // Leaves the line open, since the field values follow the node on the same line.
    void row(double a, double b, double c) {
        blanks(8);
        real(readable_value(a));
        blanks(2);
        real(readable_value(b));
        blanks(2);
        real(readable_value(c));
    }
};

} // namespace

void write_scattering(const std::string &path, master_t &master, qor::ambient_flow<double> &,
                      qor::mesh_features<double> &, int precision, bool scientific) {
    const int blocks = master.blocks_number();
    if (blocks <= 0)
        qor::raise<qor::FileError>(source, 339);
    // The names list and the columns of each row both follow this order.
    std::vector<const scalar_field *> fields;
    const vector_field *normals = nullptr;
    for (const qor::FieldBase<V> *f : master.fields)
        if (f->element() == qor::field_element::scalar && !qor::is_internal_name(f->name()))
            fields.push_back(static_cast<const scalar_field *>(f));
        else if (!normals && f->name() == "$_N" && f->element() == qor::field_element::vector)
            normals = static_cast<const vector_field *>(f);

    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 344);
    scat_out out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);
    // The path stays on the header line.
    std::string shown_path = path;
    // The reader takes the body from the first '\n' on, so a line break in the path would push its
    // rest into the body.
    std::replace_if(
        shown_path.begin(), shown_path.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    out.text("#Scattering_3D V1.0 { info \"Drevant export Scattering_3D 1.0,  Varnok   Date: ");
    out.text(date_string());
    out.text(" \ttitle \"from file: ");
    out.text(shown_path);
    out.text("\"  }\n  FunctionsNames\n");
    for (const scalar_field *f : fields) {
        out.blanks(4);
        out.text(one_name(f->name()));
    }
    out.text("\n");
    out.check();

    for (int b = 0; b < blocks; ++b) {
        qor::TopologyBase *topology = master.topology(b); // StateError when it has none
        int n = master.nodes_number(b);
        // At most ni * nj nodes are written, so a 4 x 3 grid writes 12 even if the block holds
        // more. The product is taken in long long, as 50000 x 50000 does not fit a 32-bit int.
        if (qor::StructMesh *grid = topology->as_struct())
            n = int(std::min<long long>(n, (long long)grid->ni * grid->nj));
        out.blanks(4);
        out.text("NodesBlock ");
        out.integer(b);
        out.text("\n      Scattering\n");
        out.check();
        // Null marks a field with no data or too few values in this block; its column is then
        // filled with no_field_value, which keeps all rows the same length.
        std::vector<const double *> values(fields.size());
        for (std::size_t k = 0; k < fields.size(); ++k)
            values[k] = fields[k]->has_data(b) && fields[k]->blocks[b].size >= n
                            ? fields[k]->blocks[b].data
                            : nullptr;
        const V *nodes = master.nodes[b].data;
        for (int i = 0; i < n; ++i) {
            out.row(nodes[i].x, nodes[i].y, nodes[i].z);
            for (const double *v : values) {
                out.blanks(2);
                out.real(v ? readable_value(v[i]) : no_field_value);
            }
            out.text("\n");
            out.check();
        }
        if (normals) {
            // A block without normals writes zeros; the master stays as it was.
            const V *normal = normals->has_data(b) && normals->blocks[b].size >= n
                                  ? normals->blocks[b].data
                                  : nullptr;
            out.text("      Normal\n");
            for (int i = 0; i < n; ++i) {
                const V v = normal ? normal[i] : V();
                out.row(v.x, v.y, v.z);
                out.text("\n");
                out.check();
            }
        }
        out.blanks(4);
        out.text("endBlock ");
        out.integer(b);
        out.text("\n");
        out.check();
    }
    // commit runs only when finish has succeeded, so a failed write does not replace the previous
    // file.
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 441);
}
