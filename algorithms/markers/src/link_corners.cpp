#include "link_corners.h"

#include "x86_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>

namespace algo::link_detail {

namespace {

// Pattern markers with |beta| up to this are tried as probes.
constexpr double probe_beta = 0.2;
// How far beyond the pairing radius the finer raster looks.
constexpr double probe_reach = 64;

// Sums of the t largest distances of the points from their centroid, for
// t = 0 .. count; false for non-finite points.
bool far_sums(const marker_list &l, double &cx, double &cy, std::vector<double> &sums) {
    const int n = l.size();
    cx = cy = 0;
    for (int k = 0; k < n; ++k) {
        cx += l.rx[k];
        cy += l.ry[k];
    }
    cx /= n;
    cy /= n;
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        d[std::size_t(k)] = std::hypot(l.rx[k] - cx, l.ry[k] - cy);
    std::sort(d.begin(), d.end(), std::greater<>());
    sums.assign(std::size_t(n) + 1, 0.0);
    for (int k = 0; k < n; ++k)
        sums[std::size_t(k) + 1] = sums[std::size_t(k)] + d[std::size_t(k)];
    return std::isfinite(sums.back());
}

// floor(v) as a cell index clamped to [0, count - 1].
int cell_index(double v, int count) {
    const double f = std::floor(v);
    return f < 0 ? 0 : f > count - 1 ? count - 1 : int(f);
}

#ifdef VARNOK_X86_HAND_LANES
// Eight points at a time, in two halves of four coordinates: the same sums,
// clamps and truncations as reader::only, the cells gathered as four bytes
// from each (the cell after the last is there to be read) and cut to their
// two. Returns how many points it did.
__attribute__((target("avx2"))) int read_regions_in_lanes(const partner_regions::reader &r,
                                                          const partner_regions::frame &f,
                                                          const double *x, const double *y, int n,
                                                          std::uint16_t *out) {
    const __m256d fx = _mm256_set1_pd(f.x), fdx = _mm256_set1_pd(f.dx), fux = _mm256_set1_pd(f.ux);
    const __m256d fy = _mm256_set1_pd(f.y), fdy = _mm256_set1_pd(f.dy), fuy = _mm256_set1_pd(f.uy);
    const __m256d zero = _mm256_setzero_pd(), last_column = _mm256_set1_pd(r.last_column),
                  last_row = _mm256_set1_pd(r.last_row);
    const __m128i columns = _mm_set1_epi32(int(r.columns));
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const int *cells = reinterpret_cast<const int *>(r.cells);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m128i at[2];
        for (int h = 0; h < 2; ++h) {
            const __m256d alpha = _mm256_loadu_pd(x + k + 4 * h),
                          beta = _mm256_loadu_pd(y + k + 4 * h);
            const __m256d px = _mm256_add_pd(_mm256_add_pd(fx, _mm256_mul_pd(alpha, fdx)),
                                             _mm256_mul_pd(beta, fux));
            const __m256d py = _mm256_add_pd(_mm256_add_pd(fy, _mm256_mul_pd(alpha, fdy)),
                                             _mm256_mul_pd(beta, fuy));
            // max(zero, p) is p unless zero > p, NaN kept; min(last, p) likewise.
            const __m128i i =
                _mm256_cvttpd_epi32(_mm256_min_pd(last_column, _mm256_max_pd(zero, px)));
            const __m128i j = _mm256_cvttpd_epi32(_mm256_min_pd(last_row, _mm256_max_pd(zero, py)));
            at[h] = _mm_add_epi32(_mm_mullo_epi32(j, columns), i);
        }
        const __m256i v =
            _mm256_and_si256(_mm256_i32gather_epi32(cells, _mm256_set_m128i(at[1], at[0]), 2), low);
        // Packed within each half, then the halves' low quarters side by side.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm256_castsi256_si128(packed));
    }
    return k;
}

// gcc 12 takes the masked intrinsics' undefined sources for unset values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// read_regions and the open bits of pairs_at_most in one pass, sixteen
// markers at a time: the same sums, clamps and truncations as reader::only.
// Returns the markers of unknown group.
__attribute__((target("avx512f,popcnt"))) int
read_open_in_lanes(const partner_regions::reader &r, const partner_regions::frame &f,
                   const double *x, const double *y, int n, std::uint16_t *only,
                   std::uint64_t *open, int &open_count) {
    const __m512d fx = _mm512_set1_pd(f.x), fdx = _mm512_set1_pd(f.dx), fux = _mm512_set1_pd(f.ux);
    const __m512d fy = _mm512_set1_pd(f.y), fdy = _mm512_set1_pd(f.dy), fuy = _mm512_set1_pd(f.uy);
    const __m512d zero = _mm512_setzero_pd(), last_column = _mm512_set1_pd(r.last_column),
                  last_row = _mm512_set1_pd(r.last_row);
    const __m512i columns = _mm512_set1_epi32(int(r.columns)), low = _mm512_set1_epi32(0xFFFF);
    const __m512i none = _mm512_set1_epi32(partner_regions::none),
                  unknown_group = _mm512_set1_epi32(partner_regions::unknown);
    const int *cells = reinterpret_cast<const int *>(r.cells);
    int count = 0, unknown = 0;
    for (int lo = 0; lo < n; lo += 64) {
        std::uint64_t bits = 0;
        for (int at = lo; at < std::min(n, lo + 64); at += 16) {
            const int left = std::min(16, n - at);
            const __mmask16 valid = __mmask16((1u << left) - 1);
            __m256i column[2], row[2];
            for (int h = 0; h < 2; ++h) {
                const __mmask8 part = __mmask8(valid >> (8 * h));
                const __m512d alpha = _mm512_maskz_loadu_pd(part, x + at + 8 * h),
                              beta = _mm512_maskz_loadu_pd(part, y + at + 8 * h);
                const __m512d px = _mm512_add_pd(_mm512_add_pd(fx, _mm512_mul_pd(alpha, fdx)),
                                                 _mm512_mul_pd(beta, fux));
                const __m512d py = _mm512_add_pd(_mm512_add_pd(fy, _mm512_mul_pd(alpha, fdy)),
                                                 _mm512_mul_pd(beta, fuy));
                // max(zero, p) is p unless zero > p, NaN kept; min(last, p) likewise.
                column[h] =
                    _mm512_cvttpd_epi32(_mm512_min_pd(last_column, _mm512_max_pd(zero, px)));
                row[h] = _mm512_cvttpd_epi32(_mm512_min_pd(last_row, _mm512_max_pd(zero, py)));
            }
            const __m512i i = _mm512_inserti64x4(_mm512_castsi256_si512(column[0]), column[1], 1);
            const __m512i j = _mm512_inserti64x4(_mm512_castsi256_si512(row[0]), row[1], 1);
            // The cell after the last is there to be read.
            const __m512i v =
                _mm512_and_si512(_mm512_mask_i32gather_epi32(
                                     _mm512_setzero_si512(), valid,
                                     _mm512_add_epi32(_mm512_mullo_epi32(j, columns), i), cells, 2),
                                 low);
            const __mmask16 has = _mm512_mask_cmpneq_epi32_mask(valid, v, none);
            unknown +=
                __builtin_popcount(unsigned(_mm512_mask_cmpeq_epi32_mask(valid, v, unknown_group)));
            bits |= std::uint64_t(has) << (at - lo);
            if (left == 16)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(only + at),
                                    _mm512_cvtepi32_epi16(v));
            else
                _mm512_mask_cvtepi32_storeu_epi16(only + at, valid, v);
        }
        open[lo >> 6] = bits;
        count += __builtin_popcountll(bits);
    }
    open_count = count;
    return unknown;
}
#pragma GCC diagnostic pop
#endif

// The sizes of the groups any marker is in, summed: the groups marked (no
// region and unknown groups mark the entry past the last group, whose size
// is 0), then the marks taken with the sizes eight groups at a time.
__attribute__((noinline)) int sizes_of_groups_hit(const std::uint16_t *only, int n,
                                                  const std::uint8_t *sizes, int groups,
                                                  std::uint8_t *hit) {
    const unsigned past = unsigned(groups);
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k)
        hit[std::min(unsigned(only[k]), past)] = 0xFF;
    // Sizes are at most 4: eight of them sum to under 256 in the top byte.
    const std::size_t entries = std::size_t(groups) + 1, whole = entries / 8 * 8;
    int most = 0;
    for (std::size_t g = 0; g < whole; g += 8) {
        std::uint64_t h = 0, z = 0;
        std::memcpy(&h, hit + g, 8);
        std::memcpy(&z, sizes + g, 8);
        most += int(((h & z) * 0x0101010101010101ull) >> 56);
    }
    for (std::size_t g = whole; g < entries; ++g)
        most += hit[g] & sizes[g];
    std::memset(hit, 0, entries);
    return most;
}

} // namespace

int pairs_at_most(const std::uint16_t *only, int n, const std::uint8_t *sizes, int groups,
                  std::uint8_t *hit, std::uint64_t *open, int &open_count) {
    int unknown = 0;
    open_count = 0;
    for (int lo = 0; lo < n; lo += 64) {
        std::uint64_t bits = 0;
        for (int k = lo; k < std::min(n, lo + 64); ++k) {
            bits |= std::uint64_t(only[k] != partner_regions::none) << (k - lo);
            unknown += only[k] == partner_regions::unknown;
        }
        open[lo >> 6] = bits;
        open_count += __builtin_popcountll(bits);
    }
    return unknown + sizes_of_groups_hit(only, n, sizes, groups, hit);
}

int region_pairs_at_most(const partner_regions::reader &cells, const partner_regions::frame &f,
                         const double *x, const double *y, int n, const std::uint8_t *sizes,
                         int groups, std::uint8_t *hit, std::uint16_t *only, std::uint64_t *open,
                         int &open_count, bool lanes) {
#ifdef VARNOK_X86_HAND_LANES
    if (lanes && algo::detail::cpu_has_avx512() && algo::detail::cpu_has_popcnt()) {
        const int unknown = read_open_in_lanes(cells, f, x, y, n, only, open, open_count);
        return unknown + sizes_of_groups_hit(only, n, sizes, groups, hit);
    }
#endif
    read_regions(cells, f, x, y, n, only, lanes);
    return pairs_at_most(only, n, sizes, groups, hit, open, open_count);
}

void read_regions(const partner_regions::reader &cells, const partner_regions::frame &f,
                  const double *x, const double *y, int n, std::uint16_t *out, bool lanes) {
    int k = 0;
#ifdef VARNOK_X86_HAND_LANES
    if (lanes && algo::detail::cpu_has_avx2())
        k = read_regions_in_lanes(cells, f, x, y, n, out);
#else
    (void)lanes;
#endif
    for (; k < n; ++k)
        out[k] = cells.only(f, x[k], y[k]);
}

bool corner_bound::pays(int pattern_count, int image_count, int fixed) {
    return fixed < 2 && pattern_count >= 12 && image_count >= 12;
}

corner_bound::corner_bound(const marker_list &p, const marker_list &q, const base_triangle &b,
                           double window)
    : _q(q), _window(window) {
    const int n = p.size(), m = q.size();
    double pcx = 0, pcy = 0;
    if (!b.fit_ok || !(window >= 0) || !std::isfinite(window) ||
        !far_sums(p, pcx, pcy, _pattern_far) || !far_sums(q, _cqx, _cqy, _image_far))
        return;
    // The frame (P2 - P1, P3 - P1) and its inverse, rows (a, b) and (c, d).
    const double e1x = b.x[1] - b.x[0], e1y = b.y[1] - b.y[0];
    const double e2x = b.x[2] - b.x[0], e2y = b.y[2] - b.y[0];
    const double det = e1x * e2y - e2x * e1y;
    if (!(std::fabs(det) > 0) || !(b.filter.smallest_angle() > 1e-4))
        return;
    const double ia = e2y / det, ib = -e2x / det, ic = -e1y / det, id = e1x / det;
    _row1 = std::hypot(ia, ib);
    _row2 = std::hypot(ic, id);
    const auto frame = [&](double x, double y, double &alpha, double &beta) {
        alpha = ia * (x - b.x[0]) + ib * (y - b.y[0]);
        beta = ic * (x - b.x[0]) + id * (y - b.y[0]);
    };
    frame(pcx, pcy, _alpha_c, _beta_c);
    if (!(std::fabs(_beta_c) > 1e-3))
        return;
    double size = 0, x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (int k = 0; k < m; ++k) {
        x0 = std::min(x0, q.rx[k]);
        x1 = std::max(x1, q.rx[k]);
        y0 = std::min(y0, q.ry[k]);
        y1 = std::max(y1, q.ry[k]);
    }
    for (int k = 0; k < n; ++k)
        size = std::max({size, std::fabs(p.rx[k]), std::fabs(p.ry[k])});
    size = std::max({size, std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    _diameter = std::hypot(x1 - x0, y1 - y0) * (1 + 1e-9);
    // Rounding of the frame and of the fitted maps, with room to spare.
    _margin = 1e-6 * (1 + size + window);
    _size = size;
    // The base's fit carries the pattern as the frame says, to far within
    // the margin; a base too ill-shaped for that takes no bound.
    double shifted_x[3], shifted_y[3];
    for (int t = 0; t < 3; ++t) {
        shifted_x[t] = b.x[t] + size;
        shifted_y[t] = b.y[t] - size;
    }
    poly_map2d check{};
    b.map_onto(shifted_x, shifted_y, check);
    for (int k = 0; k < n; ++k) {
        double cx = 0, cy = 0;
        check.eval(3, p.rx[k], p.ry[k], cx, cy);
        if (!(std::hypot(cx - (p.rx[k] + size), cy - (p.ry[k] - size)) < 1e-3 * _margin))
            return;
    }
    std::vector<int> probes;
    std::vector<double> alpha(static_cast<std::size_t>(n)), beta(alpha.size());
    for (int k = 0; k < n; ++k) {
        frame(p.rx[k], p.ry[k], alpha[std::size_t(k)], beta[std::size_t(k)]);
        if (k != b.index[0] && k != b.index[1] && k != b.index[2] &&
            std::fabs(beta[std::size_t(k)]) <= probe_beta)
            probes.push_back(k);
    }
    std::stable_sort(probes.begin(), probes.end(), [&](int a, int c) {
        return std::fabs(beta[std::size_t(a)]) < std::fabs(beta[std::size_t(c)]);
    });
    for (int k : probes) {
        _probe_alpha.push_back(alpha[std::size_t(k)]);
        _probe_beta.push_back(beta[std::size_t(k)]);
    }
    // Cells of about one marker each.
    const double cell = std::max(std::max(x1 - x0, y1 - y0) / std::sqrt(double(m)), 1e-9);
    // Near the line the probes' discs are small: a raster answers for them.
    _near.build(q.rx, q.ry, window + probe_reach);
    _regions.build(q.rx, q.ry, window, _margin);
    _x0 = x0;
    _y0 = y0;
    _per_cell = 1 / cell;
    _columns = int((x1 - x0) * _per_cell) + 1;
    _rows = int((y1 - y0) * _per_cell) + 1;
    if (!_near.on() || double(_columns) * _rows > 4e6)
        return;
    std::vector<int> cell_of(static_cast<std::size_t>(m));
    _cell_start.assign(std::size_t(_columns) * std::size_t(_rows) + 1, 0);
    for (int k = 0; k < m; ++k) {
        const int ci = cell_index((q.rx[k] - x0) * _per_cell, _columns);
        const int cj = cell_index((q.ry[k] - y0) * _per_cell, _rows);
        cell_of[std::size_t(k)] = cj * _columns + ci;
        ++_cell_start[std::size_t(cell_of[std::size_t(k)]) + 1];
    }
    std::partial_sum(_cell_start.begin(), _cell_start.end(), _cell_start.begin());
    _cell_items.resize(std::size_t(m));
    std::vector<int> fill(_cell_start.begin(), _cell_start.end() - 1);
    for (int k = 0; k < m; ++k)
        _cell_items[std::size_t(fill[std::size_t(cell_of[std::size_t(k)])]++)] = k;
    // Cells row by row, every other row backwards.
    for (int cj = 0; cj < _rows; ++cj)
        for (int step = 0; step < _columns; ++step) {
            const int ci = cj % 2 ? _columns - 1 - step : step;
            const std::size_t cell = std::size_t(cj) * std::size_t(_columns) + std::size_t(ci);
            for (int at = _cell_start[cell]; at < _cell_start[cell + 1]; ++at)
                _close_order.push_back(_cell_items[std::size_t(at)]);
        }
    _on = true;
}

bool corner_bound::may_pair(int i, int j, int needed, double farthest) const {
    disc d;
    return !_on || probe(i, j, needed, farthest, d);
}

bool corner_bound::probe(int i, int j, int needed, double farthest, disc &out) const {
    const int n = int(_pattern_far.size()) - 1, m = int(_image_far.size()) - 1;
    const int left_p = n - needed, left_q = m - needed;
    out.radius = INFINITY;
    if (left_p < 0 || left_q < 0 || needed <= 0)
        return false;
    // The centroids of the paired markers lie this far from those of the sets.
    const double shift_p = _pattern_far[std::size_t(left_p)] / needed;
    const double shift_q = _image_far[std::size_t(left_q)] / needed;
    const marker_list &q = _q;
    const double dx = q.rx[j] - q.rx[i], dy = q.ry[j] - q.ry[i];
    // The plain root is a rounding away from hypot, which the tolerance covers; hypot
    // only where the squares may underflow.
    double d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 1e-100))
        d = std::hypot(dx, dy);
    // Q3 - Q1 lies within the radius of u.
    const double ux = (_cqx - q.rx[i] - _alpha_c * dx) / _beta_c;
    const double uy = (_cqy - q.ry[i] - _alpha_c * dy) / _beta_c;
    // The map stretches no vector by more than |d| |row1| + |Q3 - Q1| |row2|,
    // and |Q3 - Q1| is at most the farthest marker's distance, or |u| plus
    // the radius itself: solved for the radius, the smaller bound holds.
    const double slack = 1 + 1e-9, beta_c = std::fabs(_beta_c);
    const double fixed_part = (_window + shift_q + d * _row1 * shift_p) * slack + _margin;
    double radius = (fixed_part + std::min(farthest, _diameter) * _row2 * shift_p * slack) / beta_c;
    const double own = beta_c - _row2 * shift_p * slack;
    if (own > 0.5 * beta_c) {
        const double u = std::sqrt(ux * ux + uy * uy);
        radius = std::min(radius, (fixed_part + u * _row2 * shift_p * slack) / own * slack);
    }
    if (!(radius < _diameter))
        return true;
    out = {ux, uy, radius};
    const int probes = int(_probe_beta.size());
    const double x = q.rx[i], y = q.ry[i], base_reach = _window * (1 + 1e-9) + 2 * _margin;
    // The probes with discs the raster answers for, counted in blocks without
    // branches on the answers, so that their look-ups overlap; then the
    // others one by one. The first block is as long as the fewest probes
    // that can rule the corners out.
    const double raster_beta = (_near.reach() - base_reach) / radius;
    int unpaired = 0, t = 0;
    const distance_raster::frame f = _near.frame_of(x, y, dx, dy, ux, uy, base_reach, radius);
    if (f.usable) {
        int end = std::min(left_p + 1, probes);
        while (t < probes && std::fabs(_probe_beta[std::size_t(t)]) < raster_beta) {
            end = std::min(end, probes);
            for (; t < end; ++t)
                unpaired +=
                    _near.beyond(f, _probe_alpha[std::size_t(t)], _probe_beta[std::size_t(t)]);
            if (unpaired > left_p)
                return false;
            if (unpaired + probes - t <= left_p)
                return true;
            end = t + 8;
        }
    }
    constexpr int block = 16;
    while (t < probes && std::fabs(_probe_beta[std::size_t(t)]) < raster_beta) {
        const int end = std::min(t + block, probes);
        for (; t < end; ++t) {
            const double beta = _probe_beta[std::size_t(t)], alpha = _probe_alpha[std::size_t(t)];
            const double reach = base_reach + std::fabs(beta) * radius;
            const double cx = x + alpha * dx + beta * ux, cy = y + alpha * dy + beta * uy;
            unpaired += reach < _near.reach() && _near.lower_bound(cx, cy) > reach;
        }
        if (unpaired > left_p)
            return false;
        if (unpaired + probes - t <= left_p)
            return true;
    }
    for (; t < probes; ++t) {
        const double beta = _probe_beta[std::size_t(t)], alpha = _probe_alpha[std::size_t(t)];
        const double reach = base_reach + std::fabs(beta) * radius;
        const double cx = x + alpha * dx + beta * ux, cy = y + alpha * dy + beta * uy;
        if (!any_within(cx, cy, reach) && ++unpaired > left_p)
            return false;
        if (unpaired + probes - 1 - t <= left_p)
            break;
    }
    return true;
}

bool corner_bound::rules_out(const poly_map2d &map, const marker_list &p, int needed,
                             open_markers &open) const {
    open.counted = open.bounded = false;
    const int n = p.size(), left = n - needed;
    if (!_on || left < 0)
        return false;
    // The margin covers the rounding of the pairing's squared distances.
    const double reach = _window * (1 + 1e-9) + _margin;
    // With few markers to spare, the look-ups rule out most maps sooner
    // than the pairing's own count, and stop once the pairing is sure to go
    // ahead. With more, the fit of the first pairs stops the pairing sooner,
    // unless most markers may go unpaired: then the markers that may pair
    // are counted for it.
    const bool count = 4 * left >= 3 * n;
    if (!count && 4 * left >= n)
        return false;
    if (count)
        open.open.assign((std::size_t(n) + 63) / 64, 0);
    if (count && _regions.on()) {
        const partner_regions::frame g = _regions.frame_of(map.cx, map.cy, _size);
        if (g.usable)
            return count_partners(g, p, needed, open);
    }
    // The raster's own frame where no carried marker can leave the finite
    // numbers: the same look-ups, in cells.
    const distance_raster::frame f =
        _near.frame_of(map.cx[0], map.cy[0], map.cx[1], map.cy[1], map.cx[2], map.cy[2], reach, 0);
    const bool cells = f.usable &&
                       std::fabs(f.x) + (std::fabs(f.dx) + std::fabs(f.ux)) * _size < 1e15 &&
                       std::fabs(f.y) + (std::fabs(f.dy) + std::fabs(f.uy)) * _size < 1e15;
    int unpaired = 0;
    for (int k = 0; k < n; ++k) {
        bool out = false;
        if (cells) {
            out = _near.beyond(f, p.rx[k], p.ry[k]);
        } else {
            double x = 0, y = 0;
            map.eval(3, p.rx[k], p.ry[k], x, y);
            out = _near.lower_bound(x, y) > reach;
        }
        if (out && ++unpaired > left)
            return true;
        if (!count) {
            if (unpaired + n - 1 - k <= left)
                return false;
            continue;
        }
        open.open[std::size_t(k) >> 6] |= std::uint64_t(!out) << (k & 63);
    }
    if (!count)
        return false;
    open.open_count = n - unpaired;
    open.counted = true;
    return false;
}

bool corner_bound::count_partners(const partner_regions::frame &g, const marker_list &p, int needed,
                                  open_markers &open) const {
    const int n = p.size(), groups = _regions.groups();
    open.only.resize(std::size_t(n));
    if (open.hit.size() != std::size_t(groups) + 1)
        open.hit.assign(std::size_t(groups) + 1, 0);
    open.most = region_pairs_at_most(_regions.read(), g, p.rx.data(), p.ry.data(), n,
                                     _regions.group_sizes(), groups, open.hit.data(),
                                     open.only.data(), open.open.data(), open.open_count);
    if (open.most < needed)
        return true;
    open.counted = open.bounded = true;
    return false;
}

corner_bound::thirds corner_bound::third_corners(int i, int j, int needed, double farthest,
                                                 int from, int to, std::vector<int> &third) const {
    third.clear();
    if (!_on)
        return thirds::all;
    disc d;
    if (!probe(i, j, needed, farthest, d))
        return thirds::none;
    if (!(d.radius < INFINITY))
        return thirds::all;
    // The image markers within the disc, in index order.
    const marker_list &q = _q;
    const double kx = q.rx[i] + d.ux, ky = q.ry[i] + d.uy, r = d.radius + _margin;
    // A disc over many cells (about a marker each) is read faster by a scan
    // in index order than by its cells and a sort.
    const double across = 2 * r * _per_cell + 2;
    if (across * across >= 0.25 * (to - from)) {
        const double r2 = r * r;
        for (int k = from; k < to; ++k) {
            const double dx = q.rx[k] - kx, dy = q.ry[k] - ky;
            if (dx * dx + dy * dy <= r2)
                third.push_back(k);
        }
        return thirds::listed;
    }
    within(kx, ky, r, [&](int k) {
        if (k >= from && k < to)
            third.push_back(k);
        return false;
    });
    std::sort(third.begin(), third.end());
    return thirds::listed;
}

template <class Found> bool corner_bound::within(double x, double y, double r, Found found) const {
    const marker_list &q = _q;
    const double r2 = r * r;
    const int i0 = cell_index((x - r - _x0) * _per_cell, _columns);
    const int i1 = cell_index((x + r - _x0) * _per_cell, _columns);
    const int j0 = cell_index((y - r - _y0) * _per_cell, _rows);
    const int j1 = cell_index((y + r - _y0) * _per_cell, _rows);
    for (int cj = j0; cj <= j1; ++cj)
        for (int ci = i0; ci <= i1; ++ci) {
            const std::size_t cell = std::size_t(cj) * std::size_t(_columns) + std::size_t(ci);
            for (int at = _cell_start[cell]; at < _cell_start[cell + 1]; ++at) {
                const int k = _cell_items[std::size_t(at)];
                const double dx = q.rx[k] - x, dy = q.ry[k] - y;
                if (dx * dx + dy * dy <= r2 && found(k))
                    return true;
            }
        }
    return false;
}

bool corner_bound::any_within(double x, double y, double r) const {
    // Positions far off the markers' cells give no cell; NaN gives none.
    if (!(std::fabs(x) < 1e300 && std::fabs(y) < 1e300))
        return !std::isnan(x) && !std::isnan(y) ? false : true;
    return within(x, y, r, [](int) { return true; });
}

} // namespace algo::link_detail
