// Writing and reading IMP images of camera size, with a background mask.
#include "cadro/io_imp.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A smooth pressure-like field with a little noise, background around the rim.
std::unique_ptr<qor::image> camera_image(int n) {
    auto im = std::make_unique<qor::image>(n, n);
    im->clear_values();
    im->data().name = "Pressure";
    std::uint32_t noise = 12345;
    for (int y = 0; y < n; ++y) {
        float* v = im->data().row(y);
        bool* b = im->bkgr().row(y);
        for (int x = 0; x < n; ++x) {
            noise = noise * 1664525u + 1013904223u;
            v[x] = 1000.0f * std::sin(0.004f * float(x)) * std::cos(0.003f * float(y)) +
                   float(noise >> 24) * 0.01f;
            b[x] = x < 16 || y < 16 || x >= n - 16 || y >= n - 16;
        }
    }
    return im;
}

struct scratch {
    std::string folder;
    scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imp-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }
    ~scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_write_imp_image(benchmark::State& state) {
    const int n = int(state.range(0));
    auto im = camera_image(n);
    scratch dir;
    const std::string path = dir.folder + "/a.imp";
    for (auto _ : state)
        write_imp_image(*im, path);
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * n * 5);
}

void BM_read_imp_image(benchmark::State& state) {
    const int n = int(state.range(0));
    scratch dir;
    const std::string path = dir.folder + "/a.imp";
    write_imp_image(*camera_image(n), path);
    for (auto _ : state) {
        qor::image im;
        read_imp_image(im, path);
        benchmark::DoNotOptimize(im.data().data);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * n * 5);
}

BENCHMARK(BM_write_imp_image)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_imp_image)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

} // namespace
