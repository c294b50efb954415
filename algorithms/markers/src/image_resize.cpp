#include "algorithms/markers/image_resize.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/scale_rotate.h"

#include "algorithms/core/polynomial_map.h"

#include "algorithms/core/row_workers.h"
#include "count_check.h"
#include "streamed_rows.h"
#include "x86_lanes.h"

#include "api/wide_loops.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Copies the source into the top-left corner of the work store and repeats
// its last column and row over the rest.
template <class T>
void place_with_edges(const qor::arrayStore<T, 2> &source, qor::arrayStore<T, 2> &work) {
    const int nx = source.size[0], ny = source.size[1];
    const int wx = work.size[0], wy = work.size[1];
    for (int y = 0; y < ny; ++y) {
        const T *from = source.row(y);
        T *to = work.row(y);
        std::copy_n(from, nx, to);
        std::fill(to + nx, to + wx, from[nx - 1]);
    }
    for (int y = ny; y < wy; ++y)
        std::copy_n(work.row(ny - 1), wx, work.row(y));
}

template <class T>
void take_corner(const qor::arrayStore<T, 2> &work, qor::arrayStore<T, 2> &destination, int nx1,
                 int ny1) {
    destination.resize(nx1, ny1);
    for (int y = 0; y < ny1; ++y)
        std::copy_n(work.row(y), nx1, destination.row(y));
}

// An owned buffer of the right shape is reused (every element is written);
// any other store gets a new one, image-sized ones from the allocator's kept
// blocks: no page faults, and few pages for the pass to walk.
template <class T> void fit_store(qor::arrayStore<T, 2> &store, int nx, int ny) {
    if (store.owned && store.size[0] == nx && store.size[1] == ny)
        return;
    store.clear();
    store.requested[0] = nx;
    store.requested[1] = ny;
    algo::detail::kept_blocks_store(store, nx, ny);
}

bool is_plus_zero(double f) {
    return std::bit_cast<std::uint64_t>(f) == 0;
}

// Sample positions along one axis of the scale about the origin
// (p = a0 + a1 k, the cross term 0) over a work axis of `size` pixels whose
// pixels from `have` on repeat pixel have - 1: whether the position counts as
// inside by the sampler's test, the truncated pixel and the next one (both
// clamped to the source), the fraction, whether the truncated pixel is the
// work axis's last, and the nearest pixel (clamped).
struct axis_samples {
    std::vector<int> i0, i1, nearest;
    std::vector<double> f;
    std::vector<unsigned char> inside, last;
    int lo = 0, hi = 0;

    axis_samples(int count, int size, int have, double a0, double a1, double zero, bool by_nearest)
        : i0(std::size_t(count)), i1(i0.size()), nearest(i0.size()), f(i0.size()),
          inside(i0.size()), last(i0.size()) {
        // Through plain pointers: the byte stores would otherwise make the
        // vectors' buffers be looked up again for every position.
        int *to_i0 = i0.data(), *to_i1 = i1.data(), *to_nearest = nearest.data();
        double *to_f = f.data();
        unsigned char *to_inside = inside.data(), *to_last = last.data();
        for (int k = 0; k < count; ++k) {
            // The warp's affine sum; `zero` stands for the cross term.
            const double p = a0 + a1 * k + zero;
            const double test = by_nearest ? p + 0.5 : p;
            const bool in = test > -1.0 && test < double(size);
            to_inside[k] = in;
            if (!in)
                continue;
            const int i = std::max(0, int(p)); // positions here are never negative
            to_f[k] = p - i;
            to_last[k] = i == size - 1;
            to_i0[k] = std::min(i, have - 1);
            to_i1[k] = std::min(i + 1, have - 1);
            to_nearest[k] = std::min(int(p + 0.5), have - 1);
        }
        // The plain run: the first stretch of positions inside and not last.
        while (lo < count && !(inside[std::size_t(lo)] && !last[std::size_t(lo)]))
            ++lo;
        hi = lo;
        while (hi < count && inside[std::size_t(hi)] && !last[std::size_t(hi)])
            ++hi;
    }
};

// The vertical step of the bilinear sum over a whole source row (only the
// pixels that exist in the work image's last row).
QOR_WIDE_LOOPS void sum_down(const float *v0, const float *v1, double fy, bool last, int nx,
                             double *t) {
    const double gy = 1 - fy;
    if (last)
        for (int i = 0; i < nx; ++i)
            t[i] = v0[i];
    else
        for (int i0 = 0; i0 < nx; i0 += 64) {
            // Both rows stream from memory: ask for them a little ahead.
            for (int a = i0 + 512; a < std::min(nx, i0 + 576); a += 16) {
                __builtin_prefetch(v0 + a);
                __builtin_prefetch(v1 + a);
            }
            const int end = std::min(nx, i0 + 64);
            for (int i = i0; i < end; ++i)
                t[i] = double(v1[i]) * fy + double(v0[i]) * gy;
        }
}

// The horizontal step over columns lo .. hi - 1, all inside and none the work
// image's last.
QOR_WIDE_LOOPS void sum_along(const double *t, const int *i0, const int *i1, const double *f,
                              int lo, int hi, float *v) {
    for (int x = lo; x < hi; ++x) {
        const double fx = f[x];
        v[x] = float(t[i1[x]] * fx + (1 - fx) * t[i0[x]]);
    }
}

// Nearest-pixel copies of both masks over columns lo .. hi - 1.
QOR_WIDE_LOOPS void nearest_masks(const bool *bn, const bool *on, const int *nearest, int lo,
                                  int hi, bool *b, bool *r) {
    for (int x = lo; x < hi; ++x) {
        b[x] = bn[nearest[x]];
        r[x] = on[nearest[x]];
    }
}

// The plain run cut into blocks of `width` columns whose reads lie within
// `reach` elements of the block's first read, so that a block is picked from
// one short stretch of the row by shuffles: per block that first read (or -1
// where a block has to go pixel by pixel) and, per column, the offsets from it
// of its reads (two for the bilinear sum, one for the nearest pixel).
struct column_blocks {
    int width = 0, lo = 0, count = 0, size = 0;
    std::vector<int> base;
    std::vector<long long> first, second;

    // reads[r][x] for r < reads count; a block is taken only when every read
    // lies in base .. base + reach - 1 and base + reach <= size.
    column_blocks(int block, int reach, int lo_, int hi, int size_,
                  std::initializer_list<const int *> reads)
        : width(block), lo(lo_), count(std::max(0, (hi - lo_) / block)), size(size_),
          base(std::size_t(count), -1), first(std::size_t(count) * std::size_t(block)),
          second(first.size()) {
        const int *r0 = *reads.begin(), *r1 = reads.size() > 1 ? *(reads.begin() + 1) : r0;
        long long *to_first = first.data(), *to_second = second.data();
        for (int k = 0; k < count; ++k) {
            const int x0 = lo + k * block;
            const int at = std::min(r0[x0], r1[x0]);
            if (at + reach > size_)
                continue;
            bool fits = true;
            for (int c = 0; c < block; ++c) {
                const long long a = r0[x0 + c] - at, b = r1[x0 + c] - at;
                fits = fits && a >= 0 && a < reach && b >= 0 && b < reach;
                to_first[k * block + c] = a;
                to_second[k * block + c] = b;
            }
            if (fits)
                base[std::size_t(k)] = at;
        }
    }
};

#ifdef VARNOK_X86_HAND_LANES
// sum_down() over eight columns from `at`.
__attribute__((target("avx512f"), always_inline)) inline __m512d
row_sums(const float *v0, const float *v1, __m512d wy, __m512d gy, int at) {
    return _mm512_add_pd(_mm512_mul_pd(_mm512_maskz_cvtps_pd(0xff, _mm256_loadu_ps(v1 + at)), wy),
                         _mm512_mul_pd(_mm512_maskz_cvtps_pd(0xff, _mm256_loadu_ps(v0 + at)), gy));
}

// sum_along() by blocks of eight columns: the row sums of a block come from
// sixteen in a row by one two-register permutation per read, then the same
// products and sum as the scalar step, in double. With the source rows v0 and
// v1 given, those sixteen sums are made from them in registers (sum_down()'s
// products and sum), and t is read only by the columns outside the blocks.
//
// Whole: the rows are given and every fraction of the row and of the blocks'
// columns is +0, so every product is by 0 or 1 and every sum adds a zero: each
// step is exact in single precision too, and the blocks are made in sixteen
// float lanes with the same operations in the same order (picks: each block's
// offsets as 32-bit lanes, sixteen for the first reads, sixteen for the second).
// A block marked paired reads, with the next one, 32 columns in a row from its
// first read: the two are made at once, their picks (the next block's offsets
// moved by 16) in the block's sixteen lanes of each kind.
template <bool Whole>
__attribute__((target("avx512f"))) void
sum_along_blocks(const double *t, const int *i0, const int *i1, const double *f,
                 const column_blocks &blocks, int hi, float *v, const float *v0, const float *v1,
                 double fy, const int *picks, const unsigned char *paired) {
    const __m512d one = _mm512_set1_pd(1.0), wy = _mm512_set1_pd(fy), gy = _mm512_set1_pd(1 - fy);
    const __m512 one_f = _mm512_set1_ps(1.0f), zero_f = _mm512_setzero_ps();
    int x = blocks.lo;
    for (int k = 0; k < blocks.count; ++k, x += 8) {
        const int at = blocks.base[std::size_t(k)];
        if (at < 0) {
            sum_along(t, i0, i1, f, x, x + 8, v);
            continue;
        }
        if constexpr (Whole) {
            if (at + 512 < blocks.size) { // both rows stream from memory: ask ahead
                __builtin_prefetch(v0 + at + 512);
                __builtin_prefetch(v1 + at + 512);
            }
            const int *pick = picks + std::size_t(k) * 32;
            if (paired[k]) {
                if (at + 528 < blocks.size) {
                    __builtin_prefetch(v0 + at + 528);
                    __builtin_prefetch(v1 + at + 528);
                }
                const __m512 low = _mm512_add_ps(_mm512_mul_ps(_mm512_loadu_ps(v1 + at), zero_f),
                                                 _mm512_mul_ps(_mm512_loadu_ps(v0 + at), one_f));
                const __m512 high =
                    _mm512_add_ps(_mm512_mul_ps(_mm512_loadu_ps(v1 + at + 16), zero_f),
                                  _mm512_mul_ps(_mm512_loadu_ps(v0 + at + 16), one_f));
                const __m512 t0 = _mm512_permutex2var_ps(low, _mm512_loadu_si512(pick), high);
                const __m512 t1 = _mm512_permutex2var_ps(low, _mm512_loadu_si512(pick + 16), high);
                _mm512_storeu_ps(
                    v + x, _mm512_add_ps(_mm512_mul_ps(t1, zero_f), _mm512_mul_ps(one_f, t0)));
                ++k, x += 8; // and the loop's step passes the next block
                continue;
            }
            const __m512 sums = _mm512_add_ps(_mm512_mul_ps(_mm512_loadu_ps(v1 + at), zero_f),
                                              _mm512_mul_ps(_mm512_loadu_ps(v0 + at), one_f));
            const __m512 t0 = _mm512_maskz_permutexvar_ps(0xffff, _mm512_loadu_si512(pick), sums);
            const __m512 t1 =
                _mm512_maskz_permutexvar_ps(0xffff, _mm512_loadu_si512(pick + 16), sums);
            const __m512 sum = _mm512_add_ps(_mm512_mul_ps(t1, zero_f), _mm512_mul_ps(one_f, t0));
            _mm512_mask_storeu_ps(v + x, 0xff, sum);
        } else {
            const __m512d low = v0 ? row_sums(v0, v1, wy, gy, at) : _mm512_loadu_pd(t + at);
            const __m512d high =
                v0 ? row_sums(v0, v1, wy, gy, at + 8) : _mm512_loadu_pd(t + at + 8);
            const __m512d t0 = _mm512_permutex2var_pd(
                low, _mm512_loadu_si512(blocks.first.data() + std::size_t(k) * 8), high);
            const __m512d t1 = _mm512_permutex2var_pd(
                low, _mm512_loadu_si512(blocks.second.data() + std::size_t(k) * 8), high);
            const __m512d fx = _mm512_loadu_pd(f + x);
            const __m512d sum =
                _mm512_add_pd(_mm512_mul_pd(t1, fx), _mm512_mul_pd(_mm512_sub_pd(one, fx), t0));
            _mm256_storeu_ps(v + x, _mm512_maskz_cvtpd_ps(0xff, sum));
        }
    }
    sum_along(t, i0, i1, f, x, hi, v);
}

// nearest_masks() by blocks of sixteen columns: each mask's bytes of a block
// are picked from 32 in a row by two byte shuffles.
__attribute__((target("avx2"))) void nearest_masks_blocks(const bool *bn, const bool *on,
                                                          const int *nearest,
                                                          const column_blocks &blocks,
                                                          const unsigned char *pick, int hi,
                                                          bool *b, bool *r) {
    int x = blocks.lo;
    for (int k = 0; k < blocks.count; ++k, x += 16) {
        const int at = blocks.base[std::size_t(k)];
        if (at < 0) {
            nearest_masks(bn, on, nearest, x, x + 16, b, r);
            continue;
        }
        if (at + 512 < blocks.size) { // the mask rows stream from memory too
            __builtin_prefetch(bn + at + 512);
            __builtin_prefetch(on + at + 512);
        }
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pick + 16 * k));
        const __m128i upper = _mm_slli_epi16(c, 3); // offsets from 16 on take the second half
        const bool *rows[2] = {bn, on};
        bool *outs[2] = {b, r};
        for (int m = 0; m < 2; ++m) {
            const auto *q = reinterpret_cast<const __m128i *>(rows[m] + at);
            const __m128i bytes =
                _mm_blendv_epi8(_mm_shuffle_epi8(_mm_loadu_si128(q), c),
                                _mm_shuffle_epi8(_mm_loadu_si128(q + 1), c), upper);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(outs[m] + x), bytes);
        }
    }
    nearest_masks(bn, on, nearest, x, hi, b, r);
}

// The same by blocks of 64 columns, each mask's bytes of a block picked from
// 128 in a row by one two-register byte permutation.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
nearest_masks_wide(const bool *bn, const bool *on, const int *nearest, const column_blocks &blocks,
                   const unsigned char *pick, int hi, bool *b, bool *r) {
    int x = blocks.lo;
    for (int k = 0; k < blocks.count; ++k, x += 64) {
        const int at = blocks.base[std::size_t(k)];
        if (at < 0) {
            nearest_masks(bn, on, nearest, x, x + 64, b, r);
            continue;
        }
        const __m512i c = _mm512_loadu_si512(pick + 64 * std::size_t(k));
        _mm512_storeu_si512(b + x, _mm512_permutex2var_epi8(_mm512_loadu_si512(bn + at), c,
                                                            _mm512_loadu_si512(bn + at + 64)));
        _mm512_storeu_si512(r + x, _mm512_permutex2var_epi8(_mm512_loadu_si512(on + at), c,
                                                            _mm512_loadu_si512(on + at + 64)));
    }
    nearest_masks(bn, on, nearest, x, hi, b, r);
}
#endif

// The block plans of one call's columns, where the processor has the lanes,
// and the source columns whose row sums the columns outside the blocks read
// (need_lo .. need_hi - 1).
struct column_lanes {
    std::optional<column_blocks> along, masks;
    std::vector<unsigned char> pick;
    int need_lo = 0, need_hi = 0;
    // Whether every fraction of the blocks' columns is +0, and then the blocks'
    // offsets as 32-bit lanes (see sum_along_blocks()).
    bool whole = false;
    std::vector<int> picks;
    std::vector<unsigned char> paired;

    void find_whole(const axis_samples &cols) {
        const column_blocks &b = *along;
        whole = true;
        for (int x = b.lo; x < b.lo + b.count * b.width; ++x)
            whole = whole && is_plus_zero(cols.f[std::size_t(x)]);
        if (!whole)
            return;
        picks.assign(std::size_t(b.count) * 32, 0);
        for (std::size_t k = 0; k < std::size_t(b.count); ++k)
            for (std::size_t c = 0; c < 8; ++c) {
                picks[k * 32 + c] = int(b.first[k * 8 + c]);
                picks[k * 32 + 16 + c] = int(b.second[k * 8 + c]);
            }
        // Pairs from the left: a block is paired when neither it nor the block
        // before is taken already.
        paired.assign(std::size_t(b.count), 0);
        for (std::size_t k = 0; k + 1 < std::size_t(b.count); ++k) {
            const int at = b.base[k];
            if (at < 0 || b.base[k + 1] != at + 16 || (k > 0 && paired[k - 1]))
                continue;
            paired[k] = 1;
            for (std::size_t c = 0; c < 8; ++c) {
                picks[k * 32 + 8 + c] = int(b.first[(k + 1) * 8 + c]) + 16;
                picks[k * 32 + 24 + c] = int(b.second[(k + 1) * 8 + c]) + 16;
            }
        }
    }

    void find_needs(const axis_samples &cols, int nx1, int nx) {
        need_lo = nx, need_hi = 0;
        const auto need = [&](int x) {
            const std::size_t a = std::size_t(x);
            if (!cols.inside[a])
                return;
            need_lo = std::min(need_lo, cols.i0[a]);
            need_hi = std::max(need_hi, cols.i1[a] + 1);
        };
        const column_blocks &b = *along;
        for (int x = 0; x < b.lo; ++x)
            need(x);
        for (int k = 0; k < b.count; ++k)
            if (b.base[std::size_t(k)] < 0)
                for (int c = 0; c < b.width; ++c)
                    need(b.lo + k * b.width + c);
        for (int x = b.lo + b.count * b.width; x < nx1; ++x)
            need(x);
    }
};

// A call's sample positions and block plans: a pure function of the shapes,
// the maps and the type.
struct corner_plan {
    axis_samples cols, rows;
    bool all_inside;
    column_lanes lanes;

    corner_plan(int type, int nx, int ny, int nx1, int ny1, int wx, int wy)
        : cols(nx1, wx, nx, forward_map.cx[0], forward_map.cx[1], forward_map.cx[2] * 0.0,
               type != -1),
          rows(ny1, wy, ny, forward_map.cy[0], forward_map.cy[2], forward_map.cy[1] * 0.0,
               type != -1) {
        const auto all = [](const std::vector<unsigned char> &in) {
            return std::find(in.begin(), in.end(), 0) == in.end();
        };
        all_inside = all(cols.inside) && all(rows.inside);
#ifdef VARNOK_X86_HAND_LANES
        if (type != 1)
            return;
        if (algo::detail::cpu_has_avx512()) {
            lanes.along.emplace(8, 16, cols.lo, cols.hi, nx,
                                std::initializer_list<const int *>{cols.i0.data(), cols.i1.data()});
            lanes.find_needs(cols, nx1, nx);
            lanes.find_whole(cols);
        }
        if (algo::detail::cpu_has_avx512vbmi()) {
            lanes.masks.emplace(64, 128, cols.lo, cols.hi, nx,
                                std::initializer_list<const int *>{cols.nearest.data()});
            lanes.pick.assign(lanes.masks->first.begin(), lanes.masks->first.end());
        } else if (algo::detail::cpu_has_avx2()) {
            lanes.masks.emplace(16, 32, cols.lo, cols.hi, nx,
                                std::initializer_list<const int *>{cols.nearest.data()});
            lanes.pick.assign(lanes.masks->first.begin(), lanes.masks->first.end());
        }
#endif
    }
};

// The plan for this call. Calls of one shape often follow one another (a
// series of images), and making the plan is a fair share of a short call's
// time: the last one is kept.
std::shared_ptr<const corner_plan> plan_for(int type, int nx, int ny, int nx1, int ny1, int wx,
                                            int wy) {
    struct key {
        int shape[7];
        std::uint64_t maps[6];
        bool operator==(const key &) const = default;
    };
    key k{{type, nx, ny, nx1, ny1, wx, wy}, {}};
    for (int c = 0; c < 3; ++c) {
        k.maps[c] = std::bit_cast<std::uint64_t>(forward_map.cx[c]);
        k.maps[3 + c] = std::bit_cast<std::uint64_t>(forward_map.cy[c]);
    }
    static std::mutex lock;
    static key last_key;
    static std::shared_ptr<const corner_plan> last;
    {
        const std::lock_guard<std::mutex> held(lock);
        if (last && last_key == k)
            return last;
    }
    auto made = std::make_shared<const corner_plan>(type, nx, ny, nx1, ny1, wx, wy);
    const std::lock_guard<std::mutex> held(lock);
    last_key = k;
    last = made;
    return made;
}

// The warps of types -1, 0 and 1 under the scale about the origin, evaluated
// only over the kept corner and written straight into the destination stores
// (sized nx1 x ny1), reading the source where the work image repeats it: the
// same sums, reads and mask rules, each column's and row's sample positions
// computed once.
template <int Type>
void sample_corner(const float_store &data, const bool_store &bkgr, const bool_store &roi, int wx,
                   int wy, float_store &out, bool_store &out_bkgr, bool_store &out_roi) {
    const int nx = data.size[0], ny = data.size[1];
    const int nx1 = out.size[0], ny1 = out.size[1];
    const std::shared_ptr<const corner_plan> plan = plan_for(Type, nx, ny, nx1, ny1, wx, wy);
    const axis_samples &cols = plan->cols, &rows = plan->rows;
    const column_lanes &lanes = plan->lanes;
    // Only outside positions need the ROI test (it scans the whole mask).
    const bool outside_roi = plan->all_inside ? false : !mask_any_clear(roi);
    // One row into the destination; t holds the row's vertical sums for every
    // source column.
    const auto one_row = [&](double *t, int y) {
        float *v = out.row(y);
        bool *b = out_bkgr.row(y), *r = out_roi.row(y);
        const std::size_t ya = std::size_t(y);
        if (!rows.inside[ya]) {
            std::fill_n(v, nx1, 0.0f);
            std::fill_n(b, nx1, true);
            std::fill_n(r, nx1, outside_roi);
            return;
        }
        const int j0 = rows.i0[ya], j1 = rows.i1[ya], rj = rows.nearest[ya];
        const bool *b0 = bkgr.row(j0), *b1 = bkgr.row(j1), *o0 = roi.row(j0), *o1 = roi.row(j1);
        const bool *bn = bkgr.row(rj), *on = roi.row(rj);
        const float *vn = data.row(rj);
        // The blocks make their own row sums (not in the work image's last row).
        const bool fused = Type == 1 && lanes.along && !rows.last[ya];
        const float *v0 = data.row(j0), *v1 = data.row(j1);
        if constexpr (Type != 0) {
            // The warp's bilinear sum split in two: first down the columns, then
            // along the row.
            if (!fused)
                sum_down(v0, v1, rows.f[ya], rows.last[ya], nx, t);
            else if (lanes.need_lo < lanes.need_hi)
                sum_down(v0 + lanes.need_lo, v1 + lanes.need_lo, rows.f[ya], false,
                         lanes.need_hi - lanes.need_lo, t + lanes.need_lo);
        }
        // Columns outside the plain run take the general course.
        const auto general = [&](int x) {
            const std::size_t xa = std::size_t(x);
            if (!cols.inside[xa]) {
                v[x] = 0;
                b[x] = true;
                r[x] = outside_roi;
                return;
            }
            const int i0 = cols.i0[xa], i1 = cols.i1[xa];
            if constexpr (Type == -1) {
                b[x] = b0[i0] | b0[i1] | b1[i0] | b1[i1];
                r[x] = o0[i0] & o0[i1] & o1[i0] & o1[i1];
            } else {
                b[x] = bn[cols.nearest[xa]];
                r[x] = on[cols.nearest[xa]];
            }
            if constexpr (Type == 0) {
                v[x] = vn[cols.nearest[xa]];
            } else {
                const double fx = cols.f[xa];
                v[x] = float(cols.last[xa] ? t[i0] : t[i1] * fx + (1 - fx) * t[i0]);
            }
        };
        for (int x = 0; x < cols.lo; ++x)
            general(x);
        if constexpr (Type == 1) {
            // The mask rows are read after the values: ask for them now.
            for (int a = 0; a < nx; a += 64) {
                __builtin_prefetch(bn + a);
                __builtin_prefetch(on + a);
            }
#ifdef VARNOK_X86_HAND_LANES
            if (lanes.along && fused && lanes.whole && is_plus_zero(rows.f[ya]))
                sum_along_blocks<true>(t, cols.i0.data(), cols.i1.data(), cols.f.data(),
                                       *lanes.along, cols.hi, v, v0, v1, 0.0, lanes.picks.data(),
                                       lanes.paired.data());
            else if (lanes.along)
                sum_along_blocks<false>(t, cols.i0.data(), cols.i1.data(), cols.f.data(),
                                        *lanes.along, cols.hi, v, fused ? v0 : nullptr,
                                        fused ? v1 : nullptr, rows.f[ya], nullptr, nullptr);
            else
#endif
                sum_along(t, cols.i0.data(), cols.i1.data(), cols.f.data(), cols.lo, cols.hi, v);
#ifdef VARNOK_X86_HAND_LANES
            if (lanes.masks && lanes.masks->width == 64)
                nearest_masks_wide(bn, on, cols.nearest.data(), *lanes.masks, lanes.pick.data(),
                                   cols.hi, b, r);
            else if (lanes.masks)
                nearest_masks_blocks(bn, on, cols.nearest.data(), *lanes.masks, lanes.pick.data(),
                                     cols.hi, b, r);
            else
#endif
                nearest_masks(bn, on, cols.nearest.data(), cols.lo, cols.hi, b, r);
        } else {
            for (int x = cols.lo; x < cols.hi; ++x)
                general(x);
        }
        for (int x = cols.hi; x < nx1; ++x)
            general(x);
    };
    // Rows go to the workers in runs: a row alone is too little work for the
    // shared counter step and the sums buffer it would take.
    const int run = std::max(1, ny1 / (8 * algo::detail::row_workers()));
    const auto run_of_rows = [&](int, int k) {
        // Type 0 keeps no sums.
        const std::unique_ptr<double[]> sums(Type == 0 ? nullptr : new double[std::size_t(nx)]);
        for (int y = k * run; y < std::min(ny1, k * run + run); ++y)
            one_row(sums.get(), y);
    };
    algo::detail::for_rows((ny1 + run - 1) / run, (std::int64_t(nx1) * 20 + nx * 4) * run,
                           run_of_rows, [](int) {});
}

} // namespace

void ImageResize(const float_store &source, const bool_store &source_bkgr,
                 const bool_store &source_roi, const qor::markersArray &source_markers,
                 float_store &destination, bool_store &destination_bkgr,
                 bool_store &destination_roi, qor::markersArray &destination_markers, int type) {
    algo::detail::require_masks(source, source_bkgr, source_roi);
    const int nx1 = destination.size[0], ny1 = destination.size[1];
    if (nx1 < 3) {
        algo::report_always("ImageResize: NX1 < 3 , Procedure is Canceled");
        return;
    }
    if (ny1 < 3) {
        algo::report_always("ImageResize: NY1 < 3 , Procedure is Canceled");
        return;
    }
    if (nx1 > 16368) {
        algo::report_always("ImageResize: NX1 > 16368 , Procedure is Canceled");
        return;
    }
    if (ny1 > 16368) {
        algo::report_always("ImageResize: NY1 > 16368 , Procedure is Canceled");
        return;
    }
    const int nx = source.size[0], ny = source.size[1];
    const int wx = std::max(nx, nx1), wy = std::max(ny, ny1);
    qor::markersArray markers = source_markers;
    if (nx > 0 && ny > 0 && type >= -1 && type <= 1) {
        const float sx = float(nx1) / float(nx), sy = float(ny1) / float(ny);
        // The maps as the resampling sets them, markers moved as it moves them.
        float_store none;
        bool_store no_bkgr, no_roi;
        constexpr int maps_only = 3;
        scale_rotate_relative(none, no_bkgr, no_roi, markers, sx, sy, 0, 0, 0, 0, 0, maps_only);
        for (marker &m : markers.markers) {
            double x = m.x, y = m.y;
            poly_map_eval_inverse(map_term_count, m.x, m.y, x, y);
            m.x = x;
            m.y = y;
        }
        // A destination that shares a store with the source is sampled from copies.
        const bool shared = &destination == &source || &destination_bkgr == &source_bkgr ||
                            &destination_bkgr == &source_roi || &destination_roi == &source_bkgr ||
                            &destination_roi == &source_roi;
        float_store data_copy;
        bool_store bkgr_copy, roi_copy;
        if (shared) {
            data_copy = source;
            bkgr_copy = source_bkgr;
            roi_copy = source_roi;
        }
        fit_store(destination, nx1, ny1);
        fit_store(destination_bkgr, nx1, ny1);
        fit_store(destination_roi, nx1, ny1);
        (type == -1  ? sample_corner<-1>
         : type == 0 ? sample_corner<0>
                     : sample_corner<1>)(shared ? data_copy : source,
                                         shared ? bkgr_copy : source_bkgr,
                                         shared ? roi_copy : source_roi, wx, wy, destination,
                                         destination_bkgr, destination_roi);
        destination_markers.copy_markers(markers);
        destination_markers.name = markers.name;
        return;
    }
    float_store data(wx, wy);
    bool_store bkgr(wx, wy), roi(wx, wy);
    if (nx > 0 && ny > 0) {
        place_with_edges(source, data);
        place_with_edges(source_bkgr, bkgr);
        place_with_edges(source_roi, roi);
        const float sx = float(nx1) / float(nx), sy = float(ny1) / float(ny);
        scale_rotate_relative(data, bkgr, roi, markers, sx, sy, 0, 0, 0, 0, 0, type);
    } else {
        data.fill(0.0f);
        bkgr.fill(false);
        roi.fill(true);
    }

    take_corner(data, destination, nx1, ny1);
    take_corner(bkgr, destination_bkgr, nx1, ny1);
    take_corner(roi, destination_roi, nx1, ny1);
    destination_markers.copy_markers(markers);
    destination_markers.name = markers.name;
}
