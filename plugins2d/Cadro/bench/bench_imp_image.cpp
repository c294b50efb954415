// IMP images read through read_image and written through write_image, each
// with the ratio to its limit: the same bytes inflated from the same gzip
// files, or deflated at the settings the writer uses and written.
#include "../../frame/bench/file_bench.h"

#include <zlib.h>

namespace {

// The arrays of an image written to a.imp.
std::string values_file(const file_bench::scratch& dir) { return dir / "a_files/Pressure.gz"; }
std::string mask_file(const file_bench::scratch& dir) { return dir / "a_files/Bkgr.gz"; }

// Hands the bytes to zlib in pieces of at most 4 MiB, as gzwrite takes an unsigned count. The 4096
// x 4096 float array is 67,108,864 bytes and goes in 16 calls.
void gz_put(const std::string& path, const char* mode, const void* bytes, std::size_t size) {
    gzFile f = gzopen(path.c_str(), mode);
    gzbuffer(f, 1u << 18);
    for (std::size_t done = 0; done < size;) {
        const unsigned n = unsigned(std::min<std::size_t>(std::size_t(1) << 22, size - done));
        gzwrite(f, static_cast<const char*>(bytes) + done, n);
        done += n;
    }
    gzclose(f);
}

void gz_take(const std::string& path, void* bytes, std::size_t size) {
    gzFile f = gzopen(path.c_str(), "rb");
    gzbuffer(f, 1u << 18);
    for (std::size_t done = 0; done < size;) {
        const unsigned n = unsigned(std::min<std::size_t>(std::size_t(1) << 22, size - done));
        const int got = gzread(f, static_cast<char*>(bytes) + done, n);
        // gzread returns 0 at the end of the stream and -1 on an error; without this exit, a file
        // shorter than the buffer would loop forever.
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    gzclose(f);
}

void imp_write(benchmark::State& state) {
    file_bench::load_plugins();
    const int n = int(state.range(0));
    file_bench::scratch dir;
    auto im = file_bench::camera_image(n);
    const std::string path = dir / "a.imp";
    const auto& values = im->data_const();
    const auto& mask = im->bkgr_const();
    bench::run_with_peer(
        state, [&] { write_image(*im, path, "", true); },
        [&] {
            // Huffman coding only for the floats and the default strategy for the mask, as in
            // float_settings and mask_settings. The separate names v.gz and m.gz keep the arrays
            // of a.imp intact for the size count below.
            gz_put(dir / "v.gz", "wb1h", values.data, values.count * sizeof(float));
            gz_put(dir / "m.gz", "wb1", mask.data, mask.count);
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
    const double bytes = double(std::filesystem::file_size(values_file(dir)) +
                                std::filesystem::file_size(mask_file(dir)));
    // Five raw bytes a pixel: a four-byte float and a one-byte mask value. At n = 512 that is
    // 1,310,720 bytes.
    state.counters["stored/raw"] = bytes / double(values.count * 5);
}

void imp_read(benchmark::State& state) {
    file_bench::load_plugins();
    const int n = int(state.range(0));
    file_bench::scratch dir;
    const std::string path = dir / "a.imp";
    write_image(*file_bench::camera_image(n), path, "", true);
    // Both buffers are made once, outside the timed loop, so the peer's time is inflating and file
    // reading without allocation.
    std::vector<float> values(std::size_t(n) * std::size_t(n));
    std::vector<char> mask(values.size());
    bench::run_with_peer(
        state, [&] { file_bench::read_through_plugin(path); },
        [&] {
            gz_take(values_file(dir), values.data(), values.size() * sizeof(float));
            gz_take(mask_file(dir), mask.data(), mask.size());
            // Makes the compiler treat the filled buffers as observed, since nothing else reads
            // them.
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

} // namespace

// write_bytes splits arrays of more than 131,072 bytes among threads. Even at 512 the mask has
// 262,144 bytes, so the smallest size is already above that limit.
BENCHMARK(imp_write)->ArgName("n")->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(imp_read)->ArgName("n")->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
