#include "tarnis/single_paint_references.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

constexpr int most_regions = 11;
constexpr int most_passes = 8192;

} // namespace

// The count grows a region in passes over the pixels in scan order: a pixel
// added ahead of the pass is expanded in the same pass, one added behind in
// the next. So a pixel is expanded in pass 1 + d, d the least number of steps
// against scan order on a path from the seed (a 0-1 breadth-first search), and
// it is added in the first pass that expands one of its neighbours. A region
// still grows in pass k when some pixel other than the seed is added in pass k.
int count_closed_regions(const float_store &data, const bool_store &bkgr, const bool_store &roi) {
    const int nx = data.size[0], ny = data.size[1];
    if (bkgr.size[0] != nx || bkgr.size[1] != ny || roi.size[0] != nx || roi.size[1] != ny ||
        nx < 3 || ny < 3)
        return 0;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    // Candidates of the interior; the border is never one.
    std::vector<std::uint8_t> candidate(n, 0);
    for (int y = 1; y < ny - 1; ++y) {
        const bool *b = bkgr.row(y), *r = roi.row(y);
        std::uint8_t *c = candidate.data() + std::size_t(y) * std::size_t(nx);
        for (int x = 1; x < nx - 1; ++x)
            c[x] = (!b[x] && r[x]) ? 1 : 0;
    }
    constexpr std::uint32_t unseen = 0xffffffffu;
    std::vector<std::uint32_t> distance(n, unseen);
    const std::ptrdiff_t step[4] = {-1, 1, -std::ptrdiff_t(nx), std::ptrdiff_t(nx)};
    std::vector<std::uint8_t> settled(n, 0);
    std::deque<std::size_t> queue;
    std::vector<std::size_t> members;
    int count = 0;
    std::size_t seed = 0;
    while (count < most_regions) {
        while (seed < n && !(candidate[seed] && distance[seed] == unseen))
            ++seed;
        if (seed == n)
            break;
        ++count;
        members.clear();
        distance[seed] = 0;
        queue.push_back(seed);
        while (!queue.empty()) {
            const std::size_t p = queue.front();
            queue.pop_front();
            // The first time off the queue is at the least distance.
            if (settled[p])
                continue;
            settled[p] = 1;
            members.push_back(p);
            for (std::ptrdiff_t d : step) {
                const std::size_t q = std::size_t(std::ptrdiff_t(p) + d);
                if (!candidate[q])
                    continue;
                const std::uint32_t via = distance[p] + (q < p ? 1u : 0u);
                if (via >= distance[q])
                    continue;
                distance[q] = via;
                if (q < p)
                    queue.push_back(q);
                else
                    queue.push_front(q);
            }
        }
        // The last pass that adds a pixel.
        std::uint32_t last = 0;
        for (std::size_t q : members) {
            if (q == seed)
                continue;
            std::uint32_t first = unseen;
            for (std::ptrdiff_t d : step) {
                const std::size_t p = std::size_t(std::ptrdiff_t(q) + d);
                if (candidate[p])
                    first = std::min(first, distance[p]);
            }
            last = std::max(last, first + 1);
        }
        if (last >= std::uint32_t(most_passes))
            return count;
    }
    return count;
}
