#pragma once
// Rewrites an image's rows in place, row by row, where the new row y is made
// from the old rows y - reach .. y + reach: each new row waits in a ring of
// reach + 1 rows until no later row reads its old row, so the whole pass needs
// no copy of the image.

#include "algorithms/mask_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace algo::detail {

// Calls make(y, out) for y = 0 .. ny - 1 in order; make may read the data rows
// y - reach .. y + reach (inside the image) as they were before the pass.
template <class Make>
void rewrite_rows(float_store &data, int reach, std::vector<float> &ring, Make make) {
    const int nx = data.size[0], ny = data.size[1];
    const std::size_t rows = std::size_t(std::min(reach, ny)) + 1;
    ring.resize(rows * std::size_t(nx));
    auto slot = [&](int y) { return ring.data() + std::size_t(y) % rows * std::size_t(nx); };
    for (int y = 0; y < ny; ++y) {
        make(y, slot(y));
        if (y - reach >= 0)
            std::copy_n(slot(y - reach), nx, data.row(y - reach));
    }
    for (int y = std::max(ny - reach, 0); y < ny; ++y)
        std::copy_n(slot(y), nx, data.row(y));
}

} // namespace algo::detail
