// The make-pressure-field processing with every step but resection on: dark
// frame, flat field, marking, fill-up, filtering, distortion and alignment.
#include "make_p.h"

#include "kel/kel_globals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Background near `level` with noise, and 8 x 8 dark dots of side 5.
qor::image *source(int n, const char *name, float level, unsigned seed) {
    // The caller receives a raw pointer, which BM_make_p hands straight to images.add.
    auto *im = new qor::image(n, n);
    // No pixel is background and every pixel lies in the ROI, so the masks exclude nothing from
    // the steps.
    im->fill_background(false);
    im->fill_roi(true);
    // A fixed seed makes the image the same in every run, so timings compare the same work.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-2, 2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            im->data()(x, y) = level + noise(rng);
    for (int j = 1; j <= 8; ++j)
        for (int i = 1; i <= 8; ++i) {
            // Nine equal gaps keep the dots off the border: with n = 1024 the centres run from 113
            // to 910, and the writes at centre ± 2 need no bounds test.
            const int cx = i * n / 9, cy = j * n / 9;
            for (int y = cy - 2; y <= cy + 2; ++y)
                for (int x = cx - 2; x <= cx + 2; ++x)
                    im->data()(x, y) = level * 0.2f;
        }
    // The name is the key by which find_image later picks this image out of the list.
    im->data().name = name;
    return im;
}

qor::image *constant(int n, const char *name, float value) {
    auto *im = new qor::image(n, n);
    im->fill_background(false);
    im->fill_roi(true);
    im->fill_data(value);
    im->data().name = name;
    return im;
}

void BM_make_p(benchmark::State &state) {
    const int n = int(state.range(0));
    qor::imagesList images(false);
    // Each of the four images takes its own seed, 1 to 4, so their noise differs while the dots
    // coincide.
    unsigned seed = 1;
    for (const char *name : {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe"})
        images.add(source(n, name, 1000, seed++), false);
    for (const char *name :
         {"wind_off_dark_sens", "wind_on_dark_sens", "wind_off_dark_refe", "wind_on_dark_refe"})
        images.add(constant(n, name, 50), false);
    for (const char *name : {"flat_sens", "flat_refe"})
        images.add(constant(n, name, 2), false);
    // Both cameras are reached by reference and outlive this call, so they are cleared and set
    // afresh for each image size.
    for (qor::cameraFeatures *c : {&get_sens_cam(), &get_refe_cam()}) {
        c->clear();
        c->default_length_unit = "mm";
        c->dx = c->dy = 0.0065;
        c->ncx = c->nfx = c->ncy = c->nfy = n;
        c->cx = c->cy = n / 2.0;
        c->focus = 25;
        // In the factor 1 + a2 r^2 + a4 r^4 of correct_lens_distortion, with r in pixels, this
        // gives 1.1 at 100 pixels from the centre when a4 is zero.
        c->a2 = 1e-5;
    }
    qor::field_data<double> data;
    dlgMakeField o(images, data);
    o.field_name = "Cp";
    o.dark_subtraction_enable = o.flat_field_correction_enable = o.automark_enable = 1;
    o.fillup_markers_enable = o.filtering_enable = o.distortion_correction_enable = 1;
    o.alignment_enable = 1;
    o.final_filtering_enable = o.resect_enable = o.verbose = 0;
    // Method 1 is "Flat" in the filter dialog's list, and field index 3 below is "Irefe_Isens".
    o.filter_dlg.method_id = 1;
    o.convert_dlg.field_idx = 3;
    for (auto _ : state) {
        // Markers left by the previous pass would otherwise be there when the next one starts. The
        // clearing is inside the timed loop.
        for (const char *name : {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe"})
            images.find_image(name)->markers.clear();
        if (!make_pressure_field(o, images, data))
            state.SkipWithError("the pipeline failed");
    }
    // Read after the last pass; 64 dots were drawn, which is the number to compare with.
    state.counters["markers"] = images.find_image("wind_off_sens")->markers.size();
}

} // namespace

BENCHMARK(BM_make_p)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(2);
