#include "algorithms/morphology/mask_morphology.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#include "api/wide_loops.h"

// The padded copies of the plain loops are not needed: a growth is written
// row by row into the mask as soon as no later row reads the old row, and the
// majority filter keeps its new rows in a ring until then. Growths over the
// square run as a column pass and a row pass whose windows are exact unions,
// so every form here sets the same pixels as the plain loops.

namespace {

using byte = std::uint8_t;

inline const byte *bytes(const bool *p) {
    return reinterpret_cast<const byte *>(p);
}
inline byte *bytes(bool *p) {
    return reinterpret_cast<byte *>(p);
}

bool mixed(const bool_store &mask) {
    return mask_any_set(mask) && mask_any_clear(mask);
}

// True when one of n bytes is set.
bool any_set(const byte *p, int n) {
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        if (w[0] | w[1] | w[2] | w[3])
            return true;
    }
    for (; i < n; ++i)
        if (p[i])
            return true;
    return false;
}

struct growth {
    bool changed = false;
    bool uniform = true; // the mask now holds only `value`
};

// Per column, the rows since the newest `value` row among the rows entered so
// far (rows past the bottom enter as rows without it); T's largest value
// stands for none and must stay above 2 rv. Row y + rv enters just before
// row y is written, so every row enters unchanged.
template <class T> class column_ages {
  public:
    static constexpr T none = std::numeric_limits<T>::max();

    explicit column_ages(int n) : _age(std::size_t(n), none) {}

    void enter(const byte *row, byte value) {
        T *__restrict a = _age.data();
        for (std::size_t x = 0; x < _age.size(); ++x)
            a[x] = row[x] == value ? T(0) : T(a[x] + (a[x] != none));
    }
    void enter_nothing() {
        T *__restrict a = _age.data();
        for (std::size_t x = 0; x < _age.size(); ++x)
            a[x] = T(a[x] + (a[x] != none));
    }
    // Column x holds `value` within `span` rows of the newest row entered.
    bool near(int x, T span) const { return _age[std::size_t(x)] <= span; }

  private:
    std::vector<T> _age;
};

// Doubles the runs of p in place until they are the widest power of two
// within `width`; returns that run. Then p[i] | p[i + width - run] is the
// union of the window of `width` starting at i.
inline int double_runs(byte *__restrict p, int len, int width) {
    int run = 1;
    for (; 2 * run <= width; run *= 2)
        for (int i = 0; i + 2 * run <= len; ++i)
            p[i] |= p[i + run];
    return run;
}

// One growth of the `value` pixels in place, row by row from the top, by a
// square of half-width `reach` or a plus of arms `reach`.
template <class T> growth grow_pass(bool_store &mask, bool value, bool plus, int reach) {
    const int nx = mask.size[0], ny = mask.size[1];
    const byte v = value;
    const int rv = std::min(reach, ny), rh = std::min(reach, nx);
    const T span = T(2 * rv);
    const int width = 2 * rh + 1, len = nx + 2 * rh;
    column_ages<T> ages(nx);
    // The row window: rh pixels of nothing on either side.
    std::vector<byte> pad(std::size_t(len), 0);
    byte *__restrict p = pad.data();
    growth g;
    auto enter = [&](int e) {
        if (e < ny)
            ages.enter(bytes(mask.row(e)), v);
        else
            ages.enter_nothing();
    };
    for (int e = 0; e < rv; ++e)
        enter(e);
    for (int y = 0; y < ny; ++y) {
        enter(y + rv);
        byte *__restrict row = bytes(mask.row(y));
        std::fill_n(p, rh, byte(0));
        std::fill_n(p + rh + nx, rh, byte(0));
        // The square spreads the column hits along the row, the plus the
        // row's own pixels.
        for (int x = 0; x < nx; ++x)
            p[rh + x] = plus ? byte(row[x] == v) : byte(ages.near(x, span));
        const int shift = width - double_runs(p, len, width);
        byte changed = 0, all = 1;
        for (int x = 0; x < nx; ++x) {
            const byte hit = p[x] | p[x + shift] | (plus & ages.near(x, span));
            const byte now = hit ? v : row[x];
            changed |= now ^ row[x];
            all &= byte(now == v);
            row[x] = now;
        }
        g.changed |= changed != 0;
        g.uniform &= all != 0;
    }
    return g;
}

// Byte ages while 2 rv fits below 255.
QOR_WIDE_FLAT_LOOPS growth
grow_pass_near(bool_store &mask, bool value, bool plus, int reach) {
    return grow_pass<std::uint8_t>(mask, value, plus, reach);
}
QOR_WIDE_FLAT_LOOPS growth
grow_pass_far(bool_store &mask, bool value, bool plus, int reach) {
    return grow_pass<std::uint32_t>(mask, value, plus, reach);
}

growth grow_once(bool_store &mask, bool value, bool plus, int reach) {
    if (2 * std::min(reach, mask.size[1]) < 255)
        return grow_pass_near(mask, value, plus, reach);
    return grow_pass_far(mask, value, plus, reach);
}

// The growths of one call: the square for k iterations is the square of k
// times the half-width (the straight path between two pixels stays inside
// the image), the plus is repeated until nothing changes.
growth grow(bool_store &mask, bool value, int type, int iterations, int r) {
    const int nx = mask.size[0], ny = mask.size[1];
    if (type == 8) {
        const long long reach = std::min<long long>(1LL * iterations * r, std::max(nx, ny));
        return grow_once(mask, value, false, int(reach));
    }
    growth all;
    for (int i = 0; i < iterations; ++i) {
        const growth g = grow_once(mask, value, true, std::min(r, std::max(nx, ny)));
        all.changed |= g.changed;
        all.uniform = g.uniform;
        if (!g.changed || g.uniform)
            break;
    }
    return all;
}

bool valid(int type, int iterations, int r) {
    return r >= 1 && iterations >= 1 && (type == 8 || type == 4);
}

// The padded copy of wipe_closed_regions: 1 where the mask holds the value
// that is wiped, a frame of 0 around it, and the set pixels counted per row.
class wipe_frame {
  public:
    wipe_frame(const bool_store &mask, bool value)
        : _w(mask.size[0] + 2), _h(mask.size[1] + 2), _p(std::size_t(_w) * _h, 0),
          _count(std::size_t(_h), 0) {
        for (int y = 0; y < mask.size[1]; ++y) {
            const byte *m = bytes(mask.row(y));
            byte *p = row(y + 1) + 1;
            for (int x = 0; x < mask.size[0]; ++x)
                p[x] = m[x] == byte(value);
            _count[std::size_t(y) + 1] = std::count(p, p + mask.size[0], byte(1));
        }
    }

    // One scan of every pixel; true when it wiped anything.
    bool scan(int r) {
        bool wiped = false;
        for (int cy = 0; cy < _h; ++cy)
            for (int cx = 0; cx < _w && _count[cy] > 0; ++cx)
                if (row(cy)[cx])
                    wiped |= try_boxes(cx, cy, r);
        return wiped;
    }

    void write_back(bool_store &mask, bool value) const {
        for (int y = 0; y < mask.size[1]; ++y) {
            const byte *p = row(y + 1) + 1;
            bool *m = mask.row(y);
            for (int x = 0; x < mask.size[0]; ++x)
                m[x] = p[x] ? value : !value;
        }
    }

  private:
    byte *row(int y) { return _p.data() + std::size_t(y) * _w; }
    const byte *row(int y) const { return _p.data() + std::size_t(y) * _w; }

    bool try_boxes(int cx, int cy, int r) {
        bool wiped = false;
        for (int m = 1; m <= r; m += 1 + m / 20) {
            const int y0 = std::max(cy - m, 0), y1 = std::min(cy + m, _h - 1);
            const int x0 = std::max(cx - m, 0), x1 = std::min(cx + m, _w - 1);
            if (border_clear(x0, y0, x1, y1))
                wiped |= clear(x0, y0, x1, y1);
            // The box is the whole frame: larger ones are the same box.
            if (x0 == 0 && y0 == 0 && x1 == _w - 1 && y1 == _h - 1)
                break;
        }
        return wiped;
    }

    bool border_clear(int x0, int y0, int x1, int y1) const {
        for (int y : {y0, y1})
            if (_count[y] > 0 && any_set(row(y) + x0, x1 - x0 + 1))
                return false;
        for (int y = y0 + 1; y < y1; ++y)
            if (_count[y] > 0 && (row(y)[x0] | row(y)[x1]))
                return false;
        return true;
    }

    bool clear(int x0, int y0, int x1, int y1) {
        bool any = false;
        for (int y = y0; y <= y1; ++y) {
            if (_count[y] == 0)
                continue;
            byte *p = row(y) + x0;
            const std::ptrdiff_t n = std::count(p, p + (x1 - x0 + 1), byte(1));
            if (n == 0)
                continue;
            std::fill_n(p, x1 - x0 + 1, byte(0));
            _count[y] -= n;
            any = true;
        }
        return any;
    }

    const int _w, _h;
    std::vector<byte> _p;
    std::vector<std::ptrdiff_t> _count;
};

// One majority iteration; true when a pixel changed. T holds counts up to
// nx * ny.
template <class T> bool majority_pass(bool_store &mask, bool square, int r) {
    const int nx = mask.size[0], ny = mask.size[1];
    const int rv = std::min(r, ny), rh = std::min(r, nx);
    // Half the number of the element's other pixels; a count never reaches
    // a larger one.
    const long long element_half = square ? 2LL * r * (r + 1) : 2LL * r;
    const T half = T(std::min<long long>(element_half, std::numeric_limits<T>::max()));
    // A row is read last when it leaves the column windows, lag rows later;
    // the new rows wait in a ring until then.
    const int lag = rv + 1, slots = std::min(lag + 1, ny);
    std::vector<byte> ring(std::size_t(slots) * nx);
    std::vector<T> column(std::size_t(nx), 0);
    // Sums of the row window's terms before each position, from -rh to
    // nx + rh, flat beyond the row: across[x] = before[x + 2rh + 1] - before[x].
    std::vector<T> before(std::size_t(nx) + 2 * rh + 2);
    T *__restrict col = column.data();
    T *__restrict b = before.data();
    auto slot = [&](int y) { return ring.data() + std::size_t(y % slots) * nx; };
    auto commit = [&](int y) { std::copy_n(slot(y), nx, bytes(mask.row(y))); };
    auto add = [&](int y, T sign) {
        const byte *__restrict row = bytes(mask.row(y));
        for (int x = 0; x < nx; ++x)
            col[x] += sign * T(row[x]);
    };
    for (int y = 0; y < rv; ++y)
        add(y, 1);
    byte changed = 0;
    for (int y = 0; y < ny; ++y) {
        if (y + rv < ny)
            add(y + rv, 1);
        if (y - rv - 1 >= 0)
            add(y - rv - 1, -1);
        const byte *__restrict own = bytes(mask.row(y));
        // The terms: the column counts (square) or the row itself (plus).
        T sum = 0;
        std::fill_n(b, rh + 1, T(0));
        for (int x = 0; x < nx; ++x) {
            sum += square ? col[x] : T(own[x]);
            b[rh + 1 + x] = sum;
        }
        std::fill_n(b + rh + 1 + nx, rh, sum);
        byte *__restrict out = slot(y);
        for (int x = 0; x < nx; ++x) {
            const T across = b[x + 2 * rh + 1] - b[x];
            const T count = square ? across - own[x] : across + col[x] - 2 * own[x];
            const byte now = count > half ? 1 : count < half ? 0 : own[x];
            changed |= now ^ own[x];
            out[x] = now;
        }
        if (y - lag >= 0)
            commit(y - lag);
    }
    for (int y = std::max(ny - lag, 0); y < ny; ++y)
        commit(y);
    return changed != 0;
}

QOR_WIDE_FLAT_LOOPS bool majority_once(bool_store &mask,
                                                                              bool square, int r) {
    if (mask.count < std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return majority_pass<std::int32_t>(mask, square, r);
    return majority_pass<std::int64_t>(mask, square, r);
}

} // namespace

void wipe_closed_regions(bool_store &mask, bool value, int iterations, int diameter) {
    const int r = diameter / 2;
    if (r < 1 || iterations < 1 || mask.count == 0)
        return;
    wipe_frame frame(mask, value);
    // A scan that wipes nothing leaves the next scan the same frame.
    for (int i = 0; i < iterations; ++i)
        if (!frame.scan(r))
            break;
    frame.write_back(mask, value);
}

void mask_dilate(bool_store &mask, bool value, int type, int iterations, int diameter) {
    const int r = diameter / 2;
    if (valid(type, iterations, r) && mixed(mask))
        grow(mask, value, type, iterations, r);
}

void mask_open_close(bool_store &mask, int kind, int type, int iterations, int diameter) {
    static constexpr bool closing[] = {true, false}, opening[] = {false, true},
                          both[] = {false, true, true, false};
    const int r = diameter / 2;
    if (kind < 0 || kind > 2 || !valid(type, 1, r) || !mixed(mask))
        return;
    const bool *order = kind == 0 ? closing : kind == 1 ? opening : both;
    const int n = kind == 2 ? 4 : 2;
    // Once a growth makes the mask uniform the rest do nothing; once a round
    // changes nothing the next rounds do the same.
    for (int i = 0; i < iterations; ++i) {
        bool changed = false;
        for (int k = 0; k < n; ++k) {
            const growth g = grow(mask, order[k], type, 1, r);
            changed |= g.changed;
            if (g.uniform)
                return;
        }
        if (!changed)
            return;
    }
}

void mask_majority_filter(bool_store &mask, int type, int iterations, int diameter) {
    const int r = diameter / 2;
    if (!valid(type, iterations, r) || !mixed(mask))
        return;
    for (int i = 0; i < iterations; ++i)
        if (!majority_once(mask, type == 8, r))
            break;
}
