/*
 * Writes a mask row by row as a binary picture, stopping at the first short write.
 */
#include "frame2d/dump_mask_pgm.h"

#include <cstdio>
#include <vector>

bool dump_mask_pgm(const std::string& path, const qor::arrayStore<bool, 2>& mask) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const int nx = mask.size[0], ny = mask.size[1];
    bool ok = std::fprintf(f, "P5\n%d %d\n1\n", nx, ny) > 0;
    std::vector<unsigned char> line(std::size_t(nx > 0 ? nx : 0));
    for (int y = 0; ok && y < ny; ++y) {
        const bool* m = mask.row(y);
        for (int x = 0; x < nx; ++x)
            line[x] = m[x] ? 1 : 0;
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // fclose flushes what is still buffered, so a full disk may show only here; called first, it
    // runs even when ok is false.
    return std::fclose(f) == 0 && ok;
}
