#pragma once
// Histogram equalization of the processed pixels over 256 levels, blended
// with a linear stretch. Masks of another shape than the data raise
// qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

#include <cstdint>
#include <optional>

// Levels that hold more processed pixels than one output level takes (N / 256
// of N) spread over a run of output levels by the rule: 1 the middle of the
// run, 2 a random level of it (Park-Miller, seeded from the clock or from
// seed), 3 the mean of the eight neighbours' levels held inside the run. The
// interior pixels are remapped row by row in place (the one-pixel frame keeps
// its levels); each processed pixel becomes (1 - fade) (v - min) max /
// (max - min) + fade level max / 255. Fewer than 256 processed pixels, equal
// processed values, or a rule outside 1 .. 3 change nothing.
void histogram_equalization(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int rule, float fade, std::optional<std::uint32_t> seed = std::nullopt);
