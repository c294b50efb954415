/*
 * Smooths the pixels that the masks leave in play by replacing each with a value drawn from a disc
 * around it: the median for alpha near 0, the weighted mean for alpha near 1, and a trimmed
 * weighted mean between them. Both public functions run the same routine and differ in sort
 * direction, which decides ties and the middle of an even count. Each iteration copies the working
 * image W into the padded plane P, reads P and writes W. The caller's data is written once, after
 * the last iteration.
 */
#include "algorithms/alpha_trimmed_filter.h"

#include "algorithms/progress.h"
#include "count_check.h"
#include "lane_kernels.h"
#include "padded_plane.h"
#include "window_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A value travels with its spatial weight, so sorting by value does not detach the weight that
// belongs to its place in the disc.
struct ranked {
    float v, w;
};

enum class ranking { descending_stable, ascending };

// Every pixel of the block gathers the whole window.
bool full_block(const int *count, int n, int m) {
    for (int j = 0; j < n; ++j)
        if (count[j] != m)
            return false;
    return true;
}

// Index of the trimmed list's first kept entry.
int trim_count(float alpha, int count) {
    // The same number is cut from both ends. With count 9, alpha 0.5 gives trunc(2.499) = 2,
    // keeping entries 2 to 6, and alpha 0 gives 4, keeping the middle entry. With count 10, alpha
    // 0 also gives 4, keeping the two middle entries.
    double j = std::trunc((1.0 - double(alpha)) * double(count - 1) * 0.5 + 0.499);
    int J = j < 0 ? 0 : int(j);
    if (2 * J >= count)
        J = (count - 1) / 2;
    return J;
}

void alpha_trimmed(float_store &data, const bool_store &bkgr, const bool_store &roi, float alpha,
                   float diameter, int iterations, ranking order) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::library_progress bar(algo::filter_bar_box);
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const std::int64_t r = algo::detail::round_radius(diameter);
    if (r < 1)
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(r, nx), ry = algo::detail::reach(r, ny);
    algo::detail::padded_plane P(bkgr, roi, rx, ry);
    // The disc is cut with the unrounded half diameter, while the kernel below is scaled by the
    // rounded radius r.
    const float half = diameter * 0.5f, r2 = half * half;
    const auto disc = algo::detail::make_window_steps(
        rx, ry, P, [&](int dx, int dy) { return float(dx * dx + dy * dy) <= r2; });
    const std::vector<float> kernel = algo::detail::spatial_weights(disc, 1.0f / float(r));
    const bool median = std::fabs(alpha) <= 0.001f;
    const bool mean = std::fabs(alpha - 1.0f) <= 0.001f;

    // W: the image's processed values, 0 elsewhere; each pass reads P.
    float_store W(nx, ny);
    P.take_processed(data);
    for (int y = 0; y < ny; ++y)
        std::copy_n(P.row(y), nx, W.row(y));
    std::vector<ranked> list(std::size_t(disc.count()));
    std::vector<float> values(list.size());
    // Medians of full odd windows run in vector lanes through a selection
    // network; any sort leaves the same middle value (a zero's sign and NaN
    // are settled by the plain path).
    const int m = disc.count();
    const auto &lanes = algo::detail::lane_kernels_for_this_processor();
    // The rank (m + 1) / 2 - 1 is the zero-based middle of an odd window: 10 for 21 pixels.
    const bool networks =
        median && m % 2 == 1 && algo::detail::has_selection_network(m, (m + 1) / 2 - 1);
    std::vector<int> count(networks ? std::size_t(nx) : 0);
    std::vector<float> sums(count.size()), selected(std::size_t(lanes.lanes));
    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int k = 0; k < iterations; ++k) {
        // P is a snapshot of the previous pass, so results written to W during this pass do not
        // feed the windows of later pixels.
        P.take_values(W);
        for (int y = 0; y < ny; ++y) {
            bar.set_done(std::int64_t(k) * ny + y, rows);
            const std::int8_t *u = P.used_row(y);
            const float *p = P.row(y);
            float *w = W.row(y);
            if (networks)
                algo::detail::window_row_sums(P, disc.step, y, count.data(), sums.data());
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                // A block must fit in the row, and each of its windows must be complete. The disc
                // accepts offset (0, 0), so a complete window also means that its centre is in use
                // and may be written.
                if (networks && x + lanes.lanes <= nx &&
                    full_block(count.data() + x, lanes.lanes, m)) {
                    const int redo = lanes.select(m, (m + 1) / 2 - 1, true, p + x, disc.step.data(),
                                                  selected.data());
                    // A nonzero redo discards the lane results; pixel x then takes the plain path
                    // and the next pixel tries a block again.
                    if (redo == 0) {
                        std::copy_n(selected.data(), lanes.lanes, w + x);
                        // The loop's own increment supplies the last step of the block.
                        x += lanes.lanes - 1;
                        continue;
                    }
                }
                const float *c = p + x;
                const std::int8_t *cu = u + x;
                int D = 0;
                if (median) {
                    for (std::size_t i = 0; i < disc.step.size(); ++i)
                        if (cu[disc.step[i]])
                            values[std::size_t(D++)] = c[disc.step[i]];
                    // A pixel with no usable neighbour keeps its value.
                    if (D < 2) {
                        w[x] = *c;
                        continue;
                    }
                    // Descending index D / 2 is ascending index D - 1 - D / 2.
                    const int at = order == ranking::ascending ? D / 2 : D - 1 - D / 2;
                    // Selecting one rank avoids a full sort. For the values 1, 2, 3, 4 the
                    // ascending order takes index 2, the value 3, and the descending order index
                    // 1, the value 2.
                    std::nth_element(values.begin(), values.begin() + at, values.begin() + D);
                    w[x] = values[std::size_t(at)];
                    continue;
                }
                for (std::size_t i = 0; i < disc.step.size(); ++i)
                    if (cu[disc.step[i]])
                        list[std::size_t(D++)] = {c[disc.step[i]], kernel[i]};
                int first = 0, last = D - 1;
                if (!mean) {
                    // Equal values can carry different weights, so their order decides which
                    // weights survive the trim; the stable sort keeps them in disc order.
                    if (order == ranking::descending_stable)
                        std::stable_sort(
                            list.begin(), list.begin() + D,
                            [](const ranked &a, const ranked &b) { return a.v > b.v; });
                    else
                        std::sort(list.begin(), list.begin() + D,
                                  [](const ranked &a, const ranked &b) { return a.v < b.v; });
                    first = trim_count(alpha, D);
                    last = D - 1 - first;
                }
                float s = 0.0f, sw = 0.0f;
                for (int i = first; i <= last; ++i) {
                    s += list[std::size_t(i)].w * list[std::size_t(i)].v;
                    sw += list[std::size_t(i)].w;
                }
                // Dividing by the weights actually kept corrects for trimmed entries and for
                // neighbours that the masks remove.
                w[x] = s / sw;
            }
        }
    }
    // Pixels not in use keep their original value in data.
    for (int y = 0; y < ny; ++y) {
        const std::int8_t *u = P.used_row(y);
        const float *w = W.row(y);
        float *d = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (u[x])
                d[x] = w[x];
    }
}

} // namespace

void alpha_trimmed_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                          float alpha, float diameter, int iterations) {
    alpha_trimmed(data, bkgr, roi, alpha, diameter, iterations, ranking::descending_stable);
}

// The ascending variant's sort takes a consistent comparison: one that never
// answers "equal" lets a library sort step outside the list on equal values.
void alpha_trimmed_filter_alt(float_store &data, const bool_store &bkgr, const bool_store &roi,
                              float alpha, float diameter, int iterations) {
    alpha_trimmed(data, bkgr, roi, alpha, diameter, iterations, ranking::ascending);
}
