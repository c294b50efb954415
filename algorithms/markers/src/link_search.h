#pragma once
// State shared by the two marker correspondence searches (link.cpp) and the
// triangle search of LINK (link_triangles.cpp).

#include "algorithms/camera/point_matching.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace algo::link_detail {

// One marker list with its duplicates set aside: a marker within 0.01 px of
// its successor (the last marker's successor is the first) stands for that
// successor and takes no part in the search.
struct marker_list {
    std::span<const double> x, y, w; // the caller's list
    std::vector<double> rx, ry, rw;  // the retained markers, in list order
    std::vector<int> input;          // list position of each retained marker
    std::vector<int> retained_of;    // per list position: the retained marker it stands for
    std::vector<unsigned char> aside;
    int size() const { return int(rx.size()); }
};

// Pruning of a pairing that cannot matter: it stops as soon as its best
// possible score, pairs^4 / sqrt(1e-4) with every marker still to come
// paired, is not above `best` or is below `floor`.
struct prune_rule {
    double best;
    double floor;
};

// A raster over the image markers whose cells are marked where an image
// marker may lie within the pairing radius: a point in an unmarked cell (or
// outside the raster) has none, which most points carried through a wrong map
// learn from one look-up.
class reach_raster {
  public:
    // Off (every point may reach) unless limit2 is finite and not negative.
    void build(const std::vector<double> &x, const std::vector<double> &y, double limit2);
    bool may_reach(double px, double py) const {
        if (!_on)
            return true;
        // Without branches on the point: the answer is about random for
        // points carried through a wrong map.
        const double fx = (px - _x0) * _per_cell, fy = (py - _y0) * _per_cell;
        const bool inside = (fx >= 0) & (fx < _columns) & (fy >= 0) & (fy < _rows);
        const std::size_t cell = std::size_t(int(inside ? fy : 0)) * std::size_t(_columns) +
                                 std::size_t(int(inside ? fx : 0));
        return inside & bool((_bits[cell / 64] >> (cell % 64)) & 1);
    }
    bool on() const { return _on; }

  private:
    bool _on = false;
    double _x0 = 0, _y0 = 0, _per_cell = 1;
    int _columns = 0, _rows = 0;
    std::vector<std::uint64_t> _bits; // one per cell, row by row
};

// Scratch of the pairings, reused from one to the next.
class pairing_work {
  public:
    // raster: whether many pairings will follow, which pays for the raster.
    void prepare(const marker_list &pattern, const marker_list &image, double limit2,
                 bool raster);
    const nearest_point_grid &grid() const { return _grid; }
    const reach_raster &reach() const { return _reach; }
    // The image marker paired with (px, py): the nearest one when it lies
    // within the pairing radius, else -1.
    int partner(double px, double py) const {
        if (!_reach.may_reach(px, py))
            return -1;
        double d2 = 0;
        return _within.on() ? _within.nearest(px, py, d2)
                            : _grid.nearest_within(px, py, _limit2, d2);
    }
    // Starts a pairing: no image marker is taken.
    void next_pairing();
    // Takes image marker j; false when this pairing took it already.
    bool take(int j);
    // The fewest pairs whose best possible score the rule lets pass.
    int pairs_needed(const prune_rule &rule, int most);

    std::vector<int> pattern_index, image_index;
    std::vector<double> carried_x, carried_y, image_x, image_y;

  private:
    nearest_point_grid _grid; // over the retained image markers
    reach_raster _reach;
    nearest_within_grid _within; // the same, for the pairing radius
    double _limit2 = 0;
    std::vector<unsigned> _taken;
    unsigned _pairing = 0;
    prune_rule _rule{-1, -1}; // the question pairs_needed last answered
    int _most = -1, _needed = 0;
};

// The state of one search call.
struct search_state {
    marker_list pattern, image;
    double limit2 = 0;
    int fixed = 0;
    // Best pairing so far, as retained indices.
    int best_count = 0;
    std::vector<int> best_pattern, best_image;
    double best_score = 0;
    double rms = 0;
    // The current pairs, rebuilt from the best pairing.
    std::vector<int> pattern_of_pair, image_of_pair;
    std::vector<double> pair_px, pair_py, pair_ix, pair_iy;
    pairing_work work;

    int current_pairs() const { return int(pattern_of_pair.size()); }
    // Current pairs from the best pairing; false when an image marker is
    // used twice.
    bool take_best_pairing();
};

// Pairs the retained pattern carried through forward_map with the retained
// image markers into work's pair arrays; returns the pair count, or -1 when
// the pairing stopped early because it could not reach 6 pairs or, with a
// prune rule, could not matter.
int pair_through_map(int terms, search_state &s, const prune_rule *prune);

// Fits forward_map to the pairs of the last pairing and returns its score;
// rms takes the root-mean-square residual when it can be measured.
double fit_pairs(int terms, int pairs, search_state &s, double &rms, bool report);

// A pairing through forward_map that replaces the best one when it scores
// higher.
void score_pairs(int terms, search_state &s, const prune_rule *prune);

// LINK's base markers and triangle search; false when the search fails.
bool triangle_search(search_state &s);

} // namespace algo::link_detail
