#include "square_median.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/sorting.h"
#include "lane_kernels.h"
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
    std::vector<std::uint8_t> column_counts, column_nan;
    std::vector<float> value, heap;
    std::vector<std::uint32_t> counts, keys, narrow, narrow_spare;
};

struct tile {
    int x0, y0, w, h;                   // its first output pixel and its outputs
    const bool_store *wanted = nullptr; // the outputs to make; null: all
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

// rank_tile for tiles of at most 4096 cells (the lanes' tiles), in 32-bit
// items: the cell fits 12 bits, so after a pass on the key's low 12 bits an
// item is the key's upper 20 bits and the cell; two passes of 10 bits follow,
// each skipped when its digit is shared by all. The ranks are those of
// sort_by_key.
int rank_small_tile(const float_store &in, int hw, const tile &t, scratch &s) {
    const int W = t.w + 2 * hw, H = t.h + 2 * hw, cells = W * H;
    s.keys.resize(std::size_t(cells));
    s.narrow.resize(std::size_t(cells));
    s.narrow_spare.resize(std::size_t(cells));
    s.rank.resize(std::size_t(cells));
    s.value.resize(std::size_t(cells));
    s.counts.assign(4096 + 2 * 1024, 0);
    std::uint32_t *low = s.counts.data(), *mid = low + 4096, *high = mid + 1024;
    std::uint32_t *keys = s.keys.data();
    std::uint16_t *rank = s.rank.data();
    int count = 0;
    for (int r = 0; r < H; ++r) {
        const float *p = in.row(t.y0 - hw + r) + (t.x0 - hw);
        std::uint32_t *kr = keys + std::size_t(r) * std::size_t(W);
        std::uint16_t *q = rank + std::size_t(r) * std::size_t(W);
        for (int c = 0; c < W; ++c) {
            const std::uint32_t key = order_key(p[c]);
            const int ranked = !std::isnan(p[c]);
            kr[c] = key;
            q[c] = ranked ? 0 : no_rank;
            low[key & 4095] += ranked;
            mid[(key >> 12) & 1023] += ranked;
            high[key >> 22] += ranked;
            count += ranked;
        }
    }
    if (count == 0)
        return 0;
    std::uint32_t sum = 0;
    for (int d = 0; d < 4096; ++d)
        sum += std::exchange(low[d], sum);
    std::uint32_t *to = s.narrow.data();
    for (int cell = 0; cell < cells; ++cell)
        if (rank[cell] != no_rank) {
            const std::uint32_t key = keys[cell];
            to[low[key & 4095]++] = (key & ~4095u) | std::uint32_t(cell);
        }
    for (int p = 0; p < 2; ++p) {
        std::uint32_t *c = p ? high : mid;
        const int shift = p ? 22 : 12;
        const std::uint32_t *from = s.narrow.data();
        if (c[(from[0] >> shift) & 1023] == std::uint32_t(count))
            continue;
        to = s.narrow_spare.data();
        sum = 0;
        for (int d = 0; d < 1024; ++d)
            sum += std::exchange(c[d], sum);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t v = from[i];
            to[c[(v >> shift) & 1023]++] = v;
        }
        std::swap(s.narrow, s.narrow_spare);
    }
    const std::uint32_t *sorted = s.narrow.data();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t cell = sorted[i] & 4095;
        rank[cell] = std::uint16_t(i);
        s.value[std::size_t(i)] = key_value(keys[cell]);
    }
    return count;
}

// The tile's values ranked: rank[cell] (no_rank for NaN) and value[rank], in
// cells of the tile's input rows; returns how many values have a rank.
int rank_tile(const float_store &in, int hw, const tile &t, scratch &s) {
    const int W = t.w + 2 * hw, H = t.h + 2 * hw, cells = W * H;
    if (cells <= 4096)
        return rank_small_tile(in, hw, t, s);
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
    return count;
}

// Set ranks counted in groups of 512; the walks of select end inside when more
// than k ranks are set.
class word_counts {
  public:
    explicit word_counts(int words) : _group(std::size_t(words >> (group_shift - 6)) + 1, 0) {}
    [[gnu::always_inline]] void add(int r) { ++_group[std::size_t(r >> group_shift)]; }
    [[gnu::always_inline]] void drop(int r) { --_group[std::size_t(r >> group_shift)]; }
    [[gnu::always_inline]] int select(const std::uint64_t *bits, int k) const {
        const std::int32_t *group = _group.data();
        int g = 0;
        while (group[g] <= k)
            k -= group[g++];
        int w = g << (group_shift - 6);
        for (;;) {
            const int c = std::popcount(bits[w]);
            if (c > k)
                break;
            k -= c;
            ++w;
        }
        return w * 64 + set_bit_at(bits[w], k);
    }

  private:
    std::vector<std::int32_t> _group;
};

namespace plain {
using counts = word_counts;
#include "square_median_body.h"
} // namespace plain

#ifdef VARNOK_X86_HAND_LANES
// What the lane walks keep per column of a tile's input: the ranks of its n
// rows of the window as bits (group w of column c at bits[w * W + c], so a
// window's words lie side by side) and as a byte count per group
// (counts[c * 64 + w]), and its NaN count.
class column_ranks {
  public:
    column_ranks(scratch &s, int W, std::size_t bit_words) : _rank(s.rank.data()), _W(W) {
        s.bits.assign(bit_words, 0);
        s.column_counts.assign(std::size_t(W) * 64, 0);
        s.column_nan.assign(std::size_t(W), 0);
        bits = s.bits.data();
        counts = s.column_counts.data();
        nans = s.column_nan.data();
    }
    // The window's first n rows in.
    [[gnu::always_inline]] void start(int n) {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < _W; ++c)
                turn(r * _W + c, c, 1);
    }
    // From the window of output row v - 1 to that of row v.
    [[gnu::always_inline]] void down(int v, int n) {
        for (int c = 0; c < _W; ++c) {
            turn((v - 1) * _W + c, c, -1);
            turn((v + n - 1) * _W + c, c, 1);
        }
    }

    std::uint64_t *bits;
    std::uint8_t *counts, *nans;

  private:
    [[gnu::always_inline]] void turn(int cell, int c, int step) {
        const int r = _rank[cell];
        if (r == no_rank) {
            nans[c] = std::uint8_t(nans[c] + step);
            return;
        }
        bits[std::size_t(r >> 6) * std::size_t(_W) + std::size_t(c)] ^= std::uint64_t(1)
                                                                         << (r & 63);
        std::uint8_t &q = counts[std::size_t(c) * 64 + std::size_t(r >> 6)];
        q = std::uint8_t(q + step);
    }

    const std::uint16_t *_rank;
    int _W;
};

#pragma GCC push_options
#pragma GCC target("popcnt")
namespace with_popcnt {
using counts = word_counts;
#include "square_median_body.h"
} // namespace with_popcnt
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vbmi,bmi,bmi2,popcnt")
// The compiler's own intrinsic headers start some registers undefined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace wide {

// Running sums of the 64 bytes of v (no sum above 255): within each 8 bytes by
// a multiplication, then the eight totals' running sums spread back.
__m512i byte_sums(__m512i v) {
    const __m512i spread = _mm512_set1_epi64(0x0101010101010101);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i within = _mm512_mullo_epi64(v, spread);
    __m512i before = _mm512_alignr_epi64(_mm512_srli_epi64(within, 56), zero, 7);
    before = _mm512_add_epi64(before, _mm512_alignr_epi64(before, zero, 7));
    before = _mm512_add_epi64(before, _mm512_alignr_epi64(before, zero, 6));
    before = _mm512_add_epi64(before, _mm512_alignr_epi64(before, zero, 4));
    return _mm512_add_epi8(within, _mm512_mullo_epi64(before, spread));
}

// Tiles of at most 4096 ranks (64 groups of one word each) and windows of at
// most 15 columns and 255 values. Each column of the tile's input keeps the
// ranks of its n rows of the window as bits (stored word by word across the
// columns, so a window's words lie side by side) and as a byte per group; the
// window's group counts are then the sum over its columns, which a step right
// changes by one column in and one out, and moving down changes one rank in
// and one out per column.
void run_tile(const float_store &in, float_store &out, int hw, const tile &t, scratch &s) {
    const int n = 2 * hw + 1, W = t.w + 2 * hw;
    const int count = rank_tile(in, hw, t, s);
    const int words = (count + 63) / 64;
    // Room for a whole register past the last column of the last word.
    column_ranks columns(s, W, std::size_t(words + 1) * std::size_t(W) + 16);
    const std::uint64_t *bits = columns.bits;
    const std::uint8_t *counts = columns.counts, *nans = columns.nans;
    const int k = (n * n + 1) / 2 - 1;
    const __m512i kk = _mm512_set1_epi8(char(k));
    const __mmask8 low = __mmask8(n >= 8 ? 0xFF : (1 << n) - 1);
    const __mmask8 high = __mmask8(n > 8 ? (1 << (n - 8)) - 1 : 0);
    auto word_of = [&](int w, int u) {
        const std::uint64_t *p = bits + std::size_t(w) * std::size_t(W) + std::size_t(u);
        const __m512i a = _mm512_maskz_loadu_epi64(low, p);
        const __m512i b = _mm512_maskz_loadu_epi64(high, p + 8);
        return std::uint64_t(_mm512_reduce_or_epi64(_mm512_or_si512(a, b)));
    };

    columns.start(n);
    for (int v = 0; v < t.h; ++v) {
        if (v > 0)
            columns.down(v, n);
        __m512i g = _mm512_setzero_si512();
        int nan = 0;
        for (int c = 0; c < n; ++c) {
            g = _mm512_add_epi8(g, _mm512_loadu_si512(counts + std::size_t(c) * 64));
            nan += nans[c];
        }
        float *o = out.row(t.y0 + v) + t.x0;
        const bool *want = t.wanted ? t.wanted->row(t.y0 + v) + t.x0 : nullptr;
        for (int u = 0;; ++u) {
            if (!want || want[u]) {
                float m = 0;
                if (nan == 0) {
                    const __m512i upto = byte_sums(g);
                    const int group =
                        int(_tzcnt_u64(_cvtmask64_u64(_mm512_cmpgt_epu8_mask(upto, kk))));
                    const __m512i below = _mm512_permutexvar_epi8(_mm512_set1_epi8(char(group)),
                                                                  _mm512_sub_epi8(upto, g));
                    const int left = k - (_mm_cvtsi128_si32(_mm512_castsi512_si128(below)) & 255);
                    const int r =
                        group * 64 +
                        int(_tzcnt_u64(_pdep_u64(std::uint64_t(1) << left, word_of(group, u))));
                    m = s.value[std::size_t(r)];
                }
                // The sign of a zero middle, and any window with NaN, are the
                // heap sort's to decide.
                if (nan != 0 || m == 0.0f)
                    m = heap_median(in, t.x0 + u, t.y0 + v, hw, s.heap);
                o[u] = m;
            }
            if (u + 1 == t.w)
                break;
            g = _mm512_sub_epi8(
                _mm512_add_epi8(g, _mm512_loadu_si512(counts + std::size_t(u + n) * 64)),
                _mm512_loadu_si512(counts + std::size_t(u) * 64));
            nan += nans[u + n] - nans[u];
        }
    }
}

} // namespace wide
#pragma GCC diagnostic pop
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
namespace with_avx2 {

[[gnu::always_inline]] inline __m256i load(const std::uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Running sums of the bytes of v within each 16.
[[gnu::always_inline]] inline __m256i sums_within_halves(__m256i v) {
    v = _mm256_add_epi8(v, _mm256_slli_si256(v, 1));
    v = _mm256_add_epi8(v, _mm256_slli_si256(v, 2));
    v = _mm256_add_epi8(v, _mm256_slli_si256(v, 4));
    return _mm256_add_epi8(v, _mm256_slli_si256(v, 8));
}

// Running sums of the 64 bytes of lo then hi (no sum above 255): within each
// 16 bytes, then the totals of the 16 bytes before added on.
[[gnu::always_inline]] inline void byte_sums(__m256i &lo, __m256i &hi) {
    const __m256i last = _mm256_set1_epi8(15);
    const __m256i a = sums_within_halves(lo), b = sums_within_halves(hi);
    const __m256i ta = _mm256_shuffle_epi8(a, last), tb = _mm256_shuffle_epi8(b, last);
    const __m256i lo_total = _mm256_add_epi8(ta, _mm256_permute2x128_si256(ta, ta, 0x01));
    lo = _mm256_add_epi8(a, _mm256_permute2x128_si256(ta, ta, 0x08));
    hi = _mm256_add_epi8(_mm256_add_epi8(b, lo_total), _mm256_permute2x128_si256(tb, tb, 0x08));
}

// The course of wide::run_tile with the 64 group counts in two registers.
void run_tile(const float_store &in, float_store &out, int hw, const tile &t, scratch &s) {
    const int n = 2 * hw + 1, W = t.w + 2 * hw;
    const int count = rank_tile(in, hw, t, s);
    const int words = (count + 63) / 64;
    // Room for the four registers read from a window's first word.
    column_ranks columns(s, W, std::size_t(words) * std::size_t(W) + 16);
    const std::uint64_t *bits = columns.bits;
    const std::uint8_t *counts = columns.counts, *nans = columns.nans;
    const int k = (n * n + 1) / 2 - 1;
    const __m256i kk = _mm256_set1_epi8(char(k));
    // Per window of a row: the group of its middle rank, and how many of its
    // ranks each group has below it.
    constexpr std::uint8_t with_nan = 255;
    std::uint8_t group_of[64];
    alignas(32) std::uint8_t below[64][64];
    // Of the 16 words from a window's first column, its n.
    __m256i keep[4];
    for (int i = 0; i < 4; ++i) {
        auto in_window = [&](int j) { return std::int64_t(4 * i + j < n ? -1 : 0); };
        keep[i] = _mm256_set_epi64x(in_window(3), in_window(2), in_window(1), in_window(0));
    }
    auto word_of = [&](int w, int u) {
        const auto *p = reinterpret_cast<const __m256i *>(bits + std::size_t(w) * std::size_t(W) +
                                                          std::size_t(u));
        const __m256i a = _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p), keep[0]),
                                          _mm256_and_si256(_mm256_loadu_si256(p + 1), keep[1]));
        const __m256i b = _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p + 2), keep[2]),
                                          _mm256_and_si256(_mm256_loadu_si256(p + 3), keep[3]));
        const __m256i v = _mm256_or_si256(a, b);
        __m128i x = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        x = _mm_or_si128(x, _mm_unpackhi_epi64(x, x));
        return std::uint64_t(_mm_cvtsi128_si64(x));
    };

    columns.start(n);
    for (int v = 0; v < t.h; ++v) {
        if (v > 0)
            columns.down(v, n);
        __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
        int nan = 0;
        for (int c = 0; c < n; ++c) {
            lo = _mm256_add_epi8(lo, load(counts + std::size_t(c) * 64));
            hi = _mm256_add_epi8(hi, load(counts + std::size_t(c) * 64 + 32));
            nan += nans[c];
        }
        // The row in two rounds, so that the steps of neighbouring windows
        // overlap: first each window's group of the middle rank, with the
        // ranks below each group; then the rank within the group.
        const bool *want = t.wanted ? t.wanted->row(t.y0 + v) + t.x0 : nullptr;
        for (int u = 0;; ++u) {
            if (!want || want[u]) {
                if (nan == 0) {
                    __m256i upto_lo = lo, upto_hi = hi;
                    byte_sums(upto_lo, upto_hi);
                    // The groups whose running sum is at most k (unsigned: it
                    // reaches n^2) come first; the middle rank is in the next.
                    const unsigned low_lo = unsigned(_mm256_movemask_epi8(
                        _mm256_cmpeq_epi8(_mm256_min_epu8(upto_lo, kk), upto_lo)));
                    const unsigned low_hi = unsigned(_mm256_movemask_epi8(
                        _mm256_cmpeq_epi8(_mm256_min_epu8(upto_hi, kk), upto_hi)));
                    group_of[u] = std::uint8_t(std::popcount(low_lo) + std::popcount(low_hi));
                    auto *b = reinterpret_cast<__m256i *>(below[u]);
                    _mm256_store_si256(b, _mm256_sub_epi8(upto_lo, lo));
                    _mm256_store_si256(b + 1, _mm256_sub_epi8(upto_hi, hi));
                } else
                    group_of[u] = with_nan;
            }
            if (u + 1 == t.w)
                break;
            const std::uint8_t *enter = counts + std::size_t(u + n) * 64,
                               *leave = counts + std::size_t(u) * 64;
            lo = _mm256_sub_epi8(_mm256_add_epi8(lo, load(enter)), load(leave));
            hi = _mm256_sub_epi8(_mm256_add_epi8(hi, load(enter + 32)), load(leave + 32));
            nan += nans[u + n] - nans[u];
        }
        float *o = out.row(t.y0 + v) + t.x0;
        for (int u = 0; u < t.w; ++u) {
            if (want && !want[u])
                continue;
            const int group = group_of[u];
            float m = 0;
            if (group != with_nan) {
                const int left = k - below[u][group];
                const int r =
                    group * 64 +
                    int(_tzcnt_u64(_pdep_u64(std::uint64_t(1) << left, word_of(group, u))));
                m = s.value[std::size_t(r)];
            }
            // The sign of a zero middle, and any window with NaN, are the
            // heap sort's to decide.
            if (group == with_nan || m == 0.0f)
                m = heap_median(in, t.x0 + u, t.y0 + v, hw, s.heap);
            o[u] = m;
        }
    }
}

} // namespace with_avx2
#pragma GCC pop_options
#endif

} // namespace

bool square_medians_take(int hw) {
    return hw >= 1 && hw <= 63;
}

void square_medians(const float_store &in, float_store &out, int hw, const bool_store *wanted) {
    const int nx = in.size[0], ny = in.size[1];
    const int n = 2 * hw + 1;
    if (!square_medians_take(hw) || n > nx || n > ny)
        return;
    // Larger tiles rank fewer margin pixels per output, smaller ones keep the
    // bit set short; the lanes' counts fit tiles of 64.
    auto run = plain::run_tile;
    int side = std::min(largest_side, std::max(128, 4 * n));
#ifdef VARNOK_X86_HAND_LANES
    // Capped like the lane kernels, so that tests can take every course.
    const int lanes = lane_kernels_for_this_processor().lanes;
    if (lanes >= 16 && cpu_has_avx512vbmi_bits() && n <= 15) {
        run = wide::run_tile;
        side = 64;
    } else if (lanes >= 8 && cpu_has_avx2_bits() && n <= 15) {
        run = with_avx2::run_tile;
        side = 64;
    } else if (cpu_has_popcnt())
        run = with_popcnt::run_tile;
#endif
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
        t.wanted = wanted;
        return t;
    };
    // A tile shrinks to the box of its wanted outputs; one without any is
    // left out.
    auto shrunk = [&](tile &t) {
        if (!wanted)
            return true;
        int x0 = t.x0 + t.w, x1 = t.x0 - 1, y0 = t.y0 + t.h, y1 = t.y0 - 1;
        for (int y = t.y0; y < t.y0 + t.h; ++y) {
            const bool *w = wanted->row(y);
            const bool *first = std::find(w + t.x0, w + t.x0 + t.w, true);
            if (first == w + t.x0 + t.w)
                continue;
            int last = t.x0 + t.w - 1;
            while (!w[last])
                --last;
            x0 = std::min(x0, int(first - w));
            x1 = std::max(x1, last);
            y0 = std::min(y0, y);
            y1 = y;
        }
        if (y1 < y0)
            return false;
        t.x0 = x0;
        t.y0 = y0;
        t.w = x1 - x0 + 1;
        t.h = y1 - y0 + 1;
        return true;
    };
    std::vector<scratch> scratches(std::size_t(std::max(row_workers(), 1)));
    for_rows(
        across * down, std::int64_t(step) * step * (4 * n + 64),
        [&](int worker, int i) {
            tile t = tile_at(i);
            if (shrunk(t))
                run(in, out, hw, t, scratches[std::size_t(worker)]);
        },
        [](int) {});
}

} // namespace algo::detail
