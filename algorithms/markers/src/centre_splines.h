#pragma once
// The spline warp's mode 2 with its splines shared: the spline down a column
// (or across a row) through the five pixels centred on a source pixel is the
// same for every output pixel that reads it, so its middle piece is fitted
// once per source pixel. Only the two splines through the interpolated values
// are fitted per output pixel, eight or sixteen output pixels at a time in
// vector lanes. Every sum and product is the one the per-pixel fit makes, in the same
// order, so the values are the same bit for bit.

#include "algorithms/core/mask_arithmetic.h"
#include "kept_buffers.h"
#include "library_pows.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace algo::detail {

constexpr int spline_lanes = 8;

// b[2], c[2] and d[2] of spline_coefficients(1, y, 5, ...) for each lane's
// five values y[0][l] .. y[4][l].
void centre_pieces(const float (&y)[5][spline_lanes], float (&b)[spline_lanes],
                   float (&c)[spline_lanes], float (&d)[spline_lanes]);

// Output pixels of one row waiting for their spline values: where each goes
// and the truncated source position with its fractions.
struct spline_points {
    std::vector<int> at, i, j;
    std::vector<float> tx, ty;
    std::size_t n = 0;

    // Room for `most` points, none added yet.
    void start(std::size_t most) {
        if (at.size() < most)
            at.resize(most), i.resize(most), j.resize(most), tx.resize(most), ty.resize(most);
        n = 0;
    }
    void add(int x, int pi, int pj, float fx, float fy) {
        at[n] = x, i[n] = pi, j[n] = pj, tx[n] = fx, ty[n] = fy;
        ++n;
    }
    std::size_t size() const { return n; }
};

class centre_splines {
  public:
    // wide: the nx x ny image widened by three pixels on every side, the
    // border repeated. The pieces are fitted a band of rows at a time as
    // ready() finds them read, so they are still in cache when read.
    centre_splines(const float_store &wide, int nx, int ny);
    ~centre_splines();

    // Rows of the widened image whose pieces are fitted at a time.
    static constexpr int band_rows = 16;

    // Fits the pieces the points will read, where not yet done, with the
    // worker's scratch (a worker below row_workers()). A band another worker
    // is fitting is waited for; meanwhile the bands beyond are fitted.
    void ready(const spline_points &points, int worker);

    // The mean of the two orders of splines over the 5 x 5 pixels around
    // (i, j) at fractions (tx, ty), for each point, into value[at].
    void values(const spline_points &points, float *value) const;

  private:
    struct band_scratch;
    void fit_band(int band, band_scratch &scratch);
    // Fits the band if no worker has taken it yet; false if one has.
    bool take_band(int band, band_scratch &scratch);

    float piece(int plane, int i, int j) const {
        return _planes[std::size_t(plane) * _plane + std::size_t(j) * _w + std::size_t(i)];
    }
    float wide(int i, int j) const { return _wide->row(j)[i]; }

    const float_store *_wide;
    int _nx, _ny;
    std::size_t _w, _plane;
    kept_buffer _buffer;
    float *_planes; // b, c, d down the columns, then b, c, d across the rows
    int _bands;
    std::unique_ptr<std::atomic<int>[]> _state; // per band: one of the band_ states
    std::vector<band_scratch> _scratch;         // per worker
};

} // namespace algo::detail
