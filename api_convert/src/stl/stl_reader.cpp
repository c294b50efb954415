/*
 * Reads the solids of a text STL file into a field master, one block for each solid that has
 * points. The file is loaded whole, a binary one is refused, and the words are searched for
 * "solid". Each solid then collects its facets in points and triangles before the block is made.
 * Facets share no nodes, as each one adds its own corners.
 */
#include "api_convert/stl_reader.h"

#include "api/generic_error.h"
#include "api_convert/surface_blocks.h"
#include "api_convert/whole_file.h"
#include "api_convert/word_stream.h"
#include "daxo/messages.h"

#include <cstdint>

namespace {

constexpr const char *source = "zSTLReader";

} // namespace

bool is_binary_stl(const std::string &bytes) {
    if (bytes.size() < 84)
        return false;
    // A binary file has an 80-byte header, a little-endian count of triangles and 50 bytes for
    // each, so two triangles make 184 bytes. The cast to an unsigned byte keeps high bytes from
    // being sign-extended.
    std::uint64_t n = 0;
    for (int k = 3; k >= 0; --k)
        n = n << 8 | std::uint8_t(bytes[std::size_t(80 + k)]);
    return bytes.size() == 84 + 50 * n;
}

void zSTLReader::read(const std::string &path, master_t &master) {
    std::string bytes;
    if (!read_whole_file(path, bytes))
        qor::raise<qor::FileError>(source, 301);
    if (is_binary_stl(bytes)) {
        qor::message(path + "\n\nbinary STL is not supported", false);
        qor::raise<qor::IOError>(source, 303, "binary STL is not supported");
    }
    word_stream in(bytes);
    std::string_view w;
    while (in.read_word(w))
        if (w == "solid")
            read_solid(in, master);
}

void zSTLReader::read_solid(word_stream &in, master_t &master) {
    // The name is the rest of the line, which may be empty.
    in.skip_line();
    points.clear();
    triangles.clear();
    std::string_view w;
    while (in.read_word(w)) {
        if (w == "endsolid") {
            in.skip_line();
            break;
        }
        if (w != "facet")
            continue;
        try {
            read_facet(in);
        } catch (const qor::IOError &) {
            // Without this the failed stream would end the loop and lose the rest of the solid.
            // The remaining words of the broken facet are then passed over up to the next "facet".
            in.clear();
        }
    }
    if (!points.empty())
        make_block(master);
}

void zSTLReader::read_facet(word_stream &in) {
    std::string_view w;
    double x, y, z;
    in.read_word(w); // "normal"
    in.read_double(x);
    in.read_double(y);
    in.read_double(z);
    // One test is enough for all the reads above, since a failed read fails those after it.
    if (!in.good())
        qor::raise<qor::IOError>(source, 256);
    in.read_word(w); // "outer"
    in.read_word(w); // "loop"
    in.read_word(w);
    facet_.clear();
    while (w != "endloop") {
        in.read_double(x);
        in.read_double(y);
        in.read_double(z);
        if (!in.good())
            qor::raise<qor::IOError>(source, 271);
        facet_.push_back({x, y, z});
        in.read_word(w);
    }
    // The ring holds indices into points: with six points there already, a facet of three corners
    // becomes 6, 7, 8. The points go in before the cut, which looks them up by these indices.
    // Smaller facets are left out, as triangulate raises an error for them.
    if (facet_.size() >= 3) {
        const std::uint64_t m = points.size();
        ring_.clear();
        ring_.append_range(m, m + facet_.size());
        points.insert(points.end(), facet_.begin(), facet_.end());
        triangulator.triangulate(ring_, points, triangles);
    }
    in.read_word(w); // "endfacet"
}

void zSTLReader::make_block(master_t &master) {
    append_triangle_block(master, points, triangles, source, 326, 328);
}
