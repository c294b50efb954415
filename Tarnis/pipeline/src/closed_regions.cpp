#include "tarnis/pipeline/single_paint_references.h"

#include "algorithms/core/row_workers.h"
#include "api/wide_loops.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int most_regions = 11;
constexpr int most_passes = 8192;

// A run of candidate pixels [x0, x1) of one row.
struct run {
    int x0, x1;
};

// The runs of a band of rows and their components within the band. While
// labelling, label is a union-find forest whose links point to smaller
// indices, so a root is the first run of its component in scan order;
// afterwards it is the component's rank in the order of their first runs.
struct band {
    int y0 = 0, y1 = 0;
    std::vector<run> runs;
    std::vector<int> label;
    std::vector<int> row_start; // runs of row y0 + k start at row_start[k]
    int components = 0;
};

// Working memory of one region's sweeps.
struct sweep_rows {
    std::vector<std::uint8_t> in;
    std::vector<std::uint16_t> dist;
};

// The working memory of a call, kept for the next one: fresh pages are dear.
struct scratch {
    std::vector<band> bands;
    std::vector<sweep_rows> sweeps;
};
std::mutex spare_lock;
scratch spare;

int find(std::vector<int> &parent, int i) {
    while (parent[std::size_t(i)] != i) {
        const int up = parent[std::size_t(parent[std::size_t(i)])];
        parent[std::size_t(i)] = up;
        i = up;
    }
    return i;
}

void join(std::vector<int> &parent, int a, int b) {
    a = find(parent, a);
    b = find(parent, b);
    if (a < b)
        parent[std::size_t(b)] = a;
    else if (b < a)
        parent[std::size_t(a)] = b;
}

// Calls touch(i, j) for every run i of a[ia, ia_end) overlapping a run j of
// b[ib, ib_end) in the next row (4-connected: their columns overlap).
template <class Touch>
void overlaps(const std::vector<run> &a, int ia, int ia_end, const std::vector<run> &b, int ib,
              int ib_end, Touch touch) {
    while (ia < ia_end && ib < ib_end) {
        const run &ra = a[std::size_t(ia)], &rb = b[std::size_t(ib)];
        if (ra.x0 < rb.x1 && rb.x0 < ra.x1)
            touch(ia, ib);
        if (ra.x1 < rb.x1)
            ++ia;
        else
            ++ib;
    }
}

// Candidates are processed pixels of the interior; the border is never one.
void label_band(band &bd, int nx, const bool_store &bkgr, const bool_store &roi) {
    for (int y = bd.y0; y < bd.y1; ++y) {
        const int begin = int(bd.runs.size());
        bd.row_start.push_back(begin);
        const bool *b = bkgr.row(y), *r = roi.row(y);
        int x = 1;
        while (x < nx - 1) {
            // Skip 32 pixels outside the ROI at a time.
            if (x + 32 <= nx - 1) {
                std::uint64_t word[4];
                std::memcpy(word, r + x, 32);
                if ((word[0] | word[1] | word[2] | word[3]) == 0) {
                    x += 32;
                    continue;
                }
            }
            if (!r[x] || b[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < nx - 1 && r[x] && !b[x])
                ++x;
            bd.runs.push_back({x0, x});
        }
        const int end = int(bd.runs.size());
        for (int i = begin; i < end; ++i)
            bd.label.push_back(i);
        if (y > bd.y0)
            overlaps(bd.runs, bd.row_start[bd.row_start.size() - 2], begin, bd.runs, begin, end,
                     [&](int i, int j) { join(bd.label, i, j); });
    }
    bd.row_start.push_back(int(bd.runs.size()));
    // A link points to a smaller index, already replaced by its root's rank.
    for (std::size_t i = 0; i < bd.label.size(); ++i)
        bd.label[i] =
            bd.label[i] == int(i) ? ~(bd.components++) : bd.label[std::size_t(bd.label[i])];
    for (int &l : bd.label)
        l = ~l;
}

struct region {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0; // bounding box, ends exclusive
    int seed_x = 0, seed_y = 0;         // the first pixel in scan order
    std::int64_t pixels = 0, runs = 0;
};

struct pixel {
    int x, y;
};

// The count grows a region in passes over the pixels in scan order: a pixel
// added ahead of the pass is expanded in the same pass, one added behind in
// the next. So a pixel is expanded in pass 1 + d, d the least number of steps
// against scan order on a path from the seed (a 0-1 breadth-first search), and
// it is added in the first pass that expands one of its neighbours. A region
// still grows in pass k when some pixel other than the seed is added in pass k.
// One sweep down the bounding box (steps down and right free) and one up
// (steps up and left one each) give every pixel they reach the length of a
// path to it, at least its distance. Answers whether they reach the whole
// region with no distance that could make it grow in its last pass; if not,
// the region is searched.
QOR_WIDE_LOOPS bool surely_short(const region &rg, const bool_store &bkgr, const bool_store &roi,
                                 sweep_rows &work) {
    const int nx = bkgr.size[0];
    const int w = rg.x1 - rg.x0, h = rg.y1 - rg.y0;
    // Lengths of 0xffff and more count as not reached: such a region is searched.
    constexpr int far = 0xffff;
    std::vector<std::uint8_t> &in = work.in;
    std::vector<std::uint16_t> &dist = work.dist;
    in.resize(std::size_t(w) * std::size_t(h));
    dist.assign(in.size(), far);
    for (int y = 0; y < h; ++y) {
        const bool *b = bkgr.row(rg.y0 + y) + rg.x0, *r = roi.row(rg.y0 + y) + rg.x0;
        std::uint8_t *c = in.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x)
            c[x] = std::uint8_t(std::uint8_t(r[x]) & std::uint8_t(!b[x]));
        // The box holds no border row, but may hold the last column.
        if (rg.x1 == nx)
            c[w - 1] = 0;
    }
    dist[std::size_t(rg.seed_x - rg.x0)] = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *c = in.data() + std::size_t(y) * std::size_t(w);
        std::uint16_t *d = dist.data() + std::size_t(y) * std::size_t(w);
        if (y > 0)
            for (int x = 0; x < w; ++x)
                d[x] = std::uint16_t(std::min<int>(d[x], c[x] ? d[x - w] : far));
        // The run so far in a register: no store is read back.
        int run_min = far;
        for (int x = 0; x < w; ++x) {
            run_min = c[x] ? std::min<int>(d[x], run_min) : far;
            d[x] = std::uint16_t(run_min);
        }
    }
    std::int64_t reached = 0;
    int most = 0;
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t *c = in.data() + std::size_t(y) * std::size_t(w);
        std::uint16_t *d = dist.data() + std::size_t(y) * std::size_t(w);
        if (y < h - 1)
            for (int x = 0; x < w; ++x)
                d[x] = std::uint16_t(std::min<int>(d[x], c[x] ? d[x + w] + 1 : far));
        int run_min = far;
        for (int x = w - 1; x >= 0; --x) {
            run_min = c[x] ? std::min<int>(d[x], run_min + 1) : far;
            d[x] = std::uint16_t(run_min);
        }
        for (int x = 0; x < w; ++x) {
            reached += d[x] < far ? 1 : 0;
            most = std::max(most, d[x] < far ? int(d[x]) : 0);
        }
    }
    // The last pass that adds a pixel is at most one past the farthest.
    return reached == rg.pixels && most + 1 < most_passes;
}

// Answers whether the region still grows in its last allowed pass.
bool grows_too_long(const region &rg, const bool_store &bkgr, const bool_store &roi,
                    sweep_rows &work) {
    // A pixel is added at the latest in the pass after its predecessor on a
    // shortest path is, so no region of so few pixels gets that far.
    if (rg.pixels <= most_passes)
        return false;
    // A region of many runs a row winds: the sweeps would rarely settle it.
    if (rg.runs <= 4 * std::int64_t(rg.y1 - rg.y0) && surely_short(rg, bkgr, roi, work))
        return false;
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    auto candidate = [&](int x, int y) {
        return x >= 1 && x < nx - 1 && y >= 1 && y < ny - 1 && roi(x, y) && !bkgr(x, y);
    };
    // Distances plus one (0 unseen) over the bounding box with a margin of one
    // pixel; zeroed pages stay untouched where the search does not go.
    const std::size_t w = std::size_t(rg.x1 - rg.x0 + 2), h = std::size_t(rg.y1 - rg.y0 + 2);
    struct freer {
        void operator()(void *p) const { std::free(p); }
    };
    std::unique_ptr<std::uint16_t[], freer> dist(
        static_cast<std::uint16_t *>(std::calloc(w * h, sizeof(std::uint16_t))));
    if (!dist)
        throw std::bad_alloc();
    auto at = [&](int x, int y) {
        return std::size_t(y - rg.y0 + 1) * w + std::size_t(x - rg.x0 + 1);
    };
    std::vector<pixel> layer{{rg.seed_x, rg.seed_y}}, next, members;
    dist[at(rg.seed_x, rg.seed_y)] = 1;
    std::uint32_t most = 0;
    for (std::uint32_t d = 0; !layer.empty(); ++d) {
        while (!layer.empty()) {
            const pixel p = layer.back();
            layer.pop_back();
            // Reached before at a smaller distance.
            if (dist[at(p.x, p.y)] - 1u < d)
                continue;
            // Passes are expanded in order of distance, so this one is reached.
            if (d >= std::uint32_t(most_passes))
                return true;
            most = d;
            members.push_back(p);
            const pixel around[4] = {
                {p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
            for (int k = 0; k < 4; ++k) {
                const pixel q = around[k];
                if (!candidate(q.x, q.y))
                    continue;
                const bool behind = k == 0 || k == 2;
                const std::uint32_t via = d + (behind ? 1u : 0u);
                std::uint16_t &dq = dist[at(q.x, q.y)];
                if (dq != 0 && via + 1 >= dq)
                    continue;
                dq = std::uint16_t(via + 1);
                (behind ? next : layer).push_back(q);
            }
        }
        std::swap(layer, next);
    }
    // The last pass that adds a pixel (at most one past the farthest one).
    if (most + 1 < std::uint32_t(most_passes))
        return false;
    std::uint32_t last = 0;
    for (const pixel q : members) {
        if (q.x == rg.seed_x && q.y == rg.seed_y)
            continue;
        std::uint32_t first = 0xffffffffu;
        for (const pixel p : {pixel{q.x - 1, q.y}, {q.x + 1, q.y}, {q.x, q.y - 1}, {q.x, q.y + 1}})
            if (candidate(p.x, p.y))
                first = std::min(first, std::uint32_t(dist[at(p.x, p.y)] - 1));
        last = std::max(last, first + 1);
    }
    return last >= std::uint32_t(most_passes);
}

} // namespace

// Runs of candidates are labelled in bands of rows on the row workers and the
// bands joined at their borders; regions come in the scan order of their first
// pixel. Only regions large enough to need many passes are searched.
int count_closed_regions(const float_store &data, const bool_store &bkgr, const bool_store &roi) {
    const int nx = data.size[0], ny = data.size[1];
    if (bkgr.size[0] != nx || bkgr.size[1] != ny || roi.size[0] != nx || roi.size[1] != ny ||
        nx < 3 || ny < 3)
        return 0;
    const int rows = ny - 2;
    const int bands_n = std::clamp(rows / 4, 1, 4 * algo::detail::row_workers());
    scratch work;
    {
        std::lock_guard<std::mutex> hold(spare_lock);
        std::swap(work, spare);
    }
    std::vector<band> &bands = work.bands;
    bands.resize(std::size_t(bands_n));
    for (int k = 0; k < bands_n; ++k) {
        band &bd = bands[std::size_t(k)];
        bd.y0 = 1 + int(std::int64_t(rows) * k / bands_n);
        bd.y1 = 1 + int(std::int64_t(rows) * (k + 1) / bands_n);
        bd.runs.clear();
        bd.label.clear();
        bd.row_start.clear();
        bd.components = 0;
    }
    const std::int64_t band_work = std::int64_t(rows / bands_n + 1) * nx * 4;
    algo::detail::for_rows(
        bands_n, band_work, [&](int, int k) { label_band(bands[std::size_t(k)], nx, bkgr, roi); },
        [](int) {});

    // Components of all bands, numbered in scan order of their first runs,
    // joined where they touch across a band border.
    std::vector<int> first(std::size_t(bands_n) + 1, 0);
    for (int k = 0; k < bands_n; ++k)
        first[std::size_t(k) + 1] = first[std::size_t(k)] + bands[std::size_t(k)].components;
    std::vector<int> parent(static_cast<std::size_t>(first.back()));
    for (std::size_t g = 0; g < parent.size(); ++g)
        parent[g] = int(g);
    for (int k = 1; k < bands_n; ++k) {
        const band &a = bands[std::size_t(k) - 1], &b = bands[std::size_t(k)];
        const int fa = first[std::size_t(k) - 1], fb = first[std::size_t(k)];
        overlaps(a.runs, a.row_start[a.row_start.size() - 2], a.row_start.back(), b.runs, 0,
                 b.row_start[1], [&](int i, int j) {
                     join(parent, fa + a.label[std::size_t(i)], fb + b.label[std::size_t(j)]);
                 });
    }
    // Roots in ascending order are the regions in the order of their seeds.
    std::vector<std::int8_t> region_of(parent.size(), -1);
    int found = 0;
    for (std::size_t g = 0; g < parent.size(); ++g) {
        parent[g] = parent[std::size_t(parent[g])];
        if (parent[g] == int(g) && found < most_regions)
            region_of[g] = std::int8_t(found++);
        region_of[g] = region_of[std::size_t(parent[g])];
    }

    std::vector<region> regions(static_cast<std::size_t>(found));
    std::vector<std::uint8_t> seen(std::size_t(found), 0);
    for (int k = 0; k < bands_n; ++k) {
        const band &bd = bands[std::size_t(k)];
        const std::int8_t *of = region_of.data() + first[std::size_t(k)];
        for (int y = bd.y0; y < bd.y1; ++y)
            for (int i = bd.row_start[std::size_t(y - bd.y0)];
                 i < bd.row_start[std::size_t(y - bd.y0) + 1]; ++i) {
                const int r = of[bd.label[std::size_t(i)]];
                if (r < 0)
                    continue;
                region &rg = regions[std::size_t(r)];
                const run rn = bd.runs[std::size_t(i)];
                if (!seen[std::size_t(r)]) {
                    seen[std::size_t(r)] = 1;
                    rg.seed_x = rg.x0 = rn.x0;
                    rg.x1 = rn.x1;
                    rg.seed_y = rg.y0 = y;
                }
                rg.x0 = std::min(rg.x0, rn.x0);
                rg.x1 = std::max(rg.x1, rn.x1);
                rg.y1 = y + 1;
                rg.pixels += rn.x1 - rn.x0;
                ++rg.runs;
            }
    }

    work.sweeps.resize(std::size_t(found));
    std::vector<std::uint8_t> too_long(std::size_t(found), 0);
    std::int64_t searched = 0;
    for (const region &rg : regions)
        searched += rg.pixels > most_passes ? rg.pixels : 0;
    algo::detail::for_rows(
        found, searched * 8 / std::max(found, 1),
        [&](int, int k) {
            too_long[std::size_t(k)] =
                grows_too_long(regions[std::size_t(k)], bkgr, roi, work.sweeps[std::size_t(k)]) ? 1
                                                                                                : 0;
        },
        [](int) {});
    {
        std::lock_guard<std::mutex> hold(spare_lock);
        if (spare.bands.empty())
            std::swap(work, spare);
    }
    for (int k = 0; k < found; ++k)
        if (too_long[std::size_t(k)])
            return k + 1;
    return found;
}
