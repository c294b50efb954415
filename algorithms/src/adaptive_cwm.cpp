/*
 * Smooths an image with a median over a circular window in which the centre pixel counts more
 * often where the local variance is high. A first pass stores the variance around each processed
 * pixel and their average; a second derives the number of centre copies from the two and writes
 * the median. Both passes read an unchanged copy of the image, so results do not depend on scan
 * order. Pixels outside the ROI or in the background are neither changed nor used.
 */
#include "algorithms/adaptive_cwm.h"

#include "algorithms/progress.h"
#include "algorithms/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <cstddef>
#include <vector>

std::vector<std::pair<int, int>> algo::detail::cwm_circle(int nl) {
    // An even nl acts as the next odd one. For nl = 5 the squared radius is 6.25, so the corners
    // (sum 8) drop out and 21 offsets remain; for nl = 3 the limit of 2.25 keeps all 9.
    const int c = nl / 2, side = 2 * c + 1;
    const float half = float(side) * 0.5f, r2 = half * half;
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -c; dy <= c; ++dy)
        for (int dx = -c; dx <= c; ++dx)
            if (float(dx * dx + dy * dy) <= r2)
                offsets.emplace_back(dx, dy);
    return offsets;
}

void AdaptiveCWM(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                 float weight) {
    algo::detail::require_masks(data, bkgr, roi);
    // Created before the pixel count is checked, so a refused call has a bar as well.
    algo::library_progress bar(algo::filter_bar_box);
    const std::vector<std::pair<int, int>> circle = algo::detail::cwm_circle(std::max(nl, 0));
    const int N = int(circle.size());
    const int e = (N - 1) / 2;
    const int maxw = 2 * int(float(e) * weight + 0.5f) + 1;

    const int nx = data.size[0], ny = data.size[1];
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    std::vector<char> used(n);
    long long P = 0;
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        for (int x = 0; x < nx; ++x) {
            const bool u = r[x] && !b[x];
            used[std::size_t(y) * std::size_t(nx) + std::size_t(x)] = u;
            P += u;
        }
    }
    if (P < 64) {
        algo::report_always("AdaptiveCWM: Too Small Data Number, Procedure is canceled");
        return;
    }
    float_store V;
    V = data;
    auto inside = [&](int x, int y, const std::pair<int, int> &o, int &xx, int &yy) {
        xx = x + o.first;
        yy = y + o.second;
        return xx >= 0 && xx < nx && yy >= 0 && yy < ny &&
               used[std::size_t(yy) * std::size_t(nx) + std::size_t(xx)];
    };
    std::vector<float> S(n, 0.0f);
    double total = 0.0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            if (!used[at])
                continue;
            float sum = 0.0f;
            int count = 0, xx, yy;
            for (const auto &o : circle)
                if (inside(x, y, o, xx, yy)) {
                    sum += V.row(yy)[xx];
                    ++count;
                }
            // The count is at least 1, since the circle contains (0, 0) and the centre itself is
            // processed.
            const float m = sum / float(count);
            float sq = 0.0f;
            for (const auto &o : circle)
                if (inside(x, y, o, xx, yy)) {
                    const float t = V.row(yy)[xx] - m;
                    sq += t * t;
                }
            S[at] = sq / float(count);
            total += S[at];
        }
    const float mean_variance = float(total / double(P));

    // Room for the whole circle plus the extra centre copies, so every window fits.
    std::vector<float> list(std::size_t(N) + std::size_t(maxw));
    for (int y = 0; y < ny; ++y) {
        bar.set_done(y, ny);
        float *out = data.row(y);
        for (int x = 0; x < nx; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(nx) + std::size_t(x);
            if (!used[at])
                continue;
            const float u = S[at];
            // The share of the variance above the image average: four times the average gives
            // 0.75. Below the average it is negative, and D then ends at 0.
            const float v = u == 0.0f ? 0.0f : (u - mean_variance) / u;
            // With nl = 3 (e = 4), weight 0.5 and v = 0.75 this is int(3.5) = 3, so the centre
            // enters three times. D of 0 or 1 leaves it a single entry.
            int D = int(float(e) * 2.0f * v * weight + 0.5f);
            D = std::max(std::min(D, maxw - 1), 0);
            std::size_t count = 0;
            int xx, yy;
            for (const auto &o : circle)
                if (inside(x, y, o, xx, yy)) {
                    const float value = V.row(yy)[xx];
                    const int copies = (o.first == 0 && o.second == 0 && D >= 2) ? D : 1;
                    for (int k = 0; k < copies; ++k)
                        list[count++] = value;
                }
            // A pixel without processed neighbours and without extra copies keeps its value.
            if (count < 2)
                continue;
            // For an even count this picks the upper of the two middle values, not their mean.
            const auto mid = list.begin() + std::ptrdiff_t(count / 2);
            std::nth_element(list.begin(), mid, list.begin() + std::ptrdiff_t(count));
            out[x] = *mid;
        }
    }
}
