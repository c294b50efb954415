#pragma once
// Passes that rewrite an image's rows in place, row by row, where the new row
// y is made from the old rows y - reach .. y + reach: each new row waits in a
// ring of reach + 1 rows until no later row reads its old row, so the whole
// pass needs no copy of the image.

#include "algorithms/mask_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// The pixels that are not processed, counted per row, so that a pass can find
// the bands of rows without any and skip the mask work there.
class skipped_rows {
  public:
    // Without masks (null) no pixel of the ny rows is skipped.
    skipped_rows(const bool_store *bkgr, const bool_store *roi, int ny)
        : _before(std::size_t(ny) + 1, 0) {
        if (!bkgr)
            return;
        for (int y = 0; y < ny; ++y) {
            const bool *b = bkgr->row(y);
            const bool *r = roi->row(y);
            std::int64_t n = 0;
            for (int x = 0; x < bkgr->size[0]; ++x)
                n += !algo::processed(b[x], r[x]);
            _before[std::size_t(y) + 1] = _before[std::size_t(y)] + n;
        }
    }

    // Skipped pixels in rows y0 .. y1 - 1.
    std::int64_t in(int y0, int y1) const {
        return _before[std::size_t(y1)] - _before[std::size_t(y0)];
    }

  private:
    std::vector<std::int64_t> _before;
};

} // namespace algo::detail
