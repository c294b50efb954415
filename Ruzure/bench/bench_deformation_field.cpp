// The deformation result field of a million markers: written through
// write_deformation_field, with the same text written by a plain loop of
// std::to_chars and fwrite as the peer ("ratio" = ours / peer); then read
// back through the extended-flowfield plug-in, reported beside it (for the
// first 10,000 and 100,000 markers too: the million takes minutes).
#include "daxo/field_io.h"
#include "daxo/plugins.h"
#include "peer.h"
#include "ruzure/deformation_field.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times writing one synthetic field through the library against a hand-written loop, then times
// reading the library's file back. Both writers take their numbers from the same scene and the
// same date string, so their files can be compared byte for byte before the timing starts. The
// reading benchmark writes its own input first, cut to the requested number of markers, and so
// does not depend on the writing one having run.
constexpr int markers = 1000000;
// The process id keeps simultaneous runs from writing to each other's files.
const std::string ours_path = "/tmp/varnok_bench_deformation_" + std::to_string(getpid()) + ".xyz";
const std::string peer_path = ours_path + ".peer.xyz";
const std::string date = "07/04/25";

struct field {
    std::vector<double> x, y, z, dx, dy, dz, dr;
};

// Markers on a bent plate of 800 x 300 units, a smooth displacement.
const field &scene() {
    // Built once, on the first call. Both benchmarks write a file before their timed part, so this
    // cost stays out of the measurements.
    static const field f = [] {
        field s;
        for (int i = 0; i < markers; ++i) {
            // A grid of 1000 x 1000 with both parameters running from 0 to 1: marker 999 has u =
            // 1, v = 0, and marker 1000 starts the next row with u = 0, v = 1/999.
            const double u = (i % 1000) / 999.0, v = (i / 1000) / 999.0;
            s.x.push_back(800 * u);
            s.y.push_back(300 * v);
            s.z.push_back(20 * u * u - 5 * v);
            s.dx.push_back(0.01 * std::sin(7 * u));
            s.dy.push_back(0.5 + 1e-3 * v);
            s.dz.push_back(3 * u * u);
            s.dr.push_back(std::sqrt(s.dx.back() * s.dx.back() + s.dy.back() * s.dy.back() +
                                     s.dz.back() * s.dz.back()));
        }
        return s;
    }();
    return f;
}

// A smaller n takes the leading markers: 10000 gives the first ten rows of the grid.
void write_ours(int n = markers) {
    const field &f = scene();
    ruzure::write_deformation_field(f.x, f.y, f.z, f.dx, f.dy, f.dz, f.dr, n, ours_path, date);
}

// The same text, the obvious way.
void write_peer() {
    // If the file cannot be opened nothing is written, and the comparison in write_field then
    // reports the mismatch.
    const field &f = scene();
    FILE *out = std::fopen(peer_path.c_str(), "w");
    if (!out)
        return;
    char buffer[64];
    const auto number = [&](double v) {
        // Six significant digits in the shortest of fixed or scientific form, as printf's %g does.
        // to_chars adds no terminating zero, so the length comes from r.ptr.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
        std::fwrite(buffer, 1, std::size_t(r.ptr - buffer), out);
    };
    const auto text = [&](const char *s) { std::fputs(s, out); };
    text("<?xml version=\"1.0\"?>\n<!--");
    text(date.c_str());
    text("-->\n<ObjectXYZ>\n    <FunctionsNamesList>\n        DX  DY  DZ  DR  \n"
         "    </FunctionsNamesList>\n    <BlockXYZ>\n        <NodesNumber>");
    text(std::to_string(markers).c_str());
    text("</NodesNumber>\n        <Nodes>\n");
    for (int i = 0; i < markers; ++i) {
        text("            ");
        number(f.x[std::size_t(i)]);
        text("            ");
        number(f.y[std::size_t(i)]);
        text("            ");
        number(f.z[std::size_t(i)]);
        text("\n");
    }
    text("        </Nodes>\n");
    // The order must match the names in FunctionsNamesList above, and the library's own order, or
    // the texts differ.
    const std::pair<const char *, const std::vector<double> *> functions[] = {
        {"DX", &f.dx}, {"DY", &f.dy}, {"DZ", &f.dz}, {"DR", &f.dr}};
    for (const auto &[name, values] : functions) {
        text("        <Function id=\"");
        text(name);
        text("\">");
        for (int j = 0; j < markers; ++j) {
            // Six values a line: the break comes before values 0, 6, 12 and so on, so the first
            // one also ends the line of the opening tag.
            if (j % 6 == 0)
                text("\n            ");
            number((*values)[std::size_t(j)]);
            text("    ");
        }
        text("\n        </Function>\n");
    }
    text("        <Topology>\n            <Scattering>\n            </Scattering>\n"
         "        </Topology>\n    </BlockXYZ>\n</ObjectXYZ>");
    std::fclose(out);
}

// A file that cannot be opened gives an empty string.
std::string bytes_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_field(benchmark::State &state) {
    write_ours();
    write_peer();
    // The ratio means something only if both sides produce identical output, so a difference skips
    // the benchmark instead of timing it.
    if (bytes_of(ours_path) != bytes_of(peer_path)) {
        state.SkipWithError("the peer writes another text");
        return;
    }
    bench::run_with_peer(
        state, [] { write_ours(); }, write_peer);
    state.counters["MB"] = double(bytes_of(ours_path).size()) / 1e6;
    std::remove(peer_path.c_str());
}
BENCHMARK(write_field)->Unit(benchmark::kMillisecond);

// The reader triangulates the scattered nodes, which dominates its time.
void read_back(benchmark::State &state) {
    // Registered before the read, which goes through the plug-in for this format.
    qor::register_plugins("*.3dio", nullptr);
    const int n = int(state.range(0));
    // Written outside the timed loop, so only reading is measured.
    write_ours(n);
    for (auto _ : state) {
        qor::FieldMaster<qor::xyzVec<double>> master;
        qor::mesh_features<double> features;
        // The node count is checked as well, so a partial read does not pass as a fast one.
        if (!read_field(master, features, ours_path) || master.nodes_number(0) != n) {
            state.SkipWithError("the field did not read back");
            // Leaving the loop rather than the function lets the file still be removed below.
            break;
        }
    }
    std::remove(ours_path.c_str());
}
// Each size is read just once; the argument arrives as state.range(0).
BENCHMARK(read_back)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(markers);

} // namespace
