#pragma once
// The smoothing and noise-removal filters as one table, each with typical
// arguments, for the tests that every filter shares (tests only).

#include "algorithms/filters/adaptive_wiener_filter.h"
#include "algorithms/filters/diffusion_filter.h"
#include "algorithms/filters/directional_filters.h"
#include "algorithms/filters/flat_round_filter.h"
#include "algorithms/filters/histogram_equalization.h"
#include "algorithms/filters/llmms_filter.h"
#include "algorithms/filters/min_dispersion_filter.h"
#include "algorithms/filters/quad_warp.h"
#include "algorithms/filters/round_gauss_filter.h"
#include "algorithms/filters/soft_focus_filter.h"
#include "algorithms/filters/speckle_filters.h"
#include "algorithms/filters/subdivided_filter.h"

#include <functional>

namespace filters {

using run_fn = std::function<void(float_store &, bool_store &, bool_store &)>;

struct entry {
    const char *name;
    run_fn run;
    bool bar;           // shows the library's progress bar
    bool reads_skipped; // it reads pixels that are not processed (their values
                        // may then steer a processed result)
    bool flat;          // keeps a flat processed region flat
};

// Rule 2 of the equalization with a fixed seed, so that runs repeat; it steps
// its generator at every interior pixel whose level spans a run, whatever the
// masks, so the skipped pixels' levels shift the draws of the processed ones.
inline const entry table[] = {
    {"round_gauss_filter_3d rational",
     [](auto &d, auto &b, auto &r) { round_gauss_filter_3d(d, b, r, 2, 5.001f, 20.0f, true); },
     true, false, true},
    {"round_gauss_filter_3d gauss",
     [](auto &d, auto &b, auto &r) { round_gauss_filter_3d(d, b, r, 1, 3.001f, 20.0f, false); },
     true, false, true},
    {"r_sigma_filter", [](auto &d, auto &b, auto &r) { r_sigma_filter(d, b, r, 5, 1.5, 2); }, false,
     false, true},
    {"speckle_cell_filter",
     [](auto &d, auto &b, auto &r) { speckle_cell_filter(d, b, r, 5.001f, 2); }, true, false, true},
    {"speckle_variance_filter",
     [](auto &d, auto &b, auto &r) { speckle_variance_filter(d, b, r, 5.001f, 0.5f); }, false,
     false, true},
    {"min_dispersion_filter",
     [](auto &d, auto &b, auto &r) { min_dispersion_filter(d, b, r, 2, 7, 30); }, true, false,
     true},
    {"subdivided_filter",
     [](auto &d, auto &b, auto &r) { subdivided_filter(d, b, r, 2, 5.001f, 1, 0.001f); }, true,
     true, true},
    {"llmms_filter", [](auto &d, auto &b, auto &r) { llmms_filter(d, b, r, 2, 5, 10.0f); }, false,
     false, true},
    {"diffusion_filter",
     [](auto &d, auto &b, auto &r) { diffusion_filter(d, b, r, 2, 4.0f, 2, 5); }, false, false,
     true},
    {"histogram_equalization",
     [](auto &d, auto &b, auto &r) { histogram_equalization(d, b, r, 2, 0.6f, 1234u); }, false,
     true, true},
    {"histogram_equalization adaptive",
     [](auto &d, auto &b, auto &r) { histogram_equalization(d, b, r, 3, 0.6f); }, false, true,
     true},
    {"flat_round_filter", [](auto &d, auto &b, auto &r) { flat_round_filter(d, b, r, 2, 5.001f); },
     false, false, true},
    {"soft_focus_filter", [](auto &d, auto &b, auto &r) { soft_focus_filter(d, b, r, 1, 4, 0.7f); },
     true, true, false},
    {"adaptive_wiener_filter",
     [](auto &d, auto &b, auto &r) { adaptive_wiener_filter(d, b, r, 5.001f, 3.0f); }, false, false,
     true},
    {"directional_gauss_core",
     [](auto &d, auto &b, auto &r) { directional_gauss_core(d, b, r, 2, 5.001f, 2.0f); }, false,
     false, true},
    {"directional_median_core",
     [](auto &d, auto &b, auto &r) { directional_median_core(d, b, r, 2, 5, 3); }, false, false,
     true},
    {"quad_warp",
     [](auto &d, auto &b, auto &r) {
         const float w = float(d.size[0]), h = float(d.size[1]);
         quad_warp(d, b, r, 0, h, w, h, 0, 0, w, 0, 1, h, w, h - 2, 0, 1, w - 1, 0);
     },
     false, true, false},
};

} // namespace filters
