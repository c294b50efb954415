// The AVUS readers and writer against a plain read of the same bytes (fread
// with std::from_chars for text, a byte swap for records), the section
// sampling of a 1000 x 1000 plate through 100,000 faces, and the export's
// carry-over of 100,000 boundary nodes onto 100,000 viewer nodes.
#include "peer.h"
#include "../tests/avus_files.h"
#include "ostra/avus_pix.h"
#include "ostra/ostra_operations.h"
#include "ostra/section_sampling.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// The process number in the name keeps two runs at the same time from writing to each other's
// files. The caller removes the file.
std::string scratch(const std::string &name) {
    return (std::filesystem::temp_directory_path() /
            ("ostra-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// A million nodes on a jittered lattice and a face per node.
const ostra_test::grid &big_grid() {
    // Built on first use and kept for the later calls, so its cost is paid once. The seed is
    // fixed, so runs use the same grid.
    static const ostra_test::grid g = [] {
        ostra_test::grid out;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        const int side = 100;
        // x runs fastest, then y, then z, each position moved by up to one unit at random. With
        // side 100 this makes 1,000,000 nodes.
        for (int k = 0; k < side * side * side; ++k)
            out.nodes.push_back({float(k % side) + u(rng), float(k / side % side) + u(rng),
                                 float(k / side / side) + u(rng)});
        const int n = int(out.nodes.size());
        // Node numbers start at 1, and the bound keeps k + side + 1 within the grid, which gives
        // 999,899 faces. At the end of a lattice row k + 1 lies on the next row, so some faces are
        // long, but their node numbers remain valid.
        for (int k = 1; k + side + 1 <= n; k += 1)
            out.faces.push_back({{k, k + 1, k + side + 1, k + side}, k % 7 == 0 ? -1 : k, k + 1});
        return out;
    }();
    return g;
}

std::string read_all(const std::string &path) {
    std::string bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    bytes.resize(std::size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    // A short read gives an empty string, so that half a file is not measured as if it were whole.
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    std::fclose(f);
    return bytes;
}

// The plain peers: every number of the text, or every 4- or 8-byte word swapped.
double plain_text(const std::string &path) {
    const std::string b = read_all(path);
    const char *p = b.data(), *end = b.data() + b.size();
    double sum = 0;
    while (p < end) {
        // from_chars does not skip leading blanks, so they are passed over by hand before each
        // number.
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        float v = 0;
        const auto r = std::from_chars(p, end, v);
        // Also ends the loop at the first thing that is not a number. Otherwise p would stay where
        // it is and the loop would not end.
        if (r.ec != std::errc())
            break;
        sum += v;
        p = r.ptr;
    }
    // Returned so that the caller can keep the compiler from dropping the whole parse as unused.
    return sum;
}

// The size must be 4 or 8, to fit the buffer and the two branches. Words are taken from the start
// of the file without regard to records, so the sum has no meaning beyond using the data. A
// remainder shorter than one word is ignored.
double plain_binary(const std::string &path, int size) {
    const std::string b = read_all(path);
    double sum = 0;
    for (std::size_t at = 0; at + std::size_t(size) <= b.size(); at += std::size_t(size)) {
        unsigned char w[8];
        // Reverses the bytes of one word: with size 4, w[0] takes the byte at offset 3.
        for (int i = 0; i < size; ++i)
            w[i] = std::uint8_t(b[at + std::size_t(size - 1 - i)]);
        if (size == 4) {
            float f;
            // Copied bytewise, because reading the char buffer through a float pointer would break
            // the aliasing rules.
            std::memcpy(&f, w, 4);
            sum += f;
        } else {
            double d;
            std::memcpy(&d, w, 8);
            sum += d;
        }
    }
    return sum;
}

void read_grid(benchmark::State &state) {
    const int kind = int(state.range(0)); // 0 text, 4 single, 8 double
    const std::string path = scratch("g" + std::to_string(kind) + ".grd");
    const std::string bytes = kind == 0 ? ostra_test::formatted_grid(big_grid())
                                        : ostra_test::unformatted_grid(big_grid(), kind);
    // The file is written once before the timing, so only reading it is measured.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    avus_nodes nodes;
    avus_faces faces;
    // The binary peer swaps 4-byte words for the double grid too: it touches the same bytes,
    // whatever the numbers mean.
    bench::run_with_peer(
        state, [&] { read_avus_grid(path, nodes, faces); },
        [&] { benchmark::DoNotOptimize(kind == 0 ? plain_text(path) : plain_binary(path, 4)); });
    std::filesystem::remove(path);
}

solution_variables big_solution(int n) {
    // A reference to the shared header, so building a solution also sets what later calls find
    // there. It is reset first to drop anything left from an earlier benchmark.
    avus_solution_header &h = solution_header();
    h = avus_solution_header();
    h.sixth_name = "T";
    h.additional_names = {"Cp", "Mach"};
    h.value_count = n;
    solution_variables s;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    // The sixth and additional names of the header return here as keys, and the two must agree.
    for (const char *name : {"Density", "U", "V", "W", "Pressure", "T", "Cp", "Mach"}) {
        auto &v = s[name];
        v.resize(std::size_t(n));
        for (float &x : v)
            x = u(rng);
    }
    return s;
}

void write_pix(benchmark::State &state) {
    const solution_variables s = big_solution(1000000);
    const std::string path = scratch("w.pix");
    // The values are joined before the timing. The peer then swaps and writes eight variables of a
    // million floats, 32 million bytes.
    std::vector<float> all;
    for (const auto &e : s)
        all.insert(all.end(), e.second.begin(), e.second.end());
    bench::run_with_peer(
        state, [&] { write_avus_solution(path, s); },
        [&] {
            std::vector<std::uint32_t> swapped(all.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                swapped[i] = __builtin_bswap32(std::bit_cast<std::uint32_t>(all[i]));
            std::FILE *f = std::fopen(path.c_str(), "wb");
            std::fwrite(swapped.data(), 4, swapped.size(), f);
            std::fclose(f);
        });
    std::filesystem::remove(path);
}

void read_pix(benchmark::State &state) {
    const std::string path = scratch("r.pix");
    // The count given to the reader below has to be the one written here.
    write_avus_solution(path, big_solution(1000000));
    solution_variables s;
    qor::ambient_flow<double> flow;
    bench::run_with_peer(
        state, [&] { read_avus_solution(path, 1000000, s, flow); },
        [&] { benchmark::DoNotOptimize(plain_binary(path, 4)); });
    std::filesystem::remove(path);
}

// A grid of 100,000 faces crossing the plate's plane, values at its nodes.
void sample_plate(benchmark::State &state) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    // Element 0 is a filler, since faces count nodes from 1. The size before a push is thus the
    // number of the next node, and the first face gets 1, 2 and 3.
    avus_nodes nodes(1);
    avus_faces faces;
    solution_variables s;
    for (int f = 0; f < 100000; ++f) {
        const float y = u(rng), z = u(rng);
        const int k = int(nodes.size());
        // One corner lies at x = -0.01 and the other two at 0.01, so each triangle crosses x = 0.
        nodes.push_back({-0.01f, y, z});
        nodes.push_back({0.01f, y + 0.005f, z});
        nodes.push_back({0.01f, y, z + 0.005f});
        faces.push_back({{k, k + 1, k + 2}, 1, 2});
        for (int c = 0; c < 3; ++c) {
            // The values have no filler in front: the first belongs to node 1.
            s["Pressure"].push_back(u(rng));
            s["Cp"].push_back(u(rng));
        }
    }
    section_plate plate;
    plate.resolution = int(state.range(0));
    for (auto _ : state) {
        // A new plate for each iteration, so sampling starts from an unsampled one. Building it is
        // part of the measured time.
        master_t m;
        build_section_plate(plate, m);
        benchmark::DoNotOptimize(sample_section(m, nodes, faces, s));
    }
}

void carry_over(benchmark::State &state) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-10, 10);
    const int n = 100000;
    avus_nodes nodes(1);
    for (int k = 0; k < n; ++k)
        nodes.push_back({u(rng), u(rng), u(rng)});
    master_t m;
    m.resize(1);
    m.set_nodes_number(0, n);
    m.add_double_field()->set_name("Cp");
    // The field just added is the only one, so index 0 is it, and its type is known to be double.
    auto *f = static_cast<qor::Field<double, qor::xyzVec<double>> *>(m.fields[0]);
    f->set_block(0, n);
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 100,000, so the viewer nodes take each grid node once in a
        // scattered order. The product stays below 800 million and fits an int.
        const auto &g = nodes[std::size_t(1 + (i * 7919) % n)];
        // The small shift in x keeps positions from matching exactly, so the carry-over has to
        // find the near node.
        m.nodes[0].data[i] = qor::xyzVec<double>(g.x + 1e-6, g.y, g.z);
        f->blocks[0].data[i] = i;
    }
    std::vector<std::int32_t> listed(static_cast<std::size_t>(n));
    // The boundary list names all nodes by their numbers from 1, again leaving out the filler.
    for (int k = 0; k < n; ++k)
        listed[std::size_t(k)] = k + 1;
    std::vector<float> values(static_cast<std::size_t>(n));
    for (auto _ : state)
        carry_values(listed, nodes, m, 0, values);
}

} // namespace

// The arguments are the kinds read_grid knows: 0 for text, 4 and 8 for the word size. The
// iteration counts are fixed because one pass over a million nodes is long enough to time.
BENCHMARK(read_grid)->Arg(0)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(write_pix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(read_pix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sample_plate)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(carry_over)->Unit(benchmark::kMillisecond)->Iterations(3);
