#include "algorithms/core/circle_offsets.h"

#include <algorithm>
#include <cstdint>

namespace {

// The midpoint walk from (0, r) while x < y; visit(x, y) sees each point.
// Returns the final (x, y) and whether the last step lowered y.
struct walk_end {
    int x, y;
    bool lowered;
};

template <class Visit> walk_end midpoint_walk(int r, Visit visit) {
    int x = 0, y = r;
    std::int64_t d = 3 - 2 * std::int64_t(r);
    bool lowered = false;
    while (x < y) {
        visit(x, y);
        if (d < 0) {
            d += 4 * std::int64_t(x) + 6;
            lowered = false;
        } else {
            d += 4 * (std::int64_t(x) - y) + 10;
            --y;
            lowered = true;
        }
        ++x;
    }
    return {x, y, lowered};
}

} // namespace

void circle_outline_offsets(int r, std::vector<int> &dx, std::vector<int> &dy) {
    dx.clear();
    dy.clear();
    if (r <= 0)
        return;
    auto emit = [&](int a, int b) {
        dx.push_back(a);
        dy.push_back(b);
    };
    walk_end end = midpoint_walk(r, [&](int x, int y) {
        emit(x, y);
        if (y != 0)
            emit(x, -y);
        if (x != 0)
            emit(-x, y);
        if (x != 0 && y != 0)
            emit(-x, -y);
        emit(y, x);
        if (x != 0)
            emit(y, -x);
        if (y != 0)
            emit(-y, x);
        if (x != 0 && y != 0)
            emit(-y, -x);
    });
    if (end.x == end.y && end.y != 0) {
        emit(end.y, end.y);
        emit(end.y, -end.y);
        emit(-end.y, end.y);
        emit(-end.y, -end.y);
    }
}

void disc_offsets(int r, std::vector<int> &dx, std::vector<int> &dy) {
    dx.clear();
    dy.clear();
    if (r <= 0)
        return;
    // Half-width w[v] of the rows dy = -v and v.
    std::vector<int> y_at; // y of the visited point with x = index
    std::vector<int> w(std::size_t(r) + 1, -1);
    walk_end end = midpoint_walk(r, [&](int, int y) { y_at.push_back(y); });
    for (int v = 0; v < end.x; ++v)
        w[std::size_t(v)] = y_at[std::size_t(v)];
    for (int x = 0; x < end.x; ++x) {
        int y = y_at[std::size_t(x)];
        if (y >= end.x)
            w[std::size_t(y)] = std::max(w[std::size_t(y)], x);
    }
    // The walk ended on the diagonal by lowering y: that row is reached by neither rule.
    if (end.x == end.y && end.lowered)
        w[std::size_t(end.y)] = end.y;
    for (int y = -r; y <= r; ++y) {
        int half = w[std::size_t(y < 0 ? -y : y)];
        for (int x = -half; x <= half; ++x) {
            dx.push_back(x);
            dy.push_back(y);
        }
    }
}
