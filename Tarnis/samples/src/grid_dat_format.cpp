// The samples' grid text: "grid_dat 1", the block count, each block as
// "block ni nj" and its nodes "x y z" (i fastest), then the double fields, each
// as "field <name>" and one value per node of every block.
#include "samples/paint_scene.h"

#include "api/field.h"
#include "api/field_data.h"
#include "api/field_master.h"
#include "api/generic_error.h"
#include "daxo/format_managers.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>

namespace samples {

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// Does not return, so code after a failed check can rely on the values just read.
[[noreturn]] void bad_file() {
    qor::raise<qor::FileError>(__FILE__, __LINE__, "Wrong grid file");
}

// Appends the file's blocks after those master already holds, then its fields. Tokens are split at
// white space, so the line layout is free. Nothing already added is taken back when a later token
// is wrong.
void read_dat(const std::string &path, master_t &master, qor::ambient_flow<double> &,
              qor::mesh_features<double> &) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    std::ifstream in(path);
    if (error || !in)
        qor::raise<qor::FileError>(__FILE__, __LINE__, "Cannot open grid file");
    // Every node takes at least six characters ("0 0 0\n"), every value two.
    const std::int64_t most_nodes = std::int64_t(bytes / 6);
    std::string word;
    int version = 0, blocks = 0;
    if (!(in >> word >> version) || word != "grid_dat" || version != 1)
        bad_file();
    // A block has at least one node, so the node limit bounds the block count too: a 60-byte file
    // can claim at most 10 blocks.
    if (!(in >> word >> blocks) || word != "blocks" || blocks < 0 || blocks > most_nodes)
        bad_file();
    const int first = master.blocks_number();
    std::int64_t total = 0;
    for (int b = 0; b < blocks; ++b) {
        int ni = 0, nj = 0;
        // The product is taken in 64 bits and held against what earlier blocks left over, before
        // master is asked for the nodes. With a limit of 100 and 60 nodes used, a 5 by 9 block
        // (45) is refused.
        if (!(in >> word >> ni >> nj) || word != "block" || ni < 1 || nj < 1 ||
            std::int64_t(ni) * nj > most_nodes - total)
            bad_file();
        total += std::int64_t(ni) * nj;
        const int k = first + b;
        master.set_nodes_number(k, ni * nj);
        master.set_topology(k, new qor::StructMesh(ni, nj));
        for (int n = 0; n < ni * nj; ++n) {
            double x, y, z;
            if (!(in >> x >> y >> z))
                bad_file();
            master.nodes[k].data[n] = qor::xyzVec<double>(x, y, z);
        }
    }
    // Running out of words here is the normal end, so a file without fields is valid.
    while (in >> word) {
        std::string name;
        if (word != "field" || !(in >> name))
            bad_file();
        qor::Field<double, qor::xyzVec<double>> *f = master.add_double_field();
        f->set_name(name);
        // Only the blocks this file added get values; the field is given no data here for blocks
        // master held before.
        for (int b = 0; b < blocks; ++b) {
            const int k = first + b, n = master.nodes_number(k);
            f->set_block(k, n);
            for (int i = 0; i < n; ++i)
                if (!(in >> f->blocks[k].data[i]))
                    bad_file();
        }
    }
}

void write_dat(const std::string &path, master_t &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int precision, bool scientific) {
    std::ofstream out(path);
    if (!out)
        qor::raise<qor::FileError>(__FILE__, __LINE__, "Cannot write grid file");
    // A precision of zero or less selects 10 digits.
    out << std::setprecision(precision > 0 ? precision : 10);
    if (scientific)
        out << std::scientific;
    out << "grid_dat 1\nblocks " << master.blocks_number() << '\n';
    for (int b = 0; b < master.blocks_number(); ++b) {
        const auto [ni, nj] = master.topology(b)->size();
        out << "block " << ni << ' ' << nj << '\n';
        for (int n = 0; n < master.nodes_number(b); ++n) {
            const auto &p = master.nodes[b].data[n];
            out << p.x << ' ' << p.y << ' ' << p.z << '\n';
        }
    }
    for (qor::FieldBase<qor::xyzVec<double>> *base : master.fields) {
        // Fields of another value type fail the cast and are left out, as are those with internal
        // names.
        auto *f = dynamic_cast<qor::Field<double, qor::xyzVec<double>> *>(base);
        if (!f || qor::is_internal_name(f->name()))
            continue;
        out << "field " << f->name() << '\n';
        // A block without data still gets a 0 per node, because read_dat counts values by node and
        // would otherwise take the next block's values for this one.
        for (int b = 0; b < master.blocks_number(); ++b)
            for (int n = 0; n < master.nodes_number(b); ++n)
                out << (f->has_data(b) ? f->blocks[b].data[n] : 0.0) << '\n';
    }
    if (!out)
        qor::raise<qor::FileError>(__FILE__, __LINE__, "Cannot write grid file");
}

} // namespace

plg3dFormatInfo grid_dat_format() {
    plg3dFormatInfo f;
    f.structured = f.values = true;
    f.can_read = f.can_write = true;
    f.extension = "dat";
    f.description = "Sample grid";
    // Both functions are local to this file, so the process's format list reaches them through
    // these pointers.
    f.read = read_dat;
    f.write = write_dat;
    return f;
}

void install_grid_dat_format() {
    qor::install_3dio_formats({grid_dat_format()});
}

} // namespace samples
