#pragma once
// Helpers for routines that walk an image row by row from the top and change
// only its processed pixels (background false, ROI true).

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace algo::detail {

// value where the pixel is processed, else other; a bit mask instead of a
// branch lets the row loops run on vectors.
inline float processed_or(bool bkgr, bool roi, float value, float other) {
    const std::uint32_t keep = 0u - std::uint32_t(roi > bkgr);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(value) & keep) |
                                (std::bit_cast<std::uint32_t>(other) & ~keep));
}

// True when every pixel of the row is processed, so that a row loop can leave
// the masks out.
inline bool row_processed(const bool *bkgr, const bool *roi, int nx) {
    // Bytes 0 or 1; an unprocessed pixel leaves a 1 bit.
    const auto *b = reinterpret_cast<const unsigned char *>(bkgr);
    const auto *r = reinterpret_cast<const unsigned char *>(roi);
    unsigned char skipped = 0;
    for (int x = 0; x < nx; ++x)
        skipped |= b[x] | (r[x] ^ 1u);
    return skipped == 0;
}

// A copy of the data with 0 at the pixels that are not processed.
inline float_store processed_values(const float_store &data, const bool_store &bkgr,
                                    const bool_store &roi) {
    float_store out(data.size[0], data.size[1]);
    for (int y = 0; y < data.size[1]; ++y) {
        const float *d = data.row(y);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        float *o = out.row(y);
        for (int x = 0; x < data.size[0]; ++x)
            o[x] = processed_or(b[x], r[x], d[x], 0.0f);
    }
    return out;
}

// Result rows go into the data at the processed pixels `lag` rows after they
// are made, once no later result reads that data row; a ring of lag + 1 rows
// stands in for a working copy of the whole image.
class lagged_writer {
  public:
    lagged_writer(float_store &data, const bool_store &bkgr, const bool_store &roi, int lag)
        : _data(data), _bkgr(bkgr), _roi(roi), _nx(data.size[0]), _lag(lag),
          _ring(std::size_t(lag + 1) * _nx) {}

    // Row y, to be filled in every column before done(y); rows go from the top.
    float *row(int y) { return _ring.data() + std::size_t(y % (_lag + 1)) * _nx; }

    void done(int y) {
        if (y >= _lag)
            commit(y - _lag);
    }

    // After the last row.
    void finish() {
        for (int y = std::max(0, _data.size[1] - _lag); y < _data.size[1]; ++y)
            commit(y);
    }

  private:
    void commit(int y) {
        float *d = _data.row(y);
        const float *v = row(y);
        const bool *b = _bkgr.row(y);
        const bool *r = _roi.row(y);
        for (int x = 0; x < _nx; ++x)
            d[x] = processed_or(b[x], r[x], v[x], d[x]);
    }

    float_store &_data;
    const bool_store &_bkgr;
    const bool_store &_roi;
    int _nx, _lag;
    std::vector<float> _ring;
};

// Magnitudes of the half-window gradient (half_window_gradient) at every
// pixel, one row at a time from the top; 0 closer than n to an edge.
class half_window_rows {
  public:
    // 1 <= n and 2n + 1 <= both sizes.
    half_window_rows(const float_store &data, int n);
    // The next row. It reads data rows up to n below it, which must not have
    // changed yet.
    const float *next();

    // The sums of the next row instead of its magnitudes, for n <= x < nx - n:
    // R at x is r[x], L at x is r[x - n - 1], B is b[x] and U is u[x] (the
    // same pixels in the same order). False, and nothing summed, for a row
    // closer than n to an edge.
    struct sums {
        const float *r, *b, *u;
    };
    bool next_sums(sums &s);
    // w = 1 / (n (2n + 1)) in float.
    float weight() const { return _w; }

  private:
    float *below(int y);

    const float_store &_data;
    int _n, _nx, _ny, _y = 0;
    float _w;
    std::vector<float> _right, _below, _out;
};

// The same magnitudes made in blocks of rows on the row workers, each row
// summed on its own (U summed again instead of kept), so the same bits. Rows
// too cheap for the workers come from half_window_rows.
class half_window_blocks {
  public:
    // 1 <= n and 2n + 1 <= both sizes.
    half_window_blocks(const float_store &data, int n);
    // The next row. Rows are made a block ahead: it reads data rows up to a
    // block and n below it, which must not have changed yet.
    const float *next();

  private:
    const float_store &_data;
    int _n, _nx, _ny, _y = 0, _first = 0, _block;
    float _w;
    std::vector<float> _rows;    // rows _first ... _first + _block - 1
    std::vector<float> _scratch; // per worker B, U and R
    std::optional<half_window_rows> _plain;
};

} // namespace algo::detail
