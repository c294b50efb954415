#pragma once
// The element formulas of the spectral products, shared by the routines that
// apply them one pass at a time and those that fuse them with other passes.

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace algo::detail {

// (ar, ai) := (ar, ai)·(br, bi).
inline void complex_product(float &ar, float &ai, float br, float bi) {
    const float re = ar * br - ai * bi;
    const float im = ar * bi + ai * br;
    ar = re, ai = im;
}

// (ar, ai) := (ar, ai)·(br, bi) / (|a|·|b|), or the plain product where that is 0.
inline void normalised_product(float &ar, float &ai, float br, float bi) {
    const float m = std::sqrt(ai * ai + ar * ar) * std::sqrt(bi * bi + br * br);
    float re = ar * br - ai * bi;
    float im = ar * bi + ai * br;
    if (m > 0) {
        re = re / m;
        im = im / m;
    }
    ar = re, ai = im;
}

// The rows of the element passes, four elements at a time where there are
// lanes: every lane does the scalar element's operations in its order (the
// square root and the quotients are exact roundings either way), so the lanes
// give the scalar form's bits. The scalar square root keeps errno and is not
// put into lanes by the compiler.

// p[x] := normalised_product(p[x], conjugate of q[x]) for x < n (interleaved pairs).
inline void normalised_products_conjugate(float *p, const float *q, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (; x + 4 <= n; x += 4) {
        const __m128 p0 = _mm_loadu_ps(p + 2 * x), p1 = _mm_loadu_ps(p + 2 * x + 4);
        const __m128 q0 = _mm_loadu_ps(q + 2 * x), q1 = _mm_loadu_ps(q + 2 * x + 4);
        const __m128 ar = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ai = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 br = _mm_shuffle_ps(q0, q1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 bi = _mm_xor_ps(_mm_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1)), sign);
        const __m128 m =
            _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ai, ai), _mm_mul_ps(ar, ar))),
                       _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(bi, bi), _mm_mul_ps(br, br))));
        __m128 re = _mm_sub_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
        __m128 im = _mm_add_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
        const __m128 divided = _mm_cmpgt_ps(m, zero);
        re = _mm_or_ps(_mm_and_ps(divided, _mm_div_ps(re, m)), _mm_andnot_ps(divided, re));
        im = _mm_or_ps(_mm_and_ps(divided, _mm_div_ps(im, m)), _mm_andnot_ps(divided, im));
        _mm_storeu_ps(p + 2 * x, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(p + 2 * x + 4, _mm_unpackhi_ps(re, im));
    }
#endif
    for (; x < n; ++x)
        normalised_product(p[2 * x], p[2 * x + 1], q[2 * x], -q[2 * x + 1]);
}

// o[x] := |g[x]| · scale, negatives 0, for x < n (g interleaved pairs).
inline void scaled_magnitudes(const float *g, float *o, int n, float scale) {
    int x = 0;
#if defined(__SSE2__)
    const __m128 by = _mm_set1_ps(scale);
    const __m128 zero = _mm_setzero_ps();
    for (; x + 4 <= n; x += 4) {
        const __m128 g0 = _mm_loadu_ps(g + 2 * x), g1 = _mm_loadu_ps(g + 2 * x + 4);
        const __m128 re = _mm_shuffle_ps(g0, g1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(g0, g1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 v =
            _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))), by);
        // v < 0 ? 0 : v: the lanes below 0 cleared, a NaN kept.
        _mm_storeu_ps(o + x, _mm_andnot_ps(_mm_cmplt_ps(v, zero), v));
    }
#endif
    for (; x < n; ++x) {
        const float re = g[2 * x], im = g[2 * x + 1];
        const float v = std::sqrt(re * re + im * im) * scale;
        o[x] = v < 0.0f ? 0.0f : v;
    }
}

// The largest of d[x] > -1e30 for x < n, NaN never counting; -1e30 when none.
inline float row_largest(const float *d, int n) {
    float peak = -1e30f;
    int x = 0;
#if defined(__SSE2__)
    // max(v, lanes) takes the lane where v is not larger, NaN included.
    __m128 lanes = _mm_set1_ps(-1e30f);
    for (; x + 4 <= n; x += 4)
        lanes = _mm_max_ps(_mm_loadu_ps(d + x), lanes);
    float held[4];
    _mm_storeu_ps(held, lanes);
    for (float v : held)
        if (v > peak)
            peak = v;
#endif
    for (; x < n; ++x)
        if (d[x] > peak)
            peak = d[x];
    return peak;
}

} // namespace algo::detail
