/*
 * Reads a Scattering_3D file into the master in three stages. The file's bytes are first checked
 * for the header and cleaned to blank-separated words, then parsed into names and blocks of
 * numbers, and only then copied block by block into the master and triangulated. The parser does
 * not throw on bad data but records where it stopped. The reader raises that fault after adding
 * the whole blocks before it, so a caller that catches the error may find new blocks in the
 * master.
 */
#include "pesk/io_pesk.h"

#include "api/generic_error.h"
#include "api_convert/field_file_text.h"
#include "api_convert/scattered_triangulation.h"
#include "api_convert/whole_file.h"
#include "api_convert/word_stream.h"
#include "daxo/messages.h"

#include <string_view>
#include <vector>

namespace {

constexpr const char *source = "IO_scat";

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;
using vector_field = qor::Field<V, V>;

// The number at the start of a word, 0 when it starts with none.
double leading_number(std::string_view w) {
    const char *p = w.data();
    double v = 0;
    if (!scan_double(p, w.data() + w.size(), v))
        return 0;
    return v;
}

// Index of the vector field "$_N", added at the end when there is none. A scalar field of that
// name is passed over, since read_scattering casts the result to a vector field.
int normals_field(master_t &m) {
    for (std::size_t k = 0; k < m.fields.size(); ++k)
        if (m.fields[k]->name() == "$_N" && m.fields[k]->element() == qor::field_element::vector)
            return int(k);
    m.add_vector_field()->set_name("$_N");
    return int(m.fields.size()) - 1;
}

[[noreturn]] void illegal_data(const std::string &path, int block) {
    qor::message(path + "\n\nILLEGAL DATA !\nBlock=" + std::to_string(block), false);
    qor::raise<qor::FileError>(source, 170);
}

} // namespace

bool load_scattering_text(const std::string &path, std::string &text) {
    text.clear();
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    // The tag must stand at the first '#' of the file; text before it is skipped.
    std::size_t at = bytes.find('#');
    if (at == std::string::npos)
        return false;
    const std::size_t tag_end = bytes.find(' ', at);
    if (tag_end == std::string::npos ||
        std::string_view(bytes).substr(at, tag_end - at) != "#Scattering_3D")
        return false;
    at = bytes.find_first_not_of(' ', tag_end);
    if (at == std::string::npos)
        return false;
    const std::size_t version_end = bytes.find_first_of(" \n\r", at);
    if (version_end == std::string::npos ||
        std::string_view(bytes).substr(at, version_end - at) != "V1.0")
        return false;
    // The rest of the header line is ignored, and only '\n' ends it.
    const std::size_t line_end = bytes.find('\n', version_end);
    if (line_end == std::string::npos)
        return false;

    // Written in place: at most one character a byte of the body.
    text.resize(bytes.size() - line_end - 1);
    char *out = text.data();
    for (std::size_t k = line_end + 1; k < bytes.size(); ++k) {
        const char c = bytes[k];
        if (c == '\0')
            break;
        // Looking one byte ahead leaves the line end or NUL for the next pass, so a NUL inside a
        // comment still ends the body.
        if (c == '#') {
            while (k + 1 < bytes.size() && bytes[k + 1] != '\n' && bytes[k + 1] != '\r' &&
                   bytes[k + 1] != '\0')
                ++k;
            *out++ = ' ';
        } else if (c == '\n' || c == '\r' || c == '\t' || c == ',' || c == '\xff') {
            *out++ = ' ';
        } else {
            *out++ = c;
        }
    }
    text.resize(std::size_t(out - text.data()));
    return true;
}

void parse_scattering(const std::string &text, scattering_parse &out) {
    out = scattering_parse{};
    word_stream in(text);
    std::string_view w;
    in.read_word(w); // "FunctionsNames"
    for (;;) {
        if (!in.read_word(w)) {
            out.stop = scattering_parse::illegal_names;
            return;
        }
        if (w == "NodesBlock")
            break;
        out.names.emplace_back(w);
    }

    // A row is x, y, z and the values: two names make 5 numbers.
    const std::size_t per_node = 3 + out.names.size();
    for (;;) {
        scattering_block block;
        // The block number and the word after it are dropped unchecked.
        in.read_word(w);
        in.read_word(w);
        if (!in.read_word(w)) {
            out.stop = scattering_parse::illegal_block;
            return;
        }
        // A row's first item is read as a word because it may also be endBlock or Normal. A word
        // with no number at its start therefore counts as 0, while a bad number later in the row
        // stops the parse and drops the whole block.
        while (w != "endBlock" && w != "Normal") {
            block.numbers.push_back(leading_number(w));
            for (std::size_t k = 1; k < per_node; ++k) {
                double v = 0;
                if (!in.read_double(v)) {
                    out.stop = scattering_parse::illegal_block;
                    return;
                }
                block.numbers.push_back(v);
            }
            if (!in.read_word(w)) {
                out.stop = scattering_parse::illegal_block;
                return;
            }
        }
        // Exact, as a broken row has returned above: 16 numbers at 4 a node are 4 nodes.
        block.nodes = int(block.numbers.size() / per_node);
        // An empty block ends the reading with stop left at end; blocks behind it are not read.
        if (block.nodes == 0)
            return;
        const bool with_normals = w == "Normal";
        if (with_normals) {
            block.normals.resize(3 * std::size_t(block.nodes));
            for (double &v : block.normals)
                if (!in.read_double(v)) {
                    out.stop = scattering_parse::illegal_block;
                    return;
                }
        }
        out.blocks.push_back(std::move(block));

        // Without normals w is endBlock already; with them that word is still to be read.
        if (with_normals)
            in.read_word(w); // "endBlock"
        in.read_word(w);     // the block number
        in.read_word(w);
        if (w == "Normal")
            in.read_word(w);
        // Running out of text here, or a word other than NodesBlock, counts as a normal end.
        if (in.failed() || w != "NodesBlock")
            return;
    }
}

void read_scattering(const std::string &path, master_t &master, qor::ambient_flow<double> &,
                     qor::mesh_features<double> &) {
    std::string text;
    if (!load_scattering_text(path, text))
        qor::raise<qor::FileError>(source, 40);
    scattering_parse parsed;
    parse_scattering(text, parsed);
    text = std::string();
    // Raised before any field is looked up or made, so the master stays as it was.
    if (parsed.stop == scattering_parse::illegal_names)
        illegal_data(path, 0);
    std::vector<int> fields;
    for (const std::string &name : parsed.names)
        fields.push_back(field_for_file_name(master, name));

    const std::size_t per_node = 3 + parsed.names.size();
    // Counts the removed blocks of one or two nodes too, so a file with nothing else is no error.
    int counted = 0;
    for (scattering_block &block : parsed.blocks) {
        const int m = master.blocks_number();
        const int n = block.nodes;
        const bool with_normals = !block.normals.empty();
        const std::vector<double> &numbers = block.numbers;
        const std::vector<double> &normals = block.normals;

        master.resize(m + 1);
        master.set_nodes_number(m, n);
        const int normal_field = with_normals ? normals_field(master) : -1;
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (!master.fields[size_t(fields[f])]->has_data(m))
                master.allocate_field_block(fields[f], m);
        if (with_normals && !master.fields[size_t(normal_field)]->has_data(m))
            master.allocate_field_block(normal_field, m);
        V *nodes = master.nodes[m].data;
        for (int i = 0; i < n; ++i) {
            const double *row = numbers.data() + std::size_t(i) * per_node;
            nodes[i] = V(row[0], row[1], row[2]);
            for (std::size_t f = 0; f < fields.size(); ++f)
                static_cast<scalar_field *>(master.fields[size_t(fields[f])])->blocks[m].data[i] =
                    row[3 + f];
            if (with_normals)
                static_cast<vector_field *>(master.fields[size_t(normal_field)])
                    ->blocks[m]
                    .data[i] = V(normals[3 * size_t(i)], normals[3 * size_t(i) + 1],
                                 normals[3 * size_t(i) + 2]);
        }
        // The block's numbers are in the master now.
        block = scattering_block{};
        ++counted;
        if (n < 3) {
            master.resize(m);
        } else {
            std::vector<qor::xyzVec<int>> triangles;
            // The failed block is taken out before the raise; blocks added earlier stay.
            if (!triangulate_scattered_block(master, m, triangles)) {
                master.resize(m);
                qor::message("It is Scattering!", false);
                qor::raise<qor::FileError>(source, 155);
            }
            auto *mesh = new qor::UnstructMeshElement<3>(int(triangles.size()), -1);
            for (std::size_t t = 0; t < triangles.size(); ++t)
                mesh->elements[t] = {triangles[t].x, triangles[t].y, triangles[t].z};
            qor::set_topology_at(master.topologies, m, mesh);
        }
    }
    // Raised last, so that the whole blocks before the fault are kept. The number shown is the
    // master's block count, which includes blocks from before this read and leaves out removed
    // ones.
    if (parsed.stop == scattering_parse::illegal_block)
        illegal_data(path, master.blocks_number());
    if (counted == 0) {
        qor::message(path + "\n\nGeometry is absent !", false);
        qor::raise<qor::FileError>(source, 164);
    }
}
