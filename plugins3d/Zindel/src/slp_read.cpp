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

const std::string keywords[] = {" 7 ",       " solid ",    " loop ",    " normal ",
                                " vertex ",  " endloop ",  " endfacet ", " endsolid "};

[[noreturn]] void illegal_data(const std::string &path, int block, long long facet) {
    qor::message(path + "\n\nILLEGAL DATA !\nBlock=" + std::to_string(block) +
                     " Face=" + std::to_string(facet),
                 false);
    qor::raise<qor::FileError>(source, 81);
}

} // namespace

void read_slp(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &, qor::mesh_features<double> &) {
    key_word scanner;
    std::string text;
    if (!load_scan_text(path, "solid", text))
        qor::raise<qor::FileError>(source, 39);
    // The current text is the loaded text from here on.
    std::size_t at = 0;
    const auto rest = [&] { return std::string_view(text).substr(at); };
    int b = master.blocks_number();
    int made = 0;
    std::vector<zPoint> points;
    std::size_t found;
    bool solid = scanner.find_keyword(rest(), keywords, 1, found);
    while (solid) {
        at += found;
        points.clear();
        long long facets = 0;
        std::string_view last = "facet";
        while (last == "facet") {
            if (!scanner.find_keyword(rest(), keywords, 2, found))
                break;
            at += found;
            word_stream in(rest());
            std::string_view w;
            for (int corner = 0; corner < 3; ++corner) {
                zPoint p;
                if (!in.read_word(w) || !in.read_double(p.x) || !in.read_double(p.y) ||
                    !in.read_double(p.z))
                    illegal_data(path, b, facets);
                points.push_back(p);
            }
            ++facets;
            if (!in.read_word(w) || !in.read_word(w) || !in.read_word(last))
                illegal_data(path, b, facets);
        }
        if (points.empty())
            break;
        if (!fits_block(points.size(), std::uint64_t(facets)))
            qor::raise<qor::FileError>(source, 88);
        master.resize(b + 1);
        fill_facet_block(master, b, points);
        ++made;
        b = master.blocks_number();
        solid = scanner.find_keyword(rest(), keywords, 1, found);
    }
    if (made == 0) {
        qor::message(path + "\n\nGeometry is absent !", false);
        qor::raise<qor::FileError>(source, 105);
    }
}
