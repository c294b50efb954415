// The image view's drawing: an 8-bit DIB stretched by nearest neighbour onto the
// screen's picture (1280 x 1024).
#include "ui/dc.h"

#include <benchmark/benchmark.h>

namespace {

// Image and screen are built before the timed loop, so only the stretch is measured.
void stretch_8bit(benchmark::State &state) {
    const int n = int(state.range(0));
    ui::dib image(n, n, 8);
    for (int i = 0; i < 256; ++i)
        image.info.colors[size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2),
                                        0};
    // As 3 is odd, any 256 neighbouring pixels of a row use all 256 colours; row 1, column 100
    // gives 307 & 0xFF = 51.
    for (int r = 0; r < n; ++r) {
        std::uint8_t *row = image.row(r);
        for (int c = 0; c < n; ++c)
            row[c] = std::uint8_t((r * 7 + c * 3) & 0xFF);
    }
    ui::image_dc screen(1280, 1024, ui::dc::kind::screen);
    for (auto _ : state) {
        int lines = screen.stretch_dib_bits(0, 0, 1280, 1024, 0, 0, n, n, image.bits.data(),
                                            image.info, ui::DIB_RGB_COLORS, ui::SRCCOPY);
        benchmark::DoNotOptimize(lines);
    }
    // Counts screen pixels, 1310720 per iteration whatever n is, so the rates of both image sizes
    // compare directly.
    state.SetItemsProcessed(state.iterations() * 1280 * 1024);
}

BENCHMARK(stretch_8bit)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
