// Writes the palettes the image program offers in its program folder, from its
// own built-in colours: "rainbow.lut" (the 128 paint colours), the same colours
// from red to violet ("rainbow_reversed.lut") and "grey.lut" (black to white in
// 128 steps). Each file reads back through the program's reader byte for byte.
// Usage: make_palettes FOLDER
#include "pictra/image_palette.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct colour {
    int red, green, blue;
};

// A byte as a share of 255 in six decimals that the readers, which take
// share * 255 toward zero, turn back into the same byte.
std::string share_of(int byte) {
    char text[32];
    for (int step = 0;; ++step) {
        const double share = std::min(1.0, (byte * 1000000 / 255 + step) / 1e6);
        if (int(share * 255.0) >= byte) {
            std::snprintf(text, sizeof text, "%.6f", share);
            return text;
        }
    }
}

bool write_lut(const std::filesystem::path &path, const std::string &title,
               const std::vector<colour> &colours) {
    const std::filesystem::path part = path.string() + ".part";
    {
        std::ofstream out(part);
        out << title << "\n" << colours.size() << "\n";
        for (const colour &c : colours)
            out << share_of(c.red) << " " << share_of(c.green) << " " << share_of(c.blue) << "\n";
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec); // a whole file or the old one
    return !ec;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_palettes FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const image_palette builtin;
    std::vector<colour> rainbow, reversed, grey;
    for (int i = builtin.paint_lo; i <= builtin.paint_hi; ++i) {
        const ui::rgb_quad &q = builtin.colors[std::size_t(i)];
        rainbow.push_back({q.red, q.green, q.blue});
    }
    reversed.assign(rainbow.rbegin(), rainbow.rend());
    const int n = int(rainbow.size());
    for (int i = 0; i < n; ++i) {
        const int level = (255 * i + (n - 1) / 2) / (n - 1);
        grey.push_back({level, level, level});
    }
    const struct {
        const char *file, *title;
        const std::vector<colour> &colours;
    } palettes[] = {{"rainbow.lut", "rainbow", rainbow},
                    {"rainbow_reversed.lut", "rainbow_reversed", reversed},
                    {"grey.lut", "grey", grey}};
    for (const auto &p : palettes)
        if (!write_lut(folder / p.file, p.title, p.colours)) {
            std::fprintf(stderr, "make_palettes: cannot write %s\n", (folder / p.file).c_str());
            return 1;
        }
    return 0;
}
