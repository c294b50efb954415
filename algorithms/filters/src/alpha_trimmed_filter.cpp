#include "algorithms/filters/alpha_trimmed_filter.h"

#include "algorithms/core/progress.h"
#include "count_check.h"
#include "lane_kernels.h"
#include "padded_plane.h"
#include "window_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct ranked {
    float v, w;
    int at; // gathering position: equal values keep their order by it
};

enum class ranking { descending_stable, ascending };

// Every pixel of the block gathers the whole window.
bool full_block(const int *count, int n, int m) {
    for (int j = 0; j < n; ++j)
        if (count[j] != m)
            return false;
    return true;
}

// Puts the entries that a full sort would leave at first .. last there, in
// that order; with a strict total order (ties broken by gathering position)
// this is exactly the stable sort's middle.
template <class Less> void sort_kept(ranked *list, int n, int first, int last, Less less) {
    std::nth_element(list, list + first, list + n, less);
    if (last > first && last + 1 < n)
        std::nth_element(list + first + 1, list + last, list + n, less);
    std::sort(list + first + 1, list + last + 1, less);
}

// Index of the trimmed list's first kept entry.
int trim_count(float alpha, int count) {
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
    const float half = diameter * 0.5f, r2 = half * half;
    const auto disc = algo::detail::make_window_steps(
        rx, ry, P, [&](int dx, int dy) { return float(dx * dx + dy * dy) <= r2; });
    const std::vector<float> kernel = algo::detail::spatial_weights(disc, 1.0f / float(r));
    const bool median = std::fabs(alpha) <= 0.001f;
    const bool mean = std::fabs(alpha - 1.0f) <= 0.001f;

    std::vector<ranked> list(std::size_t(disc.count()));
    std::vector<float> values(list.size());
    // Medians of full odd windows run in vector lanes through a selection
    // network; any sort leaves the same middle value (a zero's sign and NaN
    // are settled by the plain path).
    const int m = disc.count();
    const auto &lanes = algo::detail::lane_kernels_for_this_processor();
    const bool networks =
        median && m % 2 == 1 && algo::detail::has_selection_network(m, (m + 1) / 2 - 1);
    std::vector<int> count(networks ? std::size_t(nx) : 0);
    std::vector<float> sums(count.size()), selected(std::size_t(lanes.lanes));
    // Rows whose every pixel is processed: a window over such rows alone is
    // whole wherever it stays inside the image.
    int mdx = 0, mdy = 0;
    for (int i = 0; i < m; ++i) {
        mdx = std::max(mdx, std::abs(disc.dx[std::size_t(i)]));
        mdy = std::max(mdy, std::abs(disc.dy[std::size_t(i)]));
    }
    std::vector<int> open_rows(std::size_t(ny) + 1, 0); // rows before y with a skipped pixel
    for (int y = 0; y < ny; ++y) {
        const std::int8_t *u = P.used_row(y);
        open_rows[std::size_t(y) + 1] =
            open_rows[std::size_t(y)] + int(std::find(u, u + nx, 0) != u + nx);
    }
    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int k = 0; k < iterations; ++k) {
        // Each pass reads the snapshot in P and writes the image.
        P.take_processed(data);
        for (int y = 0; y < ny; ++y) {
            bar.set_done(std::int64_t(k) * ny + y, rows);
            const std::int8_t *u = P.used_row(y);
            const float *p = P.row(y);
            float *w = data.row(y);
            const bool clean_band =
                y >= mdy && y + mdy < ny &&
                open_rows[std::size_t(y + mdy) + 1] == open_rows[std::size_t(y - mdy)];
            if (networks && !clean_band)
                algo::detail::window_row_sums(P, disc.step, y, count.data(), sums.data());
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                // In a clean band the last block of the row's whole windows
                // moves back to end at the last one (its overlap comes out alike).
                const int start = clean_band && x >= mdx && x < nx - mdx
                                      ? std::min(x, nx - mdx - lanes.lanes)
                                      : x;
                if (networks && start >= 0 && start + lanes.lanes <= nx &&
                    (clean_band ? start >= mdx && start + lanes.lanes - 1 + mdx < nx
                                : full_block(count.data() + x, lanes.lanes, m))) {
                    const int redo = lanes.select(m, (m + 1) / 2 - 1, true, p + start,
                                                  disc.step.data(), selected.data());
                    if (redo == 0) {
                        std::copy_n(selected.data(), lanes.lanes, w + start);
                        x = start + lanes.lanes - 1;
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
                    if (D < 2) {
                        w[x] = *c;
                        continue;
                    }
                    // Descending index D / 2 is ascending index D - 1 - D / 2.
                    const int at = order == ranking::ascending ? D / 2 : D - 1 - D / 2;
                    std::nth_element(values.begin(), values.begin() + at, values.begin() + D);
                    w[x] = values[std::size_t(at)];
                    continue;
                }
                for (std::size_t i = 0; i < disc.step.size(); ++i)
                    if (cu[disc.step[i]]) {
                        list[std::size_t(D)] = {c[disc.step[i]], kernel[i], D};
                        ++D;
                    }
                int first = 0, last = D - 1;
                if (!mean) {
                    first = trim_count(alpha, D);
                    last = D - 1 - first;
                    if (order == ranking::descending_stable)
                        sort_kept(list.data(), D, first, last,
                                  [](const ranked &a, const ranked &b) {
                                      return a.v > b.v || (a.v == b.v && a.at < b.at);
                                  });
                    else
                        sort_kept(list.data(), D, first, last,
                                  [](const ranked &a, const ranked &b) {
                                      return a.v < b.v || (a.v == b.v && a.at < b.at);
                                  });
                }
                float s = 0.0f, sw = 0.0f;
                for (int i = first; i <= last; ++i) {
                    s += list[std::size_t(i)].w * list[std::size_t(i)].v;
                    sw += list[std::size_t(i)].w;
                }
                w[x] = s / sw;
            }
        }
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
