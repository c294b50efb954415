/*
 * Reads ASCII solids by walking one loaded text: a keyword search finds each solid and loop, and a
 * word stream takes the numbers after it. The points gathered for a solid become one block,
 * appended after those the master holds. Blocks finished before a fault stay in the master when
 * qor::FileError is raised.
 */
#include "zindel/io_zindel.h"

#include "api/generic_error.h"
#include "api_convert/key_word.h"
#include "api_convert/surface_blocks.h"
#include "api_convert/word_stream.h"
#include "daxo/messages.h"

#include <string_view>
#include <vector>

namespace {

constexpr const char *source = "IO_zindel";

// Only entries 1 and 2 are searched for here. The blank in front keeps " solid " from matching
// inside "endsolid".
const std::string keywords[] = {" 7 ",      " solid ",   " loop ",     " normal ",
                                " vertex ", " endloop ", " endfacet ", " endsolid "};

[[noreturn]] void illegal_data(const std::string &path, int block, long long facet) {
    qor::message(illegal_data_text(path, block, facet), false);
    qor::raise<qor::FileError>(source, 81);
}

} // namespace

void read_slp(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &, qor::mesh_features<double> &) {
    key_word scanner;
    std::string text;
    if (!load_scan_text(path, "solid", text))
        qor::raise<qor::FileError>(source, 39);
    scan_walk current(text);
    int b = master.blocks_number();
    int made = 0;
    std::vector<zPoint> points;
    bool solid = current.to_keyword(scanner, keywords, 1);
    while (solid) {
        points.clear();
        long long facets = 0;
        std::string_view last = "facet";
        while (last == "facet" && current.to_keyword(scanner, keywords, 2)) {
            word_stream in(current.rest());
            std::string_view w;
            for (int corner = 0; corner < 3; ++corner) {
                zPoint p;
                if (!in.read_word(w) || !in.read_double(p.x) || !in.read_double(p.y) ||
                    !in.read_double(p.z))
                    illegal_data(path, b, facets);
                points.push_back(p);
            }
            ++facets;
            // Skips "endloop" and "endfacet" unchecked; the third word alone decides whether
            // another facet follows.
            if (!in.read_word(w) || !in.read_word(w) || !in.read_word(last))
                illegal_data(path, b, facets);
        }
        // Empty only when no " loop " is left ahead, so no later solid could have facets either.
        if (points.empty())
            break;
        if (!fits_block(points.size(), std::uint64_t(facets)))
            qor::raise<qor::FileError>(source, 88);
        master.resize(b + 1);
        fill_facet_block(master, b, points);
        ++made;
        b = master.blocks_number();
        solid = current.to_keyword(scanner, keywords, 1);
    }
    if (made == 0) {
        qor::message(path + "\n\nGeometry is absent !", false);
        qor::raise<qor::FileError>(source, 105);
    }
}
