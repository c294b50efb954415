// A displacement field of 1000 x 1000 nodes written as a Tecplot point file
// by write_displacement_text, beside the same text written by a plain loop of
// std::to_chars and fwrite ("ratio" = our best time over the peer's, the two
// timed in turns): without the intensity column, and with it (the peer then
// prints means found beforehand, so the ratio also holds the averaging of
// 4 x 4 pixels per node).
#include "fenwa/fenwa_io.h"
#include "fenwa/fenwa_params.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int nodes = 1000;
constexpr int step = 4;
const std::string ours_path = "/tmp/varnok_bench_fenwa_" + std::to_string(getpid()) + ".dat";
const std::string peer_path = ours_path + ".peer.dat";

struct scene {
    fenwa::fenwa_result result;
    std::unique_ptr<masked_vector_map> field;
    std::unique_ptr<qor::image> image;
    std::vector<double> means; // per node from (1, 1), NaN where none
};

// A smooth field with a few invalid nodes over a textured image.
void make(scene &t) {
    t.field = std::make_unique<masked_vector_map>(nodes, nodes);
    for (int j = 0; j < nodes; ++j)
        for (int i = 0; i < nodes; ++i) {
            t.field->values(i, j) = qor::idx<2, float>(3.0f * std::sin(0.01f * float(i)),
                                                       -2.0f * std::cos(0.013f * float(j)));
            t.field->background(i, j) = (i * 7 + j * 3) % 97 == 0;
        }
    const int size = nodes * step;
    t.image = std::make_unique<qor::image>(size, size);
    for (int y = 0; y < size; ++y) {
        float *row = t.image->data().row(y);
        for (int x = 0; x < size; ++x)
            row[x] = 200.0f + float((x * 31 + y * 17) % 800);
    }
    t.result.field = t.field.get();
    t.result.owns_field = false;
    t.result.image = t.image.get();
    t.result.step = step;
    t.result.description = "Pyramid Fenwa stepSize=8 cell=16 iter=1 of=1";
    for (int j = 1; j < nodes; ++j)
        for (int i = 1; i < nodes; ++i) {
            double m = 0.0;
            const bool valid = !t.field->background(i, j) &&
                               fenwa::node_mean_intensity(t.image.get(), i, j, step, m);
            t.means.push_back(valid ? m : std::nan(""));
        }
}

scene &the_scene() {
    static scene s;
    static const bool made = (make(s), true);
    (void)made;
    return s;
}

// The same text, the plain way: std::to_chars into a buffer that fwrite
// empties whenever less than a line's room is left.
void write_peer(bool intensity) {
    const scene &s = the_scene();
    FILE *out = std::fopen(peer_path.c_str(), "w");
    if (!out)
        return;
    constexpr std::size_t size = std::size_t(1) << 16, line_room = 1024;
    std::vector<char> buffer(size);
    char *at = buffer.data();
    const auto drain = [&] {
        std::fwrite(buffer.data(), 1, std::size_t(at - buffer.data()), out);
        at = buffer.data();
    };
    const auto real = [&](double v) {
        at = std::to_chars(at, at + 400, v, std::chars_format::fixed, 6).ptr;
    };
    const auto integer = [&](int v) { at = std::to_chars(at, at + 16, v).ptr; };
    const auto text = [&](std::string_view t) {
        if (std::size_t(buffer.data() + size - at) < t.size() + line_room)
            drain();
        std::memcpy(at, t.data(), t.size());
        at += t.size();
    };
    text("TITLE=\"Displacement Map\"\n");
    text(intensity ? "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"i\" \"g\"\n"
                   : "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"g\"\n");
    text("ZONE T=\"");
    text(s.result.description);
    text("\" I=");
    integer(nodes - 1);
    text(",J=");
    integer(nodes - 1);
    text(",K=1,F=POINT\n");
    text(intensity ? "DT=(DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE)\n"
                   : "DT=(DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE)\n");
    std::size_t k = 0;
    for (int j = 1; j < nodes; ++j)
        for (int i = 1; i < nodes; ++i, ++k) {
            const qor::idx<2, float> d = s.field->values(i, j);
            integer(i * step);
            text(" ");
            integer(j * step);
            text(" ");
            real(d[0]);
            text(" ");
            real(d[1]);
            text(" ");
            real(std::sqrt(d[0] * d[0] + d[1] * d[1]));
            if (!intensity) {
                text(s.field->background(i, j) ? " 0\n" : " 1\n");
            } else if (!std::isnan(s.means[k])) {
                text(" ");
                real(s.means[k]);
                text(" 1\n");
            } else {
                text(" 0.0 0\n");
            }
        }
    drain();
    std::fclose(out);
}

std::string bytes_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_tecplot(benchmark::State &state) {
    const bool intensity = state.range(0) != 0;
    const auto ours = [intensity] {
        fenwa::write_displacement_text(the_scene().result, ours_path, intensity);
    };
    ours();
    write_peer(intensity);
    const std::string written = bytes_of(ours_path);
    if (written != bytes_of(peer_path)) {
        state.SkipWithError("the peer writes another text");
        return;
    }
    for (auto _ : state)
        ours();
    state.counters["ratio"] = bench::best_ratio(ours, [intensity] { write_peer(intensity); });
    state.counters["MB"] = double(written.size()) / 1e6;
    std::remove(ours_path.c_str());
    std::remove(peer_path.c_str());
}
BENCHMARK(write_tecplot)->Unit(benchmark::kMillisecond)->ArgName("intensity")->Arg(0)->Arg(1);

} // namespace
