/*
 * Smooths an image in place without mixing values from the two sides of a strong edge. In each
 * iteration border_labeller runs morph_filter_set on copies of the current data, marks pixels of
 * high local gradient as lower or upper side, and can then squeeze and expand those marks. The
 * smoothing step reads the finished labels and replaces processed pixels by a middle value or a
 * Gaussian mean of the compatible pixels in their window. The next iteration labels the smoothed
 * result afresh, so labelling has to finish before smoothing writes. border_labels gives the
 * result of a single labelling and leaves the data alone.
 */
#include "algorithms/morphology/morph_border_preserving.h"

#include "algorithms/morphology/morph_filter_set.h"
#include "algorithms/core/progress.h"
#include "count_check.h"
#include "descending_pick.h"
#include "float_math.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int lower_side = 126, upper_side = 254;

// Which centre labels accept a pixel as a window value: bit 0 a centre
// without label, bit 1 a lower-side centre, bit 2 an upper-side centre.
constexpr std::uint8_t takes_none = 1, takes_lower = 2, takes_upper = 4;

// An unlabelled pixel gives 1 | 2 | 4 = 7 and serves every centre, a lower-side pixel gives 2 and
// an upper-side pixel gives 4. An unlabelled centre therefore averages unlabelled pixels only. A
// skipped pixel gives 0, which smooth also uses as its test for leaving a pixel alone.
std::uint8_t accepted_by(bool processed, int label) {
    if (!processed)
        return 0;
    return std::uint8_t((label == 0 ? takes_none : 0) | (label != upper_side ? takes_lower : 0) |
                        (label != lower_side ? takes_upper : 0));
}

// Must stay in step with accepted_by: the bit of a label is always set in the mask of that same
// label, so a processed centre accepts itself.
std::uint8_t centre_bit(int label) {
    return label == 0 ? takes_none : label == lower_side ? takes_lower : takes_upper;
}

// Holds references to the masks, which must outlive it and keep their contents, because the
// processed count is taken once in the constructor and divides the sums of every run.
class border_labeller {
  public:
    border_labeller(const bool_store &bkgr, const bool_store &roi, int h)
        : _bkgr(bkgr), _roi(roi), _nx(bkgr.size[0]), _ny(bkgr.size[1]), _h(h),
          _gm(_nx, _ny), _gd(_nx, _ny), _ge(_nx, _ny), _l(cells()), _l2(cells()) {
        for (int y = 0; y < _ny; ++y)
            for (int x = 0; x < _nx; ++x)
                _n += processed(at(x, y));
    }

    bool any_processed() const { return _n > 0; }
    const std::vector<int> &labels() const { return _l; }
    int expansion_passes() const { return _passes; }

    // The labels of one iteration over the data.
    void run(const float_store &data, bool squeeze, bool expand) {
        // morph_filter_set overwrites its input, so each measure needs its own copy of the data.
        for (auto *g : {&_gm, &_gd, &_ge})
            *g = data;
        std::fill(_l.begin(), _l.end(), 0);
        // Squeezing writes only labelled interior pixels of _l2 but copies back all processed
        // ones, so labels left from an earlier run would reappear here if not cleared.
        std::fill(_l2.begin(), _l2.end(), 0);
        // An odd diameter gives the filter a reach of exactly h: for h = 2, a = 5 and int(5.5) / 2
        // = 2.
        const float a = float(2 * _h + 1);
        // Code 7 is local maximum minus local minimum, code 5 the maximum minus the pixel, and
        // code 6 the pixel minus the minimum.
        morph_filter_set(_gm, _bkgr, _roi, a, 7);
        morph_filter_set(_gd, _bkgr, _roi, a, 5);
        morph_filter_set(_ge, _bkgr, _roi, a, 6);
        threshold_and_label();
        if (squeeze)
            squeeze_labels();
        _passes = 0;
        if (expand)
            expand_labels();
    }

  private:
    std::size_t cells() const { return std::size_t(_nx) * std::size_t(_ny); }
    std::size_t at(int x, int y) const { return std::size_t(y) * std::size_t(_nx) + std::size_t(x); }
    bool processed(std::size_t i) const { return algo::processed(_bkgr.data[i], _roi.data[i]); }
    bool interior(int x, int y) const { return x >= 1 && x <= _nx - 2 && y >= 1 && y <= _ny - 2; }

    // Labels pixels whose gradient lies above the mean plus one standard deviation of the
    // processed pixels. Gradients 0, 0, 0, 8 give mu = 2, sigma = sqrt(48 / 4) = 3.46 and a limit
    // of 5.46, so only the last is labelled.
    void threshold_and_label() {
        float sum = 0;
        for (std::size_t i = 0; i < cells(); ++i)
            if (processed(i))
                sum += _gm.data[i];
        const float mu = sum / float(_n);
        float squares = 0;
        for (std::size_t i = 0; i < cells(); ++i)
            if (processed(i))
                squares += (_gm.data[i] - mu) * (_gm.data[i] - mu);
        const float sigma = std::sqrt(squares / float(_n));
        const float limit = sigma + mu;
        for (std::size_t i = 0; i < cells(); ++i) {
            float g = _gm.data[i] - limit;
            if (g < 0)
                g = 0;
            // The small margin keeps a flat image, where gradient and limit are both 0, free of
            // labels. With a local range of 10 to 50, a pixel of 40 has 30 >= 10 and is upper, one
            // of 20 has 10 < 30 and is lower; a tie at 30 goes to upper.
            _l[i] = g < 0.001f ? 0 : _ge.data[i] >= _gd.data[i] ? upper_side : lower_side;
        }
        // Edge pixels lack a full neighbourhood and the squeeze loop does not visit them, so they
        // start at 0; expansion may still label them.
        for (int x = 0; x < _nx; ++x)
            _l[at(x, 0)] = _l[at(x, _ny - 1)] = 0;
        for (int y = 0; y < _ny; ++y)
            _l[at(0, y)] = _l[at(_nx - 1, y)] = 0;
    }

    // Passes until one changes nothing; labels only ever fall to 0.
    void squeeze_labels() {
        // A label survives while one of its eight neighbours has the opposite label. In an
        // isolated row 254 254 126 the first pixel falls to 0 in pass one, the other two hold each
        // other, and pass two ends the loop.
        for (bool changed = true; changed;) {
            changed = false;
            for (int y = 1; y < _ny - 1; ++y)
                for (int x = 1; x < _nx - 1; ++x) {
                    const std::size_t i = at(x, y);
                    if (!processed(i) || _l[i] == 0)
                        continue;
                    int opposite = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int l = _l[at(x + dx, y + dy)];
                            opposite += (dx || dy) && l != 0 && l != _l[i];
                        }
                    // Written to the second buffer so that the outcome of a pass does not depend
                    // on scan order.
                    _l2[i] = opposite > 0 ? _l[i] : 0;
                }
            for (std::size_t i = 0; i < cells(); ++i)
                if (processed(i)) {
                    changed |= _l[i] != _l2[i];
                    _l[i] = _l2[i];
                }
        }
    }

    // In row order, so a neighbour reached from several sides takes the last:
    // below over right over left over above.
    void expand_labels() {
        _l2 = _l;
        // Steps from interior pixels reach the edges but not the corners; without a seed, a
        // processed corner would stay unlabelled and hold the loop until its pass limit. The
        // corners are not interior, so they spread nothing themselves.
        if (cells() > 0)
            _l2[at(0, 0)] = _l2[at(_nx - 1, 0)] = _l2[at(0, _ny - 1)] = _l2[at(_nx - 1, _ny - 1)] =
                lower_side;
        const std::ptrdiff_t row = _nx;
        const std::ptrdiff_t order[4] = {row, -row, 1, -1};
        std::int64_t unlabelled = 0;
        // Reading _l and writing _l2 moves labels one pixel per pass. With h = 2 there are at most
        // 3 passes, fewer once every processed pixel has a label.
        do {
            for (int y = 1; y < _ny - 1; ++y)
                for (int x = 1; x < _nx - 1; ++x) {
                    const std::size_t i = at(x, y);
                    if (!processed(i) || _l[i] == 0)
                        continue;
                    for (std::ptrdiff_t step : order) {
                        const std::size_t j = std::size_t(std::ptrdiff_t(i) + step);
                        if (_l[j] == 0)
                            _l2[j] = _l[i];
                    }
                }
            unlabelled = 0;
            for (std::size_t i = 0; i < cells(); ++i)
                unlabelled += processed(i) && _l2[i] == 0;
            _l = _l2;
            ++_passes;
        } while (_passes < _h + 1 && unlabelled > 0);
    }

    const bool_store &_bkgr;
    const bool_store &_roi;
    // Declared ahead of the stores and label vectors, whose initialisers take their sizes from _nx
    // and _ny.
    int _nx, _ny, _h;
    std::int64_t _n = 0;
    float_store _gm, _gd, _ge;
    std::vector<int> _l, _l2;
    int _passes = 0;
};

// The window of a pixel clipped to the image, and its Gaussian weights.
struct smoothing_window {
    // Offsets beyond the image size can never be used, so the reach is capped at nx - 1 and ny -
    // 1. Declared before weight, which is sized from them.
    int hx, hy; // reach in columns and rows
    std::vector<float> weight;

    smoothing_window(int h, int nx, int ny)
        : hx(std::min(h, nx - 1)), hy(std::min(h, ny - 1)),
          weight(std::size_t(2 * hx + 1) * std::size_t(2 * hy + 1)) {
        const float fh = float(h);
        for (int dy = -hy; dy <= hy; ++dy)
            for (int dx = -hx; dx <= hx; ++dx) {
                const float a = float(dx) / fh, b = float(dy) / fh;
                // Divided by the unclipped h, so clipping does not alter the weights, and h must
                // not be 0. For h = 2, one column aside weighs exp(-0.25) = 0.78 and the offset
                // (2, 2) exp(-2) = 0.14.
                weight[index(dx, dy)] = algo::detail::exp_float(-(a * a) - (b * b));
            }
    }
    std::size_t index(int dx, int dy) const {
        return std::size_t(dy + hy) * std::size_t(2 * hx + 1) + std::size_t(dx + hx);
    }
};

void smooth(float_store &data, const bool_store &bkgr, const bool_store &roi,
            const std::vector<int> &labels, int kind, const smoothing_window &win,
            algo::library_progress &bar, std::int64_t done, std::int64_t rows) {
    const int nx = data.size[0], ny = data.size[1];
    // A snapshot of the input: the rows write into data, and their neighbours must still see the
    // old values.
    std::vector<float> v(std::size_t(nx) * std::size_t(ny));
    std::vector<std::uint8_t> accept(v.size());
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            v[i] = d[x];
            accept[i] = accepted_by(algo::processed(b[x], r[x]), labels[i]);
        }
    }
    // Rows depend only on V and the labels, so they may run on several threads.
    std::vector<std::vector<float>> values(std::size_t(algo::detail::row_workers()),
                                           std::vector<float>(win.weight.size()));
    // Each worker fills its own buffer, which has room for a whole window.
    auto row = [&](int worker, int y) {
        float *buffer = values[std::size_t(worker)].data();
        float *out = data.row(y);
        const int y0 = std::max(0, y - win.hy), y1 = std::min(ny - 1, y + win.hy);
        for (int x = 0; x < nx; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            if (!accept[i])
                continue;
            const std::uint8_t bit = centre_bit(labels[i]);
            const int x0 = std::max(0, x - win.hx), x1 = std::min(nx - 1, x + win.hx);
            if (kind == 1) {
                int k = 0;
                for (int qy = y0; qy <= y1; ++qy) {
                    const std::size_t r = std::size_t(qy) * std::size_t(nx);
                    for (int qx = x0; qx <= x1; ++qx)
                        if (accept[r + std::size_t(qx)] & bit)
                            buffer[k++] = v[r + std::size_t(qx)];
                }
                // k is at least 1, as the centre accepts itself.
                out[x] = algo::detail::descending_middle(buffer, k);
            } else {
                // Skipped pixels add +0, which leaves sums that start at +0 as they are.
                float s = 0, sw = 0;
                for (int qy = y0; qy <= y1; ++qy) {
                    const std::size_t r = std::size_t(qy) * std::size_t(nx);
                    // Starts at the weight of the first column inside the image: for x = 1 and hx
                    // = 3, x0 is 0 and w[0] belongs to dx = -1.
                    const float *w = win.weight.data() + win.index(x0 - x, qy - y);
                    const float *vr = v.data() + r;
                    const std::uint8_t *ar = accept.data() + r;
                    for (int qx = x0; qx <= x1; ++qx) {
                        const bool take = (ar[qx] & bit) != 0;
                        const float wq = w[qx - x0];
                        s += take ? wq * vr[qx] : 0.0f;
                        sw += take ? wq : 0.0f;
                    }
                }
                // The centre's own weight is always in sw, so the divisor is not 0.
                out[x] = s / sw;
            }
        }
    };
    // Progress counts over all iterations: with 100 rows and 3 iterations, the second starts from
    // 100 of 300.
    algo::detail::for_rows(ny, std::int64_t(nx) * std::int64_t(win.weight.size()), row,
                           [&](int y) { bar.set_done(done + y, rows); });
}

} // namespace

void morph_border_preserving(float_store &data, const bool_store &background,
                             const bool_store &roi, int kind, bool squeeze, bool expand,
                             int iterations, int diameter) {
    algo::detail::require_masks(data, background, roi);
    algo::library_progress bar(algo::filter_bar_box);
    // Diameters 4 and 5 both give h = 2, a window of 5 by 5; anything below 2 gives h < 1 and
    // leaves the data unchanged.
    const int h = diameter / 2;
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || h < 1 || (kind != 1 && kind != 2) || nx <= 0 || ny <= 0)
        return;
    border_labeller labeller(background, roi, h);
    // Without a processed pixel the deviation would divide by zero; nothing changes.
    if (!labeller.any_processed())
        return;
    const smoothing_window win(h, nx, ny);
    const std::int64_t rows = std::int64_t(ny) * iterations;
    for (int it = 0; it < iterations; ++it) {
        labeller.run(data, squeeze, expand);
        smooth(data, background, roi, labeller.labels(), kind, win, bar, std::int64_t(it) * ny,
               rows);
    }
}

namespace algo::detail {

// Returns one label per pixel in row order, or an empty vector when h < 1, the image is empty or
// no pixel is processed. In those cases expansion_passes is not written; without expand it
// receives 0.
std::vector<int> border_labels(const float_store &data, const bool_store &background,
                               const bool_store &roi, bool squeeze, bool expand, int diameter,
                               int *expansion_passes) {
    require_masks(data, background, roi);
    const int h = diameter / 2;
    if (h < 1 || data.size[0] <= 0 || data.size[1] <= 0)
        return {};
    border_labeller labeller(background, roi, h);
    if (!labeller.any_processed())
        return {};
    labeller.run(data, squeeze, expand);
    if (expansion_passes)
        *expansion_passes = labeller.expansion_passes();
    return labeller.labels();
}

} // namespace algo::detail
