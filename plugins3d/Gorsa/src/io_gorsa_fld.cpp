/*
 * Writes and reads a text format for structured blocks: a title with date, counts and field names,
 * then a heading and node lines for each block, then three flow numbers. Both directions put nj
 * before ni and run each row from the highest i to the lowest. write_fld gets that order from its
 * loop, while read_fld stores a row as it comes and has mirror_rows turn it afterwards. When a
 * block fails, the reader cuts the master back to the blocks already finished.
 */
#include "gorsa/io_gorsa.h"
#include "gorsa_text.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "api_convert/whole_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace gorsa;

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;

// At these limits one block asks for 100000 * 100000 * (3 + 1000), about 1e13 words, which fits
// the 64-bit product in read_fld but not a 32-bit int.
constexpr int largest_side = 100000;
constexpr int most_blocks = 1000;
constexpr int most_functions = 1000;

// Null covers an index past the topology list, an empty entry and a mesh of another kind, so
// write_fld skips all three with one test.
qor::StructMesh *grid_of(const master_t &m, int b) {
    qor::TopologyBase *t = b < int(m.topologies.size()) ? m.topologies[size_t(b)] : nullptr;
    return t ? t->as_struct() : nullptr;
}

class fld_out : public number_writer {
  public:
    using number_writer::number_writer;
    // Turns the writer's failure state into FileError 280. write_fld calls it after the title,
    // each block heading and each node line, so a long output stops soon after a failed write.
    void check() {
        if (failed())
            qor::raise<qor::FileError>(source, 280);
    }
};

// Row j of block b, mirrored in i, for every user scalar field with data on it.
void mirror_rows(master_t &m, int b, int ni, int nj) {
    std::vector<double *> values;
    // The arrays come from the master's fields, not from the file's column list, so an array is
    // swapped once even if two columns lead to the same field; a second swap would undo the first.
    for (qor::FieldBase<V> *f : m.fields)
        if (f->element() == qor::field_element::scalar && !qor::is_internal_name(f->name()) &&
            f->has_data(b))
            values.push_back(static_cast<scalar_field *>(f)->blocks[b].data);
    V *nodes = m.nodes[b].data;
    for (int j = 0; j < nj; ++j) {
        const std::size_t row = std::size_t(j) * std::size_t(ni);
        // With ni = 5 the swaps are 0 with 4 and 1 with 3, and the middle node stays; with ni = 1
        // nothing moves.
        for (int i = 0; i < ni / 2; ++i) {
            const std::size_t a = row + std::size_t(i), z = row + std::size_t(ni - 1 - i);
            std::swap(nodes[a], nodes[z]);
            for (double *v : values)
                std::swap(v[a], v[z]);
        }
    }
}

} // namespace

void write_fld(const std::string &path, master_t &master, qor::ambient_flow<double> &flow,
               qor::mesh_features<double> &, int precision, bool scientific) {
    std::vector<int> blocks;
    for (int b = 0; b < master.blocks_number(); ++b)
        if (grid_of(master, b))
            blocks.push_back(b);
    // Refused before the output is opened, so a file already at the path keeps its content.
    if (blocks.empty())
        qor::raise<qor::FileError>(source, 216);
    std::vector<const scalar_field *> fields;
    // Columns are chosen once for the whole file, whether or not a given block has data, because
    // the title names them for every block.
    for (const qor::FieldBase<V> *f : master.fields)
        if (f->element() == qor::field_element::scalar && !qor::is_internal_name(f->name()))
            fields.push_back(static_cast<const scalar_field *>(f));

    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 218);
    fld_out out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);
    out.blanks(1);
    out.text(date_string());
    out.text("\n");
    out.blanks(1);
    out.integer(int(blocks.size()));
    out.blanks(1);
    out.integer(int(fields.size()));
    for (const scalar_field *f : fields) {
        out.blanks(2);
        // The reader splits the title at blanks, so "wind on" has to go out as the single word
        // wind_on or the later words would shift.
        out.text(one_word(f->name()));
    }
    out.text("\n");
    out.check();

    std::vector<const double *> values(fields.size());
    for (int b : blocks) {
        const qor::StructMesh *grid = grid_of(master, b);
        const int ni = grid->ni, nj = grid->nj;
        out.blanks(1);
        out.integer(nj);
        out.blanks(1);
        out.integer(ni);
        out.text("    JOIN  JOIN  JOIN  JOIN\n");
        out.check();
        // A block whose nodes fall short of its grid writes what it has.
        const std::int64_t n = master.nodes_number(b);
        // A null pointer marks a field with no data here or with fewer values than the block has
        // nodes. Its column is filled with no_value, so every node line keeps the same number of
        // words.
        for (std::size_t k = 0; k < fields.size(); ++k)
            values[k] = fields[k]->has_data(b) && fields[k]->blocks[b].size >= n
                            ? fields[k]->blocks[b].data
                            : nullptr;
        const V *nodes = master.nodes[b].data;
        for (int j = 0; j < nj; ++j)
            for (int i = ni - 1; i >= 0; --i) {
                // For ni = 4, j = 1 and i = 3 this is node 7, the first one written for that row.
                const std::int64_t at = std::int64_t(j) * ni + i;
                if (at >= n)
                    continue;
                out.real(readable_value(nodes[at].x));
                out.blanks(3);
                out.real(readable_value(nodes[at].y));
                out.blanks(3);
                out.real(readable_value(nodes[at].z));
                for (const double *v : values) {
                    out.blanks(1);
                    out.real(v ? readable_value(v[at]) : no_value);
                }
                out.text("\n");
                out.check();
            }
    }
    out.blanks(1);
    out.real(flow.Mach);
    out.blanks(1);
    out.real(flow.Alpha);
    out.blanks(1);
    out.real(flow.Beta);
    // commit is reached only after finish has succeeded, so an output that failed late is not
    // committed.
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 280);
}

void read_fld(const std::string &path, master_t &master, qor::ambient_flow<double> &flow,
              qor::mesh_features<double> &) {
    std::string bytes;
    if (!read_whole_file(path, bytes))
        qor::raise<qor::FileError>(source, 66);
    word_stream in(bytes);
    std::string_view word;
    int n = 0, functions = 0;
    in.read_word(word);
    in.read_int(n);
    in.read_int(functions);
    // One good() covers the three reads above. A title with no functions is legal, one with no
    // blocks is not.
    if (!in.good() || n < 1 || n > most_blocks || functions < 0 || functions > most_functions)
        refuse(path, "\n\nILLEGAL TITLE !", 75);

    std::vector<int> listed;
    for (int f = 0; f < functions; ++f) {
        if (!in.read_word(word))
            refuse(path, "\n\nILLEGAL FUNCTION NAME !", 85);
        // Fields are looked up or made while the names are still being read, so those made before
        // a missing name stay in the master.
        listed.push_back(field_for_file_name(master, std::string(word)));
    }

    const int b0 = master.blocks_number();
    // New blocks go behind those already in the master, and the block numbers in the messages
    // count the old ones too.
    master.resize(b0 + n);
    std::vector<double *> values(listed.size());
    for (int b = b0; b < b0 + n; ++b) {
        int p = 0, q = 0;
        in.read_int(p);
        in.read_int(q);
        // The four words after the sizes are skipped whatever they say, but they must be there for
        // good() to hold.
        for (int w = 0; w < 4; ++w)
            in.read_word(word);
        const auto in_range = [](int v) { return v >= 1 && v <= largest_side; };
        // Sizes the rest of the file cannot hold are refused before anything is made.
        const std::int64_t nodes_number = std::int64_t(p) * q;
        // The range tests come first, so the word count is multiplied out only for sides within
        // the limit. A 100000 x 100000 heading without functions needs 3e10 words and is refused
        // in a short file.
        if (!in.good() || !in_range(p) || !in_range(q) ||
            !in.can_hold(nodes_number * (3 + std::int64_t(listed.size())))) {
            // Drops this block and the still empty ones behind it; the blocks before b are
            // complete and stay.
            master.resize(b);
            refuse(path, "\n\nILLEGAL SIZE !\nblock=" + std::to_string(b), 105);
        }
        master.set_nodes_number(b, int(nodes_number));
        for (std::size_t f = 0; f < listed.size(); ++f) {
            if (!master.fields[size_t(listed[f])]->has_data(b))
                master.allocate_field_block(listed[f], b);
            values[f] =
                static_cast<scalar_field *>(master.fields[size_t(listed[f])])->blocks[b].data;
        }
        V *nodes = master.nodes[b].data;
        for (int k = 0; k < int(nodes_number); ++k) {
            if (!in.read_double(nodes[k].x) || !in.read_double(nodes[k].y) ||
                !in.read_double(nodes[k].z)) {
                master.resize(b);
                refuse(path,
                       "\n\nILLEGAL DATA !\nblock=" + std::to_string(b) +
                           " node=" + std::to_string(k),
                       121);
            }
            for (double *v : values) {
                // A value is taken as a word, so text such as "abc" does not stop the read as it
                // would in a coordinate; only the end of the input does.
                if (!in.read_word(word)) {
                    master.resize(b);
                    refuse(path,
                           "\n\nILLEGAL FUNCTION !\nblock=" + std::to_string(b) +
                               " node=" + std::to_string(k),
                           133);
                }
                v[k] = value_of(word);
            }
        }
        // p was read as nj and q as ni, hence the swapped order. The grid is set only once all
        // nodes are in, and mirror_rows needs the complete rows.
        qor::set_topology_at(master.topologies, b, new qor::StructMesh(q, p));
        mirror_rows(master, b, q, p);
    }
    // Read into locals, so flow changes only when all three numbers are there. The blocks stay in
    // the master even if this last line is refused.
    double mach = 0, alpha = 0, beta = 0;
    if (!in.read_double(mach) || !in.read_double(alpha) || !in.read_double(beta))
        refuse(path, "\n\n    ILLEGAL FINAL STRING !", 146);
    flow.Mach = mach;
    flow.Alpha = alpha;
    flow.Beta = beta;
}
