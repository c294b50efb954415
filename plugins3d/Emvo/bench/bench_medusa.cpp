// Reading a Medusa file of one object with 1,000,000 tile corners (a wavy
// surface cut into triangles), beside the plain loop of surface_bench.h.
#include "emvo/io_emvo.h"
#include "surface_bench.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

namespace {

const std::string path = surface_bench::scratch("asc");

void write_model(int tiles) {
    std::ofstream out(path, std::ios::binary);
    out << "MODEL bench\nOBJECT surface\n";
    char number[32];
    // Writes the shortest text that reads back as the same double. It fits in 32 characters, so
    // the error code of to_chars is not looked at.
    const auto put = [&](double v) {
        out << ' ' << std::string_view(number, std::to_chars(number, number + 32, v).ptr - number);
    };
    for (int t = 0; t < tiles; ++t) {
        out << "TILE 3\n";
        for (int c = 0; c < 3; ++c) {
            // Tiles stand 1000 to a row, 0.001 apart; corner 1 is one step further in x, corner 2
            // in y. Tile 2001 has corner 0 at (0.001, 0.002) and corner 1 at (0.002, 0.002).
            const double x = 0.001 * (t % 1000) + 0.001 * (c == 1);
            const double y = 0.001 * (t / 1000) + 0.001 * (c == 2);
            out << "  P";
            put(x);
            put(y);
            put(0.05 * std::sin(7 * x) * std::cos(5 * y));
            out << " N\n";
        }
        out << "ENDPOL 0\n";
    }
    out << "ENDOBJ\nENDMOD\n";
}

void read_model(benchmark::State &state) {
    // 333,334 tiles of three corners give 1,000,002 points.
    write_model(333334);
    surface_bench::read_beside_plain(state, path, read_medusa);
}

} // namespace

BENCHMARK(read_model)->Unit(benchmark::kMillisecond);
