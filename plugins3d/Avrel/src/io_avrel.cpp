/*
 * Saves a field master as Tecplot ASCII text and reads such text back through zTecplotReader. A
 * save picks the user's scalar fields once, names them in the header after X, Y and Z, and then
 * writes one zone per block with its columns in that same order. The text goes into a replacement
 * file that is committed only after the last block, so an exception on the way leaves the commit
 * undone. Reading turns whatever the reader throws into one file error.
 */
#include "avrel/io_avrel.h"
#include "api_convert/tecplot_reader.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "ui/cursor.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* source = "IO_avrel";

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;

// Also stands in for a field without data on a node, so every row of the file has the same number
// of columns.
constexpr double no_value = -1e10;

// NaN and infinity would not read back: they are written as "no value".
inline double readable(double v) {
    return std::isfinite(v) ? v : no_value;
}

// A quote or a line end would end the name early on reading.
std::string quoted(const std::string& name) {
    std::string text = name;
    // The name a"b is written as "a_b", so two names that differ only in these characters become
    // equal in the file.
    for (char& c : text)
        if (c == '"' || c == '\r' || c == '\n')
            c = '_';
    return "\"" + text + "\"";
}

class tecplot_out : public number_writer {
public:
    using number_writer::number_writer;

    // After every piece: a write that failed ends the save, the previous
    // file untouched.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source, 127);
    }
};

void write_header(tecplot_out& out, const std::vector<const scalar_field*>& fields) {
    out.text("TITLE = \"");
    out.text(date_string());
    out.text("\"\nVARIABLES =  \"X\", \"Y\", \"Z\"");
    for (const scalar_field* f : fields) {
        out.text(", ");
        out.text(quoted(f->name()));
    }
    out.text("\n");
}

void write_zone(tecplot_out& out, master_t& master, int b,
                const std::vector<const scalar_field*>& fields) {
    qor::TopologyBase* topology = master.topology(b); // StateError when the block has none
    const int n = master.nodes_number(b);
    // The title carries the block's index from zero: the first zone is Zone_0.
    out.text("ZONE  T=\"Zone_");
    out.integer(b);
    out.text("\"");
    qor::StructMesh* grid = topology->as_struct();
    qor::UnstructMeshBase* elements = topology->as_unstruct();
    if (grid) {
        out.text(",I=");
        // The header promises ni * nj points while the rows below run over nodes_number, so the
        // two must agree for the zone to read back.
        out.integer(grid->ni);
        out.text(",J=");
        out.integer(grid->nj);
        out.text(",K=1,F= POINT\n");
    } else if (elements) {
        const auto [count, corners] = elements->size();
        out.text(",N=");
        out.integer(n);
        out.text(",E=");
        out.integer(count);
        // Any corner count other than 3 is announced as a quadrilateral.
        out.text(corners == 3 ? ",ET=TRIANGLE" : ",ET=QUADRILATERAL");
        out.text(",F=FEPOINT\n");
    }
    out.check();

    // Each field's values on this block, null where it has none.
    std::vector<const double*> values(fields.size(), nullptr);
    // A field's block may hold fewer values than there are nodes: with 3 values on 4 nodes, the
    // row of node 3 gets -1e10 instead of a read past the end.
    std::vector<int> sizes(fields.size(), 0);
    for (std::size_t k = 0; k < fields.size(); ++k)
        if (fields[k]->has_data(b)) {
            values[k] = fields[k]->blocks[b].data;
            sizes[k] = fields[k]->blocks[b].size;
        }
    const V* nodes = master.nodes[b].data;
    for (int j = 0; j < n; ++j) {
        out.blanks(1);
        out.real(readable(nodes[j].x));
        out.blanks(3);
        out.real(readable(nodes[j].y));
        out.blanks(3);
        out.real(readable(nodes[j].z));
        for (std::size_t k = 0; k < fields.size(); ++k) {
            out.blanks(1);
            out.real(j < sizes[k] ? readable(values[k][j]) : no_value);
        }
        out.text("\n");
        out.check();
    }

    if (grid || !elements)
        return;
    const auto [count, corners] = elements->size();
    for (int e = 0; e < count; ++e) {
        out.blanks(1);
        for (int c = 0; c < corners; ++c) {
            // Nodes count from 0 in memory and from 1 in the file: the triangle 0, 1, 2 is written
            // as 1 2 3.
            out.integer(elements->index(e, c) + 1);
            out.blanks(2);
        }
        out.text("\n");
        out.check();
    }
}

} // namespace

void write_tecplot(const std::string& path, master_t& master, qor::ambient_flow<double>&,
                   qor::mesh_features<double>&, int precision, bool scientific) {
    // Tested before the replacement file is made, so saving an empty master does not touch the
    // path.
    const int blocks = master.blocks_number();
    if (blocks < 1)
        qor::raise<qor::FileError>(source, 32);
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 34);
    tecplot_out out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);

    // The user's scalar fields; the system's own ("$_") stay in memory.
    std::vector<const scalar_field*> fields;
    // The test for a scalar element comes before the cast, which is valid for scalar fields only.
    for (const qor::FieldBase<V>* f : master.fields)
        if (f->element() == qor::field_element::scalar && !qor::is_internal_name(f->name()))
            fields.push_back(static_cast<const scalar_field*>(f));

    write_header(out, fields);
    for (int b = 0; b < blocks; ++b)
        write_zone(out, master, b, fields);
    out.text("\n");
    // The writer must finish before the commit, and a failed finish skips the commit altogether.
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 127);
}

void read_tecplot(const std::string& path, master_t& master, qor::ambient_flow<double>&,
                  qor::mesh_features<double>&) {
    try {
        // Declared inside the try block, so a failure ends the wait cursor before the handler
        // raises its own error.
        ui::wait_cursor wait;
        zTecplotReader reader;
        reader.read(path, master);
    } catch (...) {
        qor::raise<qor::FileError>(source, 20);
    }
}
