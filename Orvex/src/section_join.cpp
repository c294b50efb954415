#include "orvex/section_join.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

using qor::FieldPolyline;
using V = qor::xyzVec<double>;

// The ends of the pieces in cubes of the tolerance's size: a point within the
// tolerance of an end lies in the end's cube or one of its neighbours.
class end_cubes {
  public:
    end_cubes(const std::vector<FieldPolyline> &pieces, double tolerance) : size_(tolerance) {
        for (size_t j = 0; j < pieces.size(); ++j) {
            if (pieces[j].points.empty())
                continue;
            add(pieces[j].points.front(), int(j));
            if (pieces[j].points.size() > 1)
                add(pieces[j].points.back(), int(j));
        }
    }
    // Every piece with an end near one of the points, ascending, once.
    void near(const V &a, const V &b, std::vector<int> &out) const {
        out.clear();
        for (const V &p : {a, b}) {
            const cube c = cube_of(p);
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        auto it = cubes_.find(key({c.x + dx, c.y + dy, c.z + dz}));
                        if (it != cubes_.end())
                            out.insert(out.end(), it->second.begin(), it->second.end());
                    }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

  private:
    struct cube {
        std::int64_t x, y, z;
    };
    cube cube_of(const V &p) const {
        return {std::int64_t(std::floor(p.x / size_)), std::int64_t(std::floor(p.y / size_)),
                std::int64_t(std::floor(p.z / size_))};
    }
    static std::uint64_t key(const cube &c) {
        return std::uint64_t(c.x) * 0x9E3779B97F4A7C15ull ^
               std::uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full ^
               std::uint64_t(c.z) * 0x165667B19E3779F9ull;
    }
    void add(const V &p, int j) { cubes_[key(cube_of(p))].push_back(j); }

    double size_;
    // Cubes that share a key share a list: the join itself tells them apart.
    std::unordered_map<std::uint64_t, std::vector<int>> cubes_;
};

// The cube search holds only for ends of finite place, a tolerance of some
// size and pieces that all carry the names of the first.
bool cubes_fit(const std::vector<FieldPolyline> &pieces, double tolerance) {
    if (!(tolerance > 0) || !std::isfinite(tolerance))
        return false;
    const FieldPolyline *first = nullptr;
    for (const FieldPolyline &p : pieces) {
        if (p.points.empty())
            continue;
        if (!first)
            first = &p;
        if (!p.same_names(*first))
            return false;
        for (const V &q : {p.points.front(), p.points.back()})
            if (!(std::abs(q.x / tolerance) < 1e15 && std::abs(q.y / tolerance) < 1e15 &&
                  std::abs(q.z / tolerance) < 1e15))
                return false;
    }
    return true;
}

// Joins piece j to polyline `line` when an end meets; true when it did.
bool take(FieldPolyline &line, FieldPolyline &piece, double tolerance) {
    FieldPolyline joined = line.join(piece, tolerance, true);
    if (joined.points.empty())
        return false;
    line = std::move(joined);
    piece.clear();
    return true;
}

// As take, the ends tried in the join's order, but a piece that goes after
// the polyline is appended in place instead of the polyline being copied.
bool take_in_place(FieldPolyline &line, FieldPolyline &piece, double tolerance) {
    if (line.points.empty() || !line.same_names(piece))
        return take(line, piece, tolerance);
    const int last = line.size() - 1, piece_last = piece.size() - 1;
    auto meet = [&](int i, int j) {
        return qor::polyline_point_distance(line, i, piece, j) <= tolerance;
    };
    if (meet(last, 0)) {
        line.append(piece, 1);
    } else if (meet(last, piece_last)) {
        piece.reverse();
        line.append(piece, 1);
    } else if (meet(0, piece_last)) {
        piece.append(line, 1);
        line = std::move(piece);
    } else if (meet(0, 0)) {
        piece.reverse();
        piece.append(line, 1);
        line = std::move(piece);
    } else {
        return false;
    }
    piece.clear();
    return true;
}

} // namespace

void hide_covered_pieces(std::vector<FieldPolyline> &pieces, const std::vector<section_end> &ends,
                         bool plain) {
    const size_t n = std::min(pieces.size(), ends.size());
    // Both ends of every piece with points by their place along the line; a
    // place that is no number lies within no stretch.
    std::vector<std::pair<double, int>> along;
    if (!plain) {
        for (size_t k = 0; k < n; ++k)
            if (!pieces[k].points.empty())
                for (double c : {ends[k].c1, ends[k].c2})
                    if (!std::isnan(c))
                        along.push_back({c, int(k)});
        std::sort(along.begin(), along.end());
    }
    for (size_t i = 0; i < n; ++i) {
        if (pieces[i].points.empty())
            continue;
        const section_end &front = ends[i];
        const double lo = std::min(front.c1, front.c2), hi = std::max(front.c1, front.c2);
        auto covered = [&](size_t k) {
            return k != i && !pieces[k].points.empty() && ends[k].d1 > front.d2;
        };
        if (plain) {
            auto within = [lo, hi](double c) { return lo < c && c < hi; };
            for (size_t k = 0; k < n; ++k)
                if ((within(ends[k].c1) || within(ends[k].c2)) && covered(k))
                    pieces[k].clear();
            continue;
        }
        if (!(lo < hi))
            continue;
        auto first =
            std::upper_bound(along.begin(), along.end(), lo,
                             [](double v, const std::pair<double, int> &e) { return v < e.first; });
        for (auto e = first; e != along.end() && e->first < hi; ++e)
            if (covered(size_t(e->second)))
                pieces[size_t(e->second)].clear();
    }
}

int nearest_section_piece(const std::vector<FieldPolyline> &pieces,
                          const std::vector<double> &nearer_depth) {
    int best = -1;
    for (size_t j = 0; j < pieces.size() && j < nearer_depth.size(); ++j)
        if (!pieces[j].points.empty() && (best < 0 || nearer_depth[j] < nearer_depth[size_t(best)]))
            best = int(j);
    return best;
}

void join_section_pieces(std::vector<FieldPolyline> &pieces,
                         const std::vector<double> &nearer_depth, int start, double tolerance,
                         std::vector<FieldPolyline> &chart, bool plain) {
    chart.clear();
    const bool by_cubes = !plain && cubes_fit(pieces, tolerance);
    const end_cubes cubes = by_cubes ? end_cubes(pieces, tolerance) : end_cubes({}, 1);
    std::vector<int> near;
    while (start >= 0 && size_t(start) < pieces.size()) {
        chart.push_back(pieces[size_t(start)]);
        pieces[size_t(start)].clear();
        // A sweep tries the pieces in order against each polyline; a piece
        // passed before an end reached it waits for the next sweep.
        for (bool joined = true; joined;) {
            joined = false;
            for (FieldPolyline &line : chart) {
                if (!by_cubes) {
                    for (FieldPolyline &piece : pieces)
                        if (!piece.points.empty() && take(line, piece, tolerance))
                            joined = true;
                    continue;
                }
                for (int after = -1;;) {
                    cubes.near(line.points.front(), line.points.back(), near);
                    auto next = std::find_if(near.begin(), near.end(), [&](int j) {
                        return j > after && !pieces[size_t(j)].points.empty() &&
                               take_in_place(line, pieces[size_t(j)], tolerance);
                    });
                    if (next == near.end())
                        break;
                    after = *next;
                    joined = true;
                }
            }
        }
        start = nearest_section_piece(pieces, nearer_depth);
    }
    for (FieldPolyline &p : pieces)
        p.clear();
}
