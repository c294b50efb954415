#include "square_median.h"

#include "algorithms/row_workers.h"
#include "algorithms/sorting.h"
#include "x86_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace algo::detail {
namespace {

// A tile's side is at most 255 pixels, so its ranks fit 16 bits with one
// value to spare for NaN, which takes no rank.
constexpr int largest_side = 255;
constexpr std::uint16_t no_rank = 0xFFFF;
constexpr int group_shift = 9; // the ranks are counted in groups of 512

// Unsigned order of the keys is the order of the values (-0 before +0).
inline std::uint32_t order_key(float v) {
    const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

inline float key_value(std::uint32_t k) {
    return std::bit_cast<float>((k & 0x80000000u) ? (k ^ 0x80000000u) : ~k);
}

// The position of set bit k (from 0, lowest first) of w, which has more than
// k set bits.
inline int set_bit_at(std::uint64_t w, int k) {
    int at = 0;
    for (int half = 32; half > 0; half >>= 1) {
        const int c = std::popcount(w & ((std::uint64_t(1) << half) - 1));
        if (k >= c) {
            k -= c;
            w >>= half;
            at += half;
        }
    }
    return at;
}

struct scratch {
    std::vector<std::uint64_t> items, spare, bits;
    std::vector<std::uint16_t> rank;
    std::vector<float> value, heap;
    std::vector<std::int32_t> group;
    std::vector<std::uint32_t> counts;
};

struct tile {
    int x0, y0, w, h; // its first output pixel and its outputs
};

// Items are key << 16 | cell; sorted by key (stable, so ties keep cell order)
// in three passes of 11, 11 and 10 bits, skipping a pass whose digit is
// shared by all. The result is in s.items.
void sort_by_key(scratch &s, int count) {
    constexpr int shifts[3] = {16, 27, 38};
    constexpr std::uint64_t masks[3] = {2047, 2047, 1023};
    s.counts.assign(3 * 2048, 0);
    std::uint32_t *h = s.counts.data();
    const std::uint64_t *a = s.items.data();
    for (int i = 0; i < count; ++i) {
        const std::uint64_t v = a[i];
        ++h[(v >> 16) & 2047];
        ++h[2048 + ((v >> 27) & 2047)];
        ++h[4096 + ((v >> 38) & 1023)];
    }
    for (int p = 0; p < 3; ++p) {
        std::uint32_t *c = h + 2048 * p;
        const int shift = shifts[p];
        const std::uint64_t mask = masks[p];
        if (c[(s.items[0] >> shift) & mask] == std::uint32_t(count))
            continue;
        std::uint32_t sum = 0;
        for (int d = 0; d < 2048; ++d)
            sum += std::exchange(c[d], sum);
        const std::uint64_t *from = s.items.data();
        std::uint64_t *to = s.spare.data();
        for (int i = 0; i < count; ++i) {
            const std::uint64_t v = from[i];
            to[c[(v >> shift) & mask]++] = v;
        }
        std::swap(s.items, s.spare);
    }
}

// The heap sort's median of the window around (x, y), in window order.
float heap_median(const float_store &in, int x, int y, int hw, std::vector<float> &heap) {
    const int n = 2 * hw + 1, m = n * n;
    heap.resize(std::size_t(m) + 1);
    int i = 0;
    for (int r = y - hw; r <= y + hw; ++r) {
        const float *p = in.row(r);
        for (int c = x - hw; c <= x + hw; ++c)
            heap[std::size_t(++i)] = p[c];
    }
    heapsort_floats(m, heap);
    return heap[std::size_t((m + 1) / 2)];
}

// One tile: its input (outputs and a margin of hw) is ranked; the window then
// walks the outputs row by row, turning at each row's end, and each step
// changes the ranks of one leaving and one entering line of the window.
[[gnu::always_inline]] inline void run_tile(const float_store &in, float_store &out, int hw,
                                            const tile &t, scratch &s) {
    const int n = 2 * hw + 1, W = t.w + 2 * hw, H = t.h + 2 * hw, cells = W * H;
    s.items.resize(std::size_t(cells));
    s.spare.resize(std::size_t(cells));
    s.rank.resize(std::size_t(cells));
    s.value.resize(std::size_t(cells));
    int count = 0;
    for (int r = 0; r < H; ++r) {
        const float *p = in.row(t.y0 - hw + r) + (t.x0 - hw);
        std::uint16_t *q = s.rank.data() + std::size_t(r) * std::size_t(W);
        for (int c = 0; c < W; ++c) {
            if (std::isnan(p[c])) {
                q[c] = no_rank;
                continue;
            }
            s.items[std::size_t(count++)] =
                std::uint64_t(order_key(p[c])) << 16 | std::uint64_t(r * W + c);
        }
    }
    if (count > 0)
        sort_by_key(s, count);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t v = s.items[std::size_t(i)];
        s.rank[std::size_t(v & 0xFFFF)] = std::uint16_t(i);
        s.value[std::size_t(i)] = key_value(std::uint32_t(v >> 16));
    }
    const int words = (count + 63) / 64;
    s.bits.assign(std::size_t(words) + 1, 0);
    s.group.assign(std::size_t(words >> (group_shift - 6)) + 1, 0);
    std::uint64_t *bits = s.bits.data();
    std::int32_t *group = s.group.data();
    const std::uint16_t *rank = s.rank.data();
    int nan = 0;
    auto add = [&](int cell) {
        const int r = rank[cell];
        if (r == no_rank) {
            ++nan;
            return;
        }
        bits[r >> 6] ^= std::uint64_t(1) << (r & 63);
        ++group[r >> group_shift];
    };
    auto drop = [&](int cell) {
        const int r = rank[cell];
        if (r == no_rank) {
            --nan;
            return;
        }
        bits[r >> 6] ^= std::uint64_t(1) << (r & 63);
        --group[r >> group_shift];
    };
    const int k = (n * n + 1) / 2 - 1;
    auto emit = [&](int u, int v) {
        float m = 0;
        if (nan == 0) { // n^2 ranks are set: the walks below end inside
            int left = k, g = 0;
            while (group[g] <= left)
                left -= group[g++];
            int w = g << (group_shift - 6);
            for (;;) {
                const int c = std::popcount(bits[w]);
                if (c > left)
                    break;
                left -= c;
                ++w;
            }
            m = s.value[std::size_t(w * 64 + set_bit_at(bits[w], left))];
        }
        // The sign of a zero middle, and any window with NaN, are the heap
        // sort's to decide.
        if (nan != 0 || m == 0.0f)
            m = heap_median(in, t.x0 + u, t.y0 + v, hw, s.heap);
        out.row(t.y0 + v)[t.x0 + u] = m;
    };

    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            add(r * W + c);
    int u = 0;
    for (int v = 0; v < t.h; ++v) {
        if (v > 0) {
            const int top = (v - 1) * W + u, bottom = (v + n - 1) * W + u;
            for (int c = 0; c < n; ++c) {
                drop(top + c);
                add(bottom + c);
            }
        }
        const bool rightward = v % 2 == 0;
        for (int i = 0;; ++i) {
            emit(u, v);
            if (i + 1 == t.w)
                break;
            const int base = v * W + u;
            if (rightward) {
                for (int r = 0; r < n; ++r) {
                    drop(base + r * W);
                    add(base + r * W + n);
                }
                ++u;
            } else {
                for (int r = 0; r < n; ++r) {
                    drop(base + r * W + n - 1);
                    add(base + r * W - 1);
                }
                --u;
            }
        }
    }
}

void run_tile_plain(const float_store &in, float_store &out, int hw, const tile &t,
                    scratch &s) {
    run_tile(in, out, hw, t, s);
}

#ifdef VARNOK_X86_HAND_LANES
__attribute__((target("popcnt"))) void run_tile_popcnt(const float_store &in, float_store &out,
                                                        int hw, const tile &t, scratch &s) {
    run_tile(in, out, hw, t, s);
}

bool cpu_has_popcnt() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("popcnt"));
    }();
    return yes;
}
#endif

} // namespace

bool square_medians_take(int hw) {
    return hw >= 1 && hw <= 63;
}

void square_medians(const float_store &in, float_store &out, int hw) {
    const int nx = in.size[0], ny = in.size[1];
    const int n = 2 * hw + 1;
    if (!square_medians_take(hw) || n > nx || n > ny)
        return;
    // Larger tiles rank fewer margin pixels per output, smaller ones keep the
    // bit set short.
    const int side = std::min(largest_side, std::max(128, 4 * n));
    const int step = side - 2 * hw;
    const int ox = nx - 2 * hw, oy = ny - 2 * hw; // outputs per row and column
    const int across = (ox + step - 1) / step, down = (oy + step - 1) / step;
    auto tile_at = [&](int i) {
        const int tx = i % across, ty = i / across;
        tile t;
        t.x0 = hw + tx * step;
        t.y0 = hw + ty * step;
        t.w = std::min(step, ox - tx * step);
        t.h = std::min(step, oy - ty * step);
        return t;
    };
    auto run = run_tile_plain;
#ifdef VARNOK_X86_HAND_LANES
    if (cpu_has_popcnt())
        run = run_tile_popcnt;
#endif
    std::vector<scratch> scratches(std::size_t(std::max(row_workers(), 1)));
    for_rows(
        across * down, std::int64_t(step) * step * (4 * n + 64),
        [&](int worker, int i) { run(in, out, hw, tile_at(i), scratches[std::size_t(worker)]); },
        [](int) {});
}

} // namespace algo::detail
