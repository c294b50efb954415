#include "centre_splines.h"

#include "algorithms/core/cubic_spline.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "x86_lanes.h"

namespace algo::detail {

namespace {

constexpr int L = spline_lanes;

// One lane through spline_coefficients itself.
void centre_piece_plain(const float (&y)[5][L], int l, float &b2, float &c2, float &d2) {
    float v[5], b[5], c[5], d[5];
    for (int k = 0; k < 5; ++k)
        v[k] = y[k][l];
    algo::spline_coefficients(1.0f, v, 5, b, c, d);
    b2 = b[2], c2 = c[2], d2 = d[2];
}

#ifdef VARNOK_X86_HAND_LANES
// spline_coefficients' sums for five values and a step of 1, lane by lane.
// Its divisions by the step (and its square) are left out: dividing a
// computed value by 1 gives it back unchanged.
__attribute__((target("avx2"))) void centre_pieces_avx2(const float (&yv)[5][L], float (&bo)[L],
                                                        float (&co)[L], float (&dout)[L]) {
    __m256 y[5];
    for (int k = 0; k < 5; ++k)
        y[k] = _mm256_loadu_ps(yv[k]);
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f),
                 three = _mm256_set1_ps(3.0f), third = _mm256_set1_ps(1.0f / 3.0f);
    __m256 e[4], r[4];
    e[0] = _mm256_set1_ps(-0.5f);
    r[0] = _mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(y[1], y[0]));
    for (int j = 1; j <= 3; ++j) {
        const __m256 dL = _mm256_sub_ps(y[j], y[j - 1]), dR = _mm256_sub_ps(y[j + 1], y[j]);
        __m256 q = _mm256_sqrt_ps(_mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(dR, dR), one),
                                                _mm256_add_ps(_mm256_mul_ps(dL, dL), one)));
        int steep = _mm256_movemask_ps(
            _mm256_or_ps(_mm256_cmp_ps(q, third, _CMP_LT_OQ), _mm256_cmp_ps(q, three, _CMP_GE_OQ)));
        if (steep) {
            // A ratio of chords beyond three is damped lane by lane.
            alignas(32) float qs[L];
            _mm256_store_ps(qs, q);
            for (; steep; steep &= steep - 1) {
                const int l = __builtin_ctz(unsigned(steep));
                if (qs[l] < 1.0f / 3.0f) {
                    const float dN = j + 1 == 4 ? 0.0f : yv[j + 2][l] - yv[j + 1][l];
                    qs[l] = std::pow(qs[l], 2.0f / (dN * dN + 1.0f));
                } else {
                    const float dP = j == 1 ? 0.0f : yv[j - 1][l] - yv[j - 2][l];
                    qs[l] = std::pow(qs[l], 2.0f / (dP * dP + 1.0f));
                }
            }
            q = _mm256_load_ps(qs);
        }
        e[j] = _mm256_div_ps(_mm256_set1_ps(-1.0f),
                             _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(e[j - 1], two), q), two));
        r[j] = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_mul_ps(q, r[j - 1]),
                          _mm256_mul_ps(three, _mm256_add_ps(_mm256_mul_ps(q, dL), dR))),
            e[j]);
    }
    const __m256 m4 =
        _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(three, _mm256_sub_ps(y[4], y[3])), r[3]),
                      _mm256_add_ps(e[3], two));
    const __m256 m3 = _mm256_add_ps(_mm256_mul_ps(e[3], m4), r[3]);
    const __m256 m2 = _mm256_add_ps(_mm256_mul_ps(e[2], m3), r[2]);
    const __m256 D = _mm256_sub_ps(y[3], y[2]);
    _mm256_storeu_ps(bo, m2);
    _mm256_storeu_ps(
        co, _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(three, D), _mm256_mul_ps(two, m2)), m3));
    _mm256_storeu_ps(dout, _mm256_sub_ps(_mm256_add_ps(m2, m3), _mm256_mul_ps(two, D)));
}
#endif

// v + b t + c t^2 + d t^3, summed from the left.
inline float centre_value(float v, float b, float c, float d, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return v + b * t + c * t2 + d * t3;
}

} // namespace

void centre_pieces(const float (&y)[5][L], float (&b)[L], float (&c)[L], float (&d)[L]) {
#ifdef VARNOK_X86_HAND_LANES
    if (cpu_has_avx2())
        return centre_pieces_avx2(y, b, c, d);
#endif
    for (int l = 0; l < L; ++l)
        centre_piece_plain(y, l, b[l], c[l], d[l]);
}

centre_splines::centre_splines(const float_store &wide, int nx, int ny)
    : _wide(&wide), _w(std::size_t(nx) + 6), _plane(_w * (std::size_t(ny) + 6)),
      _buffer(6 * _plane * sizeof(float)), _planes(static_cast<float *>(_buffer.data())) {
    const int w = int(_w), h = ny + 6;
    // Eight pieces side by side; a short last block ends at the last one
    // (overlapping fits give the same values), and a row too short for a
    // block takes one piece at a time.
    const auto blocks = [](int first, int last, auto &&fit) {
        if (last - first + 1 < L) {
            for (int k = first; k <= last; ++k)
                fit(k, 1);
            return;
        }
        for (int k = first; k <= last; k += L)
            fit(std::min(k, last - L + 1), L);
    };
    const auto store = [&](int plane, int i, int j, int n, const float(&b)[L], const float(&c)[L],
                           const float(&d)[L]) {
        float *at = _planes + std::size_t(plane) * _plane + std::size_t(j) * _w + std::size_t(i);
        std::copy_n(b, n, at);
        std::copy_n(c, n, at + _plane);
        std::copy_n(d, n, at + 2 * _plane);
    };
    for_rows(
        h, std::int64_t(w) * 200,
        [&](int, int row) {
            float y[5][L] = {}, b[L], c[L], d[L];
            // Down the columns, centred on rows -1 .. ny - 1 of the image.
            if (row >= 2 && row <= ny + 2)
                blocks(0, w - 1, [&](int i, int n) {
                    for (int k = 0; k < 5; ++k)
                        std::copy_n(wide.row(row - 2 + k) + i, n, y[k]);
                    centre_pieces(y, b, c, d);
                    store(0, i, row, n, b, c, d);
                });
            // Across the rows, centred on columns -1 .. nx - 1.
            const float *p = wide.row(row);
            blocks(2, nx + 2, [&](int i, int n) {
                for (int k = 0; k < 5; ++k)
                    std::copy_n(p + i - 2 + k, n, y[k]);
                centre_pieces(y, b, c, d);
                store(3, i, row, n, b, c, d);
            });
        },
        [](int) {});
}

void centre_splines::values(const spline_points &points, float *value) const {
    const std::size_t n = points.at.size();
    for (std::size_t first = 0; first < n; first += L) {
        const int count = int(std::min<std::size_t>(L, n - first));
        float across[5][L] = {}, down[5][L] = {}, tx[L] = {}, ty[L] = {};
        for (int l = 0; l < count; ++l) {
            const std::size_t k = first + std::size_t(l);
            const int i = points.i[k] + 3, j = points.j[k] + 3;
            tx[l] = points.tx[k], ty[l] = points.ty[k];
            for (int m = 0; m < 5; ++m) {
                const int c = i - 2 + m, r = j - 2 + m;
                across[m][l] =
                    centre_value(wide(c, j), piece(0, c, j), piece(1, c, j), piece(2, c, j), ty[l]);
                down[m][l] =
                    centre_value(wide(i, r), piece(3, i, r), piece(4, i, r), piece(5, i, r), tx[l]);
            }
        }
        float ab[L], ac[L], ad[L], db[L], dc[L], dd[L];
        centre_pieces(across, ab, ac, ad);
        centre_pieces(down, db, dc, dd);
        for (int l = 0; l < count; ++l) {
            const float one = centre_value(across[2][l], ab[l], ac[l], ad[l], tx[l]);
            const float two = centre_value(down[2][l], db[l], dc[l], dd[l], ty[l]);
            value[points.at[first + std::size_t(l)]] = (one + two) / 2.0f;
        }
    }
}

} // namespace algo::detail
