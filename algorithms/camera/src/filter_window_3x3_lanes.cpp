/*
 * Runs the row loops of a 3 x 3 filter whose weights depend on how far each neighbour lies from
 * the centre, sixteen floats or eight doubles at a time. A pass needs the range of the cut values
 * first, since the scale comes from it, then the cut and scaled copy as doubles, then the window
 * sums over three such rows. The sums go down the image: each row reads the pair factors stored by
 * the row above and stores those it shares with the row below. The functions use AVX-512F
 * instructions, so a caller has to check the processor first.
 */
#include "filter_window_3x3_lanes.h"

#ifdef VARNOK_X86_HAND_LANES

#include <cstddef>
#include <cstring>

namespace algo::detail {

#pragma GCC push_options
#pragma GCC target("avx512f")
// gcc 12's intrinsics start several results from an undefined vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

// max(1, 10 - dv^2) with dv = a - c: vmaxpd takes its second operand when
// the first is NaN or not larger, as the plain select does.
inline __m512d floor_factor(__m512d a, __m512d c) {
    // A difference of 2 gives 10 - 4 = 6, and one of 4 gives -6, raised to 1. Squaring drops the
    // sign, so two pixels get the same factor whichever is the centre, which is what lets it be
    // computed once and shared.
    const __m512d dv = _mm512_sub_pd(a, c);
    const __m512d f = _mm512_sub_pd(_mm512_set1_pd(10.0), _mm512_mul_pd(dv, dv));
    return _mm512_max_pd(f, _mm512_set1_pd(1.0));
}

// The kernel's constants and rows.
struct gauss3d_block {
    __m512d w0, w1, w2, w3, g4, w5, w6, w7, w8, scale;
    const double *__restrict d0, *__restrict d1, *__restrict d2;
    const double *__restrict above_dl, *__restrict above_dc, *__restrict above_dr;
    double *__restrict below_dl, *__restrict below_dc, *__restrict below_dr;
    const std::uint8_t *__restrict inside;
    float *__restrict target;
};

// Pixels x .. x + 7 (Tail: only those in m). h_before holds the pair
// factor along the row left of x in its last lane; h_right comes back.
template <bool Tail>
[[gnu::always_inline]] inline __m512d gauss3d_pixels(const gauss3d_block &k, int x, __mmask8 m,
                                                     int n, __m512d h_before, bool first) {
    // A masked load does not touch the lanes left out, so the tail block reads nothing beyond its
    // last pixel's right neighbour.
    const auto at = [m](const double *p) {
        return Tail ? _mm512_maskz_loadu_pd(m, p) : _mm512_loadu_pd(p);
    };
    const auto put = [m](double *p, __m512d v) {
        if (Tail)
            _mm512_mask_storeu_pd(p, m, v);
        else
            _mm512_storeu_pd(p, v);
    };
    const __m512d c = at(k.d1 + x), left = at(k.d1 + x - 1), right = at(k.d1 + x + 1);
    const __m512d h_right = floor_factor(right, c);
    // A pixel's left factor is its left neighbour's right factor. After block 1 .. 8, block 9 ..
    // 16 takes lane 0 (pair 8, 9) from the last lane of h_before and the other seven from h_right,
    // moved up one lane. The first block has no predecessor and computes its own.
    const __m512d h_left =
        first ? floor_factor(c, left)
              : _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(h_right),
                                                        _mm512_castpd_si512(h_before), 7));
    const __m512d bl = at(k.d2 + x - 1), bc = at(k.d2 + x), br = at(k.d2 + x + 1);
    const __m512d f_dl = floor_factor(bl, c), f_dc = floor_factor(bc, c),
                  f_dr = floor_factor(br, c);
    put(k.below_dl + x, f_dl);
    put(k.below_dc + x, f_dc);
    put(k.below_dr + x, f_dr);

    // The factor with the upper left neighbour was stored by that neighbour as its lower right
    // one: pixel 5 reads dr[4], and further down dl[6] for the upper right. A call writes only x0
    // .. x1 - 1, so dr[x0 - 1] and dl[x1] have to be filled elsewhere.
    const __m512d g = _mm512_mul_pd(k.w0, at(k.above_dr + x - 1));
    __m512d t = g; // 0 + g: g is positive and finite
    // Adding to +0 turns a first product of -0 into +0, as a sum started at zero would.
    __m512d s = _mm512_add_pd(_mm512_setzero_pd(), _mm512_mul_pd(g, at(k.d0 + x - 1)));
    // Product and sum are separate steps; a fused multiply-add would round once and could change
    // the last bits. The order of the taps matters for the same reason.
    const auto tap = [&](__m512d gk, __m512d a) {
        t = _mm512_add_pd(t, gk);
        s = _mm512_add_pd(s, _mm512_mul_pd(gk, a));
    };
    tap(_mm512_mul_pd(k.w1, at(k.above_dc + x)), at(k.d0 + x));
    tap(_mm512_mul_pd(k.w2, at(k.above_dl + x + 1)), at(k.d0 + x + 1));
    tap(_mm512_mul_pd(k.w3, h_left), left);
    tap(k.g4, c);
    tap(_mm512_mul_pd(k.w5, h_right), right);
    tap(_mm512_mul_pd(k.w6, f_dl), bl);
    tap(_mm512_mul_pd(k.w7, f_dc), bc);
    tap(_mm512_mul_pd(k.w8, f_dr), br);
    const __m256 q = _mm512_cvtpd_ps(_mm512_div_pd(_mm512_mul_pd(s, k.scale), t));
    long long flags = 0; // the ROI bytes of the block, none past the row
    std::memcpy(&flags, k.inside + x, std::size_t(Tail ? n : 8));
    const __m512i in = _mm512_cvtepu8_epi64(_mm_cvtsi64_si128(flags));
    const __mmask8 take = m & _mm512_test_epi64_mask(in, in);
    // Only the low eight lanes of the widened vector are defined; the eight-bit mask extended with
    // zeros keeps the upper ones from being stored. Pixels outside the ROI keep their old target
    // value.
    _mm512_mask_storeu_ps(k.target + x, __mmask16(take), _mm512_castps256_ps512(q));
    return h_right;
}

// The cache lines of columns x .. x + 15 of the row ahead (its flags
// every 64 columns).
inline void fetch(const row_ahead &ahead, int x) {
    // A prefetch is only a hint and does not fault, whatever the address.
    _mm_prefetch((const char *)(ahead.v + x), _MM_HINT_T1);
    if (x % 64 == 0) {
        _mm_prefetch((const char *)(ahead.b + x), _MM_HINT_T1);
        _mm_prefetch((const char *)(ahead.roi + x), _MM_HINT_T1);
    }
}

// Pixels x .. x + 15 of a row with both cuts: the values, the copy's
// background flags and which pixels still count (inside and good).
struct cut_pixels {
    __m512 value;
    __mmask16 background, kept;
};
inline cut_pixels cut_at(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int x,
                         __m512 lo, __m512 hi) {
    const __m512 a = _mm512_loadu_ps(v + x);
    const __m512i bg = _mm512_cvtepu8_epi32(_mm_loadu_si128((const __m128i *)(b + x)));
    const __m512i in = _mm512_cvtepu8_epi32(_mm_loadu_si128((const __m128i *)(roi + x)));
    const __mmask16 good = _mm512_test_epi32_mask(in, in) & _mm512_testn_epi32_mask(bg, bg);
    // Both comparisons are false for NaN, so a counted NaN is neither cut nor made background.
    // With lo 10 and hi 200, a counted 5 keeps its value but turns background, and 250 becomes
    // 200; a pixel that was not counted keeps its value.
    const __mmask16 below = good & _mm512_cmp_ps_mask(a, lo, _CMP_LT_OQ);
    const __mmask16 kept = good & ~below;
    return {_mm512_mask_blend_ps(kept & _mm512_cmp_ps_mask(a, hi, _CMP_GT_OQ), a, hi),
            __mmask16(_mm512_test_epi32_mask(bg, bg) | below), kept};
}

} // namespace

// Each pixel reads both neighbours in all three rows, so x0 must be at least 1 and x1 at most the
// row length less 1.
void gauss3d_whole_avx512(const double *d0, const double *d1, const double *d2,
                          const pair_factor_rows &above, const pair_factor_rows &below, int x0,
                          int x1, const double *w, double scale, const std::uint8_t *inside,
                          float *target) {
    const gauss3d_block k{
        _mm512_set1_pd(w[0]), _mm512_set1_pd(w[1]), _mm512_set1_pd(w[2]), _mm512_set1_pd(w[3]),
        // The centre's own factor is 10, or 1 where c is not finite;
        // there s ends NaN or infinite whatever the weight sum t.
        _mm512_set1_pd(w[4] * 10.0), _mm512_set1_pd(w[5]), _mm512_set1_pd(w[6]),
        _mm512_set1_pd(w[7]), _mm512_set1_pd(w[8]), _mm512_set1_pd(scale), d0, d1, d2, above.dl,
        above.dc, above.dr, below.dl, below.dc, below.dr, inside, target};
    __m512d h = _mm512_setzero_pd();
    int x = x0;
    for (; x + 8 <= x1; x += 8)
        h = gauss3d_pixels<false>(k, x, 0xff, 8, h, x == x0);
    if (x < x1) {
        // For x0 = 1 and x1 = 21, full blocks start at 1 and 9, and the last takes n = 4 pixels
        // from 17 with mask 0x0f.
        const int n = x1 - x;
        gauss3d_pixels<true>(k, x, __mmask8((1u << n) - 1u), n, h, x == x0);
    }
}

void cut_range_avx512(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx,
                      float lo, float hi, const row_ahead &ahead, float *low, float *high) {
    // The lanes are read before they are written, so the caller seeds them before the first row
    // and can carry them from row to row; the sixteen are still to be merged afterwards.
    __m512 l = _mm512_loadu_ps(low), h = _mm512_loadu_ps(high);
    const __m512 vlo = _mm512_set1_ps(lo), vhi = _mm512_set1_ps(hi);
    int x = 0;
    for (; x + 16 <= nx; x += 16) {
        fetch(ahead, x);
        const cut_pixels p = cut_at(v, b, roi, x, vlo, vhi);
        // NaN never counts.
        const __mmask16 counted = p.kept & _mm512_cmp_ps_mask(p.value, p.value, _CMP_ORD_Q);
        l = _mm512_mask_min_ps(l, counted, l, p.value);
        h = _mm512_mask_max_ps(h, counted, h, p.value);
    }
    _mm512_storeu_ps(low, l);
    _mm512_storeu_ps(high, h);
    // The leftover pixels all go into lane 0, which is enough because minimum and maximum do not
    // depend on the lane a value lands in.
    for (; x < nx; ++x) {
        const float a = v[x];
        if (!roi[x] || b[x] || lo > a || a != a)
            continue;
        const float cut = hi < a ? hi : a;
        low[0] = cut < low[0] ? cut : low[0];
        high[0] = cut > high[0] ? cut : high[0];
    }
}

void gauss3d_copy_row_avx512(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx,
                             float lo, float hi, float factor, float *out_v, std::uint8_t *out_b,
                             double *out_d, const row_ahead &ahead) {
    const __m512 vlo = _mm512_set1_ps(lo), vhi = _mm512_set1_ps(hi),
                 vfactor = _mm512_set1_ps(factor);
    int x = 0;
    for (; x + 16 <= nx; x += 16) {
        fetch(ahead, x);
        const cut_pixels p = cut_at(v, b, roi, x, vlo, vhi);
        // Every pixel that is not background is scaled, also one outside the ROI, which was not
        // cut. With lo 10, hi 200 and factor 0.5, a counted 250 gives 100, one outside the ROI
        // 125, and a counted 5 stays 5 as background.
        const __m512 scaled = _mm512_mask_mul_ps(p.value, ~p.background, p.value, vfactor);
        _mm512_storeu_ps(out_v + x, scaled);
        // Any nonzero source flag is stored as exactly 1, so the row can be searched for that
        // byte.
        _mm_storeu_si128((__m128i *)(out_b + x),
                         _mm512_cvtepi32_epi8(_mm512_maskz_set1_epi32(p.background, 1)));
        // The doubles are widened from the already rounded float products, so they equal out_v
        // exactly.
        _mm512_storeu_pd(out_d + x, _mm512_cvtps_pd(_mm512_castps512_ps256(scaled)));
        // The upper half is taken out as doubles because the float form of this extract needs
        // AVX512DQ, beyond the target set here.
        _mm512_storeu_pd(out_d + x + 8, _mm512_cvtps_pd(_mm256_castpd_ps(
                                            _mm512_extractf64x4_pd(_mm512_castps_pd(scaled), 1))));
    }
    // Rows narrower than 16 pixels are handled wholly here, by the same rules as the lanes.
    for (; x < nx; ++x) {
        const float a = v[x];
        const bool good = roi[x] && !b[x];
        const bool below = good && lo > a;
        const float cut = good && !below && hi < a ? hi : a;
        const bool background = b[x] || below;
        out_v[x] = background ? cut : cut * factor;
        out_b[x] = std::uint8_t(background);
        out_d[x] = double(out_v[x]);
    }
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

} // namespace algo::detail

#endif
