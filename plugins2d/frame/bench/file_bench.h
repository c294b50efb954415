#pragma once

// What the image format benchmarks share: a scratch folder on the RAM disk,
// the plug-ins of the program folder, camera-like images, and the plain file
// reads and writes that their limits are measured with.
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace file_bench {

// A fresh folder on /dev/shm (the system's temporary folder where there is
// none), removed with its contents.
struct scratch {
    std::string folder;
    scratch() {
        std::string base = std::filesystem::exists("/dev/shm")
                               ? std::string("/dev/shm")
                               : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/varnok-bench-XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : base;
    }
    ~scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }
};

inline void load_plugins() {
    static const bool loaded = [] {
        qor::register_plugins("*.2dio", nullptr);
        return true;
    }();
    (void)loaded;
}

// A smooth pressure-like field with a little noise, background around the rim.
inline std::unique_ptr<qor::image> camera_image(int n) {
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

// The whole file into a buffer kept between calls.
inline void read_whole(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    buffer.resize(std::size_t(size));
    for (std::size_t done = 0; done < buffer.size();) {
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
}

// A new file of the bytes.
inline void write_whole(const std::string& path, const char* bytes, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put <= 0)
            break;
        done += std::size_t(put);
    }
    ::close(fd);
}

// Reads through read_image into a list that keeps no undo records.
inline void read_through_plugin(const std::string& path) {
    qor::imagesList list(false);
    benchmark::DoNotOptimize(read_image(list, path, "", "", qor::qorRect{}, true));
    list.clear();
}

// A format of 16-bit counts after a header, read through read_image. Its
// limit is the least a reader must do: a plain read of the file, then new
// value and background arrays filled by the format's conversion (count *
// scale + offset in double, 0 for background), in a plain loop.
inline void counts_read(benchmark::State& state, const std::string& extension,
                        std::size_t header) {
    load_plugins();
    const int n = int(state.range(0));
    scratch dir;
    const std::string path = dir / ("a." + extension);
    write_image(*camera_image(n), path, "", true);
    std::vector<char> file;
    const std::size_t pixels = std::size_t(n) * std::size_t(n);
    const double scale = 1.0 / 3276.6, offset = -1.5;
    // One untimed call first, as the limit gets one before it is timed: the
    // first call of a process meets memory it has never touched.
    read_through_plugin(path);
    bench::run_with_peer(
        state, [&] { read_through_plugin(path); },
        [&] {
            read_whole(path, file);
            const auto* counts = reinterpret_cast<const std::uint16_t*>(file.data() + header);
            std::unique_ptr<float[]> values(new float[pixels]);
            std::unique_ptr<bool[]> background(new bool[pixels]);
            for (std::size_t k = 0; k < pixels; ++k) {
                const std::uint16_t c = counts[k];
                values[k] = c ? float(double(c) * scale + offset) : 0.0f;
                background[k] = c == 0;
            }
            benchmark::DoNotOptimize(values.get());
            benchmark::DoNotOptimize(background.get());
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(pixels));
}

// The same written through write_image. The limit: the values scaled to
// counts with rounding (0 for background) and a plain write of as many bytes.
inline void counts_write(benchmark::State& state, const std::string& extension,
                         std::size_t header) {
    load_plugins();
    const int n = int(state.range(0));
    scratch dir;
    auto im = camera_image(n);
    const std::string path = dir / ("a." + extension), plain = dir / ("b." + extension);
    std::vector<char> file(header + std::size_t(n) * std::size_t(n) * 2);
    const double scale = 3276.6, offset = 1.5;
    bench::run_with_peer(
        state, [&] { write_image(*im, path, "", true); },
        [&] {
            auto* counts = reinterpret_cast<std::uint16_t*>(file.data() + header);
            const float* v = im->data_const().data;
            const bool* b = im->bkgr_const().data;
            for (std::size_t k = 0; k < im->data_const().count; ++k)
                counts[k] = b[k] ? 0 : std::uint16_t(double(v[k]) * scale + offset + 0.5);
            write_whole(plain, file.data(), file.size());
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

} // namespace file_bench

// The read (512 to 8192 square) and write (512 to 4096) benchmarks of a
// format of 16-bit counts with its extension and header size.
#define FILE_BENCH_COUNTS(ext, header)                                                         \
    void ext##_read(benchmark::State& state) { file_bench::counts_read(state, #ext, header); }  \
    void ext##_write(benchmark::State& state) {                                                \
        file_bench::counts_write(state, #ext, header);                                         \
    }                                                                                          \
    BENCHMARK(ext##_read)                                                                      \
        ->ArgName("n")                                                                         \
        ->Arg(512)                                                                             \
        ->Arg(2048)                                                                            \
        ->Arg(4096)                                                                            \
        ->Arg(8192)                                                                            \
        ->Unit(benchmark::kMillisecond);                                                       \
    BENCHMARK(ext##_write)                                                                     \
        ->ArgName("n")                                                                         \
        ->Arg(512)                                                                             \
        ->Arg(2048)                                                                            \
        ->Arg(4096)                                                                            \
        ->Unit(benchmark::kMillisecond)
