#include "algorithms/core/mask_smoothing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

// A pixel changes in a pass only when its own count changed since the pass
// before, that is when a neighbour changed in it. So the first pass visits every
// pixel and each later pass only the neighbours of the last pass's changes,
// which gives the same masks as visiting all pixels every pass.
//
// A pass first marks its changes, reading the masks as they stood when it
// began, and applies them afterwards: that is the snapshot. Changes and the
// pixels to visit are kept as bit sets (pixel y * nx + x), walked in order.
class outline_passes {
public:
    outline_passes(bool_store& m, const bool_store& o, bool clear, int k)
        : _m(m), _o(o), _clear(clear), _nx(m.size[0]), _ny(m.size[1]), _changed(words(m.count)),
          _queued(words(m.count)) {
        const int border = std::max(k - 3, 0), corner = std::max(k - 5, 0);
        if (clear) {
            // Clear when d >= threshold: the smallest threshold that applies.
            _limit[0] = k;
            _limit[1] = std::min(k, border);
            _limit[2] = std::min(_limit[1], corner + 1);
        } else {
            // Set when d <= threshold: the largest that applies.
            _limit[0] = k;
            _limit[1] = std::max(k, border);
            _limit[2] = std::max(_limit[1], corner);
        }
    }

    void run() {
        first_pass();
        while (_changed.any()) {
            apply_and_queue_neighbours();
            _queued.take_each([&](std::size_t k) {
                const int x = int(k % std::size_t(_nx)), y = int(k / std::size_t(_nx));
                if (_o(x, y) && _m(x, y) == _clear && changes(neighbours(x, y), x, y))
                    _changed.set(k);
            });
        }
    }

private:
    // A set of pixel indices that also knows the range of words it may use.
    class bit_set {
    public:
        explicit bit_set(std::size_t n) : _bits(n, 0) {}
        void set(std::size_t k) {
            const std::size_t w = k / 64;
            _bits[w] |= std::uint64_t(1) << (k % 64);
            _lo = std::min(_lo, w);
            _hi = std::max(_hi, w + 1);
        }
        bool any() const { return _lo < _hi; }
        // Calls f(k) for each member in increasing order and empties the set.
        template <class F>
        void take_each(F f) {
            const std::size_t lo = _lo, hi = _hi;
            _lo = _bits.size();
            _hi = 0;
            for (std::size_t w = lo; w < hi; ++w)
                for (std::uint64_t b = _bits[w]; b != 0; b &= b - 1)
                    f(w * 64 + std::size_t(std::countr_zero(b)));
            std::fill(_bits.begin() + std::ptrdiff_t(lo), _bits.begin() + std::ptrdiff_t(hi), 0);
        }

    private:
        std::vector<std::uint64_t> _bits;
        std::size_t _lo = _bits.size(), _hi = 0;
    };

    static std::size_t words(std::uint64_t count) { return std::size_t((count + 63) / 64); }
    std::size_t index(int x, int y) const {
        return std::size_t(y) * std::size_t(_nx) + std::size_t(x);
    }

    // Neighbours inside the image that lie outside M and inside O.
    int neighbours(int x, int y) const {
        int d = 0;
        for (int j = std::max(y - 1, 0); j <= std::min(y + 1, _ny - 1); ++j) {
            const bool* mr = _m.row(j);
            const bool* orow = _o.row(j);
            for (int i = std::max(x - 1, 0); i <= std::min(x + 1, _nx - 1); ++i)
                d += (i != x || j != y) && !mr[i] && orow[i];
        }
        return d;
    }

    // neighbours() away from the border, without bounds tests.
    int inner_neighbours(int x, int y) const {
        int d = 0;
        for (int j = y - 1; j <= y + 1; ++j) {
            const bool* mr = _m.row(j) + x;
            const bool* orow = _o.row(j) + x;
            d += (!mr[-1] & orow[-1]) + (!mr[1] & orow[1]) + (j != y && !mr[0] & orow[0]);
        }
        return d;
    }

    bool changes(int d, int x, int y) const {
        const bool edge_x = x == 0 || x == _nx - 1, edge_y = y == 0 || y == _ny - 1;
        const int limit = _limit[edge_x && edge_y ? 2 : (edge_x || edge_y ? 1 : 0)];
        return _clear ? d >= limit : d <= limit;
    }

    void first_pass() {
        for (int y = 0; y < _ny; ++y) {
            const bool* mr = _m.row(y);
            const bool* orow = _o.row(y);
            const bool inner_row = y > 0 && y < _ny - 1;
            for (int x = 0; x < _nx; ++x) {
                if (!orow[x] || mr[x] != _clear)
                    continue;
                const int d =
                    inner_row && x > 0 && x < _nx - 1 ? inner_neighbours(x, y) : neighbours(x, y);
                if (changes(d, x, y))
                    _changed.set(index(x, y));
            }
        }
    }

    void apply_and_queue_neighbours() {
        _changed.take_each([&](std::size_t k) {
            const int x = int(k % std::size_t(_nx)), y = int(k / std::size_t(_nx));
            _m(x, y) = !_clear;
            for (int j = std::max(y - 1, 0); j <= std::min(y + 1, _ny - 1); ++j)
                for (int i = std::max(x - 1, 0); i <= std::min(x + 1, _nx - 1); ++i)
                    _queued.set(index(i, j));
        });
    }

    bool_store& _m;
    const bool_store& _o;
    const bool _clear;
    const int _nx, _ny;
    int _limit[3];
    bit_set _changed, _queued;
};

void by_neighbours(bool_store& m, const bool_store& o, int k, bool clear) {
    if (k < 0 || !masked_ops::same_sizes(m, o) || m.count == 0)
        return;
    outline_passes(m, o, clear, k).run();
}

} // namespace

void mask_clear_by_neighbours(bool_store& m, const bool_store& o, int k) {
    by_neighbours(m, o, k, true);
}

void mask_set_by_neighbours(bool_store& m, const bool_store& o, int k) {
    by_neighbours(m, o, k, false);
}

void background_smooth(bool_store& bkgr, const bool_store& roi) {
    mask_clear_by_neighbours(bkgr, roi, 5);
    mask_set_by_neighbours(bkgr, roi, 2);
}

void background_smooth_inverted(bool_store& bkgr, const bool_store& roi) {
    invert_mask(bkgr);
    background_smooth(bkgr, roi);
    invert_mask(bkgr);
}
