/*
 * Turns each object of a Medusa text into one triangle block appended to the master. A keyword
 * walk finds OBJECT and then its first TILE, and a word stream reads the tiles from there until
 * another word than TILE follows. A block is made only after its object is read whole, so a fault
 * leaves the earlier blocks and no half-filled one.
 */
#include "emvo/io_emvo.h"

#include "api/generic_error.h"
#include "api_convert/key_word.h"
#include "api_convert/surface_blocks.h"
#include "api_convert/word_stream.h"
#include "daxo/messages.h"

#include <string_view>
#include <vector>

namespace {

constexpr const char *source = "IO_emvo";

// The blanks on both sides make a keyword match whole words only. The reader picks entries by
// index, 2 for OBJECT and 3 for TILE, so the order matters.
const std::string keywords[] = {" 6 ",      " MODEL ",  " OBJECT ", " TILE ",
                                " ENDPOL ", " ENDOBJ ", " ENDMOD "};

[[noreturn]] void illegal_data(const std::string &path, int block, long long tile) {
    qor::message(illegal_data_text(path, block, tile), false);
    qor::raise<qor::FileError>(source, 84);
}

} // namespace

void read_medusa(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                 qor::ambient_flow<double> &, qor::mesh_features<double> &) {
    key_word scanner;
    std::string text;
    if (!load_scan_text(path, "MODEL", text))
        qor::raise<qor::FileError>(source, 38);
    scan_walk current(text);
    std::string_view last;
    int made = 0;
    std::vector<zPoint> points;
    while (last != "ENDMOD") {
        const int b = master.blocks_number();
        if (!current.to_keyword(scanner, keywords, 2))
            break;
        long long tiles = 0;
        points.clear();
        if (!current.to_keyword(scanner, keywords, 3))
            break;
        // The tiles are read on; the next object is sought from the first tile.
        word_stream in(current.rest());
        last = "TILE";
        while (last == "TILE") {
            int ignored;
            if (!in.read_int(ignored))
                illegal_data(path, b, tiles);
            std::string_view w;
            for (int corner = 0; corner < 3; ++corner) {
                // A corner is a word, three numbers and a word, as in "P 0 1 0 N"; the words
                // themselves are not checked.
                zPoint p;
                if (!in.read_word(w) || !in.read_double(p.x) || !in.read_double(p.y) ||
                    !in.read_double(p.z) || !in.read_word(w))
                    illegal_data(path, b, tiles);
                points.push_back(p);
            }
            ++tiles;
            // Skips the two closing words, as in "ENDPOL 0", and takes the next one to decide
            // whether another tile follows. A text that ends here is illegal data.
            if (!in.read_word(w) || !in.read_word(w) || !in.read_word(last))
                illegal_data(path, b, tiles);
        }
        if (!fits_block(points.size(), std::uint64_t(tiles)))
            qor::raise<qor::FileError>(source, 90);
        master.resize(b + 1);
        fill_facet_block(master, b, points);
        ++made;
    }
    if (made == 0) {
        qor::message(path + "\n\nGeometry is absent !", false);
        qor::raise<qor::FileError>(source, 106);
    }
}
