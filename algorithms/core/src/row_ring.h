#pragma once
// Passes that rewrite an image's rows in place, row by row, where the new row
// y is made from the old rows y - reach .. y + reach: each new row waits in a
// ring of reach + 1 rows until no later row reads its old row, so the whole
// pass needs no copy of the image.

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace algo::detail {

// The rows of a pass split into bands rewritten at the same time (one band per
// call of rewrite_band, from any thread). A band's rows within `reach` of its
// ends are read by the neighbouring bands, so their new values wait here until
// every band is done (commit); the other rows are rewritten in place. A band
// no taller than 2 reach keeps all its rows, so the kept rows never outgrow
// the image by more than a row per band, however far the reach.
class banded_rows {
  public:
    banded_rows(int nx, int ny, int reach, int bands)
        : _nx(nx), _ny(ny), _reach(reach), _bands(std::clamp(bands, 1, std::max(ny, 1))),
          _per_band(std::min(2 * std::int64_t(std::min(reach, ny)),
                             (std::int64_t(ny) + _bands - 1) / _bands)),
          _kept(std::size_t(_bands) * std::size_t(_per_band) * std::size_t(nx)) {}

    int bands() const { return _bands; }
    int first(int band) const { return int(std::int64_t(_ny) * band / _bands); }

    // Calls make(y, out) for the rows y of the band in order; make may read
    // the data rows y - reach .. y + reach as they were before the pass.
    template <class Make>
    void rewrite_band(float_store &data, int band, std::vector<float> &ring, Make make) {
        const int y0 = first(band), y1 = first(band + 1), reach = _reach;
        const std::size_t rows = std::size_t(std::min(reach, _ny)) + 1;
        ring.resize(rows * std::size_t(_nx));
        auto slot = [&](int y) { return ring.data() + std::size_t(y) % rows * std::size_t(_nx); };
        const auto done = [&](int y) {
            const int head = y - y0, tail = y1 - 1 - y;
            float *to = data.row(y);
            if (head < reach)
                to = kept(band, head);
            else if (tail < reach)
                to = kept(band, reach + tail);
            std::copy_n(slot(y), _nx, to);
        };
        for (int y = y0; y < y1; ++y) {
            make(y, slot(y));
            if (y - reach >= y0)
                done(y - reach);
        }
        for (int y = std::max(y1 - reach, y0); y < y1; ++y)
            done(y);
    }

    // The kept rows into the data, once every band is done.
    void commit(float_store &data) {
        for (int band = 0; band < _bands; ++band) {
            const int y0 = first(band), y1 = first(band + 1);
            for (int y = y0; y < y1; ++y) {
                const int head = y - y0, tail = y1 - 1 - y;
                if (head < _reach)
                    std::copy_n(kept(band, head), _nx, data.row(y));
                else if (tail < _reach)
                    std::copy_n(kept(band, _reach + tail), _nx, data.row(y));
            }
        }
    }

  private:
    float *kept(int band, int k) {
        return _kept.data() +
               (std::size_t(band) * std::size_t(_per_band) + std::size_t(k)) * std::size_t(_nx);
    }

    int _nx, _ny, _reach, _bands;
    std::int64_t _per_band; // kept rows per band: 2 reach, or all rows of the tallest band
    std::vector<float> _kept;
};

// `iterations` passes over the data in bands of rows shared among the workers,
// a row's result being the same in any band. Each worker makes its own Rows
// (make() returns a std::unique_ptr<Rows>) on its first band and rewrites its
// bands through rows->band(bands, band). cost: about the operations per pixel.
template <class Rows, class Make>
void banded_passes(float_store &data, int reach, int iterations, std::int64_t cost, Make make) {
    const int nx = data.size[0], ny = data.size[1];
    const int workers = row_workers();
    banded_rows bands(nx, ny, reach, workers > 1 ? 4 * workers : 1);
    std::vector<std::unique_ptr<Rows>> rows(static_cast<std::size_t>(workers));
    for (int i = 0; i < iterations; ++i) {
        for_rows(
            bands.bands(), std::int64_t(nx) * (ny / bands.bands() + 1) * cost,
            [&](int worker, int band) {
                std::unique_ptr<Rows> &r = rows[std::size_t(worker)];
                if (!r)
                    r = make();
                r->band(bands, band);
            },
            [](int) {});
        bands.commit(data);
    }
}

// Pixels of a row that are not processed, from the masks' bytes (0 or 1).
inline std::int64_t skipped_in_row(const unsigned char *b, const unsigned char *r, int nx) {
    int n = 0;
    for (int x = 0; x < nx; ++x)
        n += (r[x] & (b[x] ^ 1)) ^ 1;
    return n;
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
        // Each row's count on the workers (kept one place further), then the
        // running sums.
        const int nx = bkgr->size[0];
        for_rows(
            ny, std::int64_t(nx),
            [&](int, int y) {
                const auto *b = reinterpret_cast<const unsigned char *>(bkgr->row(y));
                const auto *r = reinterpret_cast<const unsigned char *>(roi->row(y));
                _before[std::size_t(y) + 1] = skipped_in_row(b, r, nx);
            },
            [](int) {});
        for (int y = 0; y < ny; ++y)
            _before[std::size_t(y) + 1] += _before[std::size_t(y)];
    }

    // Skipped pixels in rows y0 .. y1 - 1.
    std::int64_t in(int y0, int y1) const {
        return _before[std::size_t(y1)] - _before[std::size_t(y0)];
    }

  private:
    std::vector<std::int64_t> _before;
};

} // namespace algo::detail
