/*
 * Writes and reads structured blocks as plain numbers: two sizes, then x, y and z of each node.
 * write_apt checks that there is something to write, writes to a replacement file and commits it
 * last, so an error on the way leaves the old file in place. read_apt takes blocks until no
 * further pair of sizes can be read and appends them after those the master holds. The two must
 * agree on the order of the sizes, nj before ni.
 */
#include "gorsa/io_gorsa.h"
#include "gorsa_text.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/replacement_file.h"
#include "api_convert/whole_file.h"
#include "daxo/messages.h"

#include <cstdint>
#include <string>

using namespace gorsa;

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

constexpr int largest_side = 100000;

// The list of topologies may be shorter than the number of blocks and may hold null entries, so
// both are checked before the call.
bool has_structured_block(const master_t &m) {
    for (int b = 0; b < m.blocks_number(); ++b)
        if (b < int(m.topologies.size()) && m.topologies[size_t(b)] &&
            m.topologies[size_t(b)]->as_struct())
            return true;
    return false;
}

} // namespace

void write_apt(const std::string &path, master_t &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int precision, bool scientific) {
    // Comes before the replacement file is made, so a refusal touches nothing on disk.
    if (!has_structured_block(master))
        qor::raise<qor::FileError>(source, 187);
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, 189);
    number_writer out(file, precision, scientific ? std::ios::scientific : std::ios::fixed);
    for (int b = 0; b < master.blocks_number(); ++b) {
        qor::TopologyBase *t =
            b < int(master.topologies.size()) ? master.topologies[size_t(b)] : nullptr;
        qor::StructMesh *grid = t ? t->as_struct() : nullptr;
        if (!grid)
            continue;
        // nj goes first. A block of ni = 2 and nj = 3 is written as " 3 2"; read_apt then has p =
        // 3 and q = 2 and makes StructMesh(2, 3).
        out.blanks(1);
        out.integer(grid->nj);
        out.blanks(1);
        out.integer(grid->ni);
        out.text("\n");
        const int n = master.nodes_number(b);
        const V *nodes = master.nodes[b].data;
        for (int k = 0; k < n; ++k) {
            out.real(readable_value(nodes[k].x));
            out.blanks(3);
            out.real(readable_value(nodes[k].y));
            out.blanks(3);
            out.real(readable_value(nodes[k].z));
            out.text("\n");
        }
        // Looked at after each block, so a failed write stops the work before the next block.
        if (out.failed())
            qor::raise<qor::FileError>(source, 206);
    }
    // The writer has to finish before the commit, or the new file could take the old one's place
    // without its last text.
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, 206);
}

void read_apt(const std::string &path, master_t &master, qor::ambient_flow<double> &,
              qor::mesh_features<double> &) {
    std::string bytes;
    if (!read_whole_file(path, bytes))
        qor::raise<qor::FileError>(source, 23);
    word_stream in(bytes);
    int b = master.blocks_number();
    auto in_range = [](int v) { return v >= 1 && v <= largest_side; };
    bool illegal_size = false;
    int p = 0, q = 0;
    while (in.read_int(p) && in.read_int(q)) {
        if (!in_range(p) || !in_range(q)) {
            illegal_size = true;
            break;
        }
        if (!in.good())
            break;
        // A block the rest of the file cannot hold is refused before anything
        // is made, as an illegal size.
        const std::int64_t n = std::int64_t(p) * q;
        if (!in.can_hold(3 * n)) {
            illegal_size = true;
            break;
        }
        master.resize(b + 1);
        master.set_nodes_number(b, int(n));
        V *nodes = master.nodes[b].data;
        for (int k = 0; k < int(n); ++k)
            if (!in.read_double(nodes[k].x) || !in.read_double(nodes[k].y) ||
                !in.read_double(nodes[k].z)) {
                // The block was made before its numbers were read, so it is removed again; the
                // blocks before it stay.
                master.resize(b);
                refuse(path,
                       "\n\nILLEGAL DATA !\nblock=" + std::to_string(b) +
                           " node=" + std::to_string(k),
                       46);
            }
        qor::set_topology_at(master.topologies, b, new qor::StructMesh(q, p));
        ++b;
    }
    // An illegal size only shows a message and keeps the blocks read so far. The error below
    // follows only if the master holds no block, and blocks from before the call count too.
    if (illegal_size)
        qor::message(path + "\n\nILLEGAL SIZE !\nblock=" + std::to_string(b), false);
    if (b == 0)
        refuse(path, "\n\nGeometry is absent !", 56);
}
