#pragma once
// State shared by the two marker correspondence searches (link.cpp), their
// pairings (link_pairing.cpp) and the triangle search of LINK
// (link_triangles.cpp).

#include "algorithms/camera/point_matching.h"
#include "algorithms/core/polynomial_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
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
// possible score is not above `best` or is below `floor`.
struct prune_rule {
    double best;
    double floor;
};

// Per cell of a raster over the image markers, a distance below which no
// image marker lies from any point of the cell, up to `reach`.
class distance_raster {
  public:
    // Off when the markers or the reach are not finite.
    void build(const std::vector<double> &x, const std::vector<double> &y, double reach);
    bool on() const { return _on; }
    double reach() const { return _reach; }
    // No image marker lies nearer to (px, py) than this; reach() stands for
    // "reach or farther", 0 for "not known" (NaN too).
    double lower_bound(double px, double py) const {
        const double fx = (px - _x0) * _per_cell, fy = (py - _y0) * _per_cell;
        if (!(fx >= 0 && fy >= 0))
            return fx < 0 || fy < 0 ? _reach : 0;
        if (!(fx < _columns && fy < _rows))
            return _reach;
        return _unit * _cells[std::size_t(int(fy)) * std::size_t(_columns) + std::size_t(int(fx))];
    }

    // Points x + alpha dx + beta ux, y + alpha dy + beta uy, each with the
    // reach base + |beta| radius, in cells and units: a loop over many alpha,
    // beta then reads no bounds and takes no branch. Not usable for sizes
    // that could give no finite position.
    struct frame {
        double x, dx, ux, y, dy, uy, base, radius;
        bool usable;
    };
    frame frame_of(double x, double y, double dx, double dy, double ux, double uy, double base,
                   double radius) const {
        frame f{(x - _x0) * _per_cell, dx * _per_cell, ux * _per_cell,
                (y - _y0) * _per_cell, dy * _per_cell, uy * _per_cell,
                base / _unit,          radius / _unit, false};
        const double most = 1e12;
        f.usable = _on && std::fabs(f.x) + std::fabs(f.dx) + std::fabs(f.ux) < most &&
                   std::fabs(f.y) + std::fabs(f.dy) + std::fabs(f.uy) < most &&
                   f.base + f.radius < most;
        return f;
    }
    // Whether no marker lies within the reach of the point, for alpha and
    // beta that keep it finite (|alpha|, |beta| up to a few always do).
    // Past the raster's edge a point takes the edge
    // cell's value, which stands for no more than the raster's reach: less
    // than such a point's distance from every marker.
    bool beyond(const frame &f, double alpha, double beta) const {
        const double fx = f.x + alpha * f.dx + beta * f.ux, fy = f.y + alpha * f.dy + beta * f.uy;
        const int i = int(std::clamp(fx, 0.0, _last_column)),
                  j = int(std::clamp(fy, 0.0, _last_row));
        const double value = _cells[std::size_t(j) * std::size_t(_columns) + std::size_t(i)];
        return value > f.base + std::fabs(beta) * f.radius;
    }

  private:
    bool _on = false;
    double _x0 = 0, _y0 = 0, _per_cell = 1, _unit = 0, _reach = 0;
    double _last_column = 0, _last_row = 0;
    int _columns = 0, _rows = 0;
    std::vector<std::uint8_t> _cells; // in units of _unit, rounded down
};

// The image markers in small groups of close ones, and per cell of a fine
// raster over them the one group a point of the cell can pair with: every
// marker of another group lies beyond the pairing radius or farther than a
// marker of that group, for every point of the cell and a margin about it.
// A carried marker then pairs with a marker of that group or with none, so
// a group takes no more pairs than it has markers, takes included. A marker
// at the very place of an earlier one is never the nearest (the first of
// equal distances is) and belongs to no group.
class partner_regions {
  public:
    static constexpr std::uint16_t none = 0xFFFF;    // no marker within reach
    static constexpr std::uint16_t unknown = 0xFFFE; // more than one group may hold the nearest
    // Off for sets or a radius that are not finite, more than 65533
    // markers or too many cells. `margin`: how far a carried position may
    // be from where the cells see it.
    void build(const std::vector<double> &x, const std::vector<double> &y, double window,
               double margin);
    bool on() const { return _on; }

    // The map's positions x + alpha dx + beta ux, y + alpha dy + beta uy in
    // cells, for alpha and beta up to `size`; not usable where the rounding
    // of these or of the map's own positions could exceed the margin.
    struct frame {
        double x, dx, ux, y, dy, uy;
        bool usable;
    };
    frame frame_of(const double cx[3], const double cy[3], double size) const {
        frame f{(cx[0] - _x0) * _per_cell,
                cx[1] * _per_cell,
                cx[2] * _per_cell,
                (cy[0] - _y0) * _per_cell,
                cy[1] * _per_cell,
                cy[2] * _per_cell,
                false};
        // A few roundings of the largest term each, and the origin's.
        const double most = _margin_cells / (16 * 2.3e-16);
        f.usable = _on &&
                   std::fabs(f.x) + (std::fabs(f.dx) + std::fabs(f.ux)) * size + _origin < most &&
                   std::fabs(f.y) + (std::fabs(f.dy) + std::fabs(f.uy)) * size + _origin < most;
        return f;
    }
    int groups() const { return int(_group_size.size()) - 1; }
    // The group of image marker k, -1 for none.
    int group_of(int k) const { return _group_of[std::size_t(k)]; }
    // Per group its marker count (1 to 4), and a 0 past the last.
    const std::uint8_t *group_sizes() const { return _group_size.data(); }
    // The cells as read, to be copied where a loop reads them: its stores
    // then cannot alias what it reads.
    struct reader {
        const std::uint16_t *cells;
        double last_column, last_row;
        std::size_t columns;
        // The cell's group, none or unknown; past the edge, the edge cell's,
        // which has no marker within reach.
        std::uint16_t only(const frame &f, double alpha, double beta) const {
            const double fx = f.x + alpha * f.dx + beta * f.ux,
                         fy = f.y + alpha * f.dy + beta * f.uy;
            const std::size_t i = std::size_t(int(std::min(std::max(fx, 0.0), last_column))),
                              j = std::size_t(int(std::min(std::max(fy, 0.0), last_row)));
            return cells[j * columns + i];
        }
    };
    reader read() const { return {_cells.data(), _last_column, _last_row, std::size_t(_columns)}; }

  private:
    bool _on = false;
    double _x0 = 0, _y0 = 0, _per_cell = 1, _last_column = 0, _last_row = 0;
    double _margin_cells = 0, _origin = 0; // the margin, and |x0| + |y0|, in cells
    int _columns = 0;
    std::vector<std::uint16_t> _cells;
    std::vector<std::uint8_t> _group_size;
    std::vector<int> _group_of;
};

// Counts of points per cell of a grid over their bounds, summed: an upper
// bound on the points inside any axis-aligned box in one look-up.
class box_counts {
  public:
    // Off for sets without finite points.
    void build(const std::vector<double> &x, const std::vector<double> &y);
    // At least as many as the finite points in [x0, x1] x [y0, y1]; all of
    // them for a box that is not finite.
    int at_most(double x0, double x1, double y0, double y1) const;
    bool on() const { return _on; }
    // The corners of the points' bounds, with room for rounding.
    double left() const { return _left; }
    double right() const { return _right; }
    double bottom() const { return _bottom; }
    double top() const { return _top; }

  private:
    bool _on = false;
    double _left = 0, _right = 0, _bottom = 0, _top = 0, _per_x = 1, _per_y = 1;
    int _columns = 0, _rows = 0, _total = 0;
    std::vector<int> _sums; // (columns + 1) x (rows + 1), row by row
};

// The retained image markers as the pairings look them up; read only once
// built, so any number of pairings may share it.
class image_lookup {
  public:
    // many: whether many pairings will follow, which pays for the counts.
    void build(const marker_list &image, double limit2, bool many);
    const nearest_point_grid &grid() const { return _grid; }
    const box_counts &counts() const { return _counts; }
    double limit2() const { return _limit2; }
    int size() const { return _m; }
    const double *x() const { return _x; }
    const double *y() const { return _y; }
    // The image marker paired with (px, py): the nearest one when it lies
    // within the pairing radius, else -1.
    int partner(double px, double py) const {
        if (_within.on())
            return _within.partner(px, py);
        double d2 = 0;
        return _grid.nearest_within(px, py, _limit2, d2);
    }

  private:
    nearest_point_grid _grid; // over the retained image markers
    box_counts _counts;
    nearest_within_grid _within; // the same, for the pairing radius
    double _limit2 = 0;
    int _m = 0;
    const double *_x = nullptr, *_y = nullptr;
};

using ::affine_residuals;

struct residual_frame;

// Whether a pairing with at most `most` pairs whose affine fit leaves at
// least `floor` as its sum of squares can still pass the rule.
bool may_matter(const prune_rule &rule, int most, double floor);

// The pairs of one pairing and its marks, per thread.
class pairing_scratch {
  public:
    void prepare(int most_pairs, int image_count);
    // Starts a pairing: no image marker is taken.
    void next_pairing();
    // Takes image marker j; false when this pairing took it already.
    bool take(int j) {
        if (_taken[std::size_t(j)] == _pairing)
            return false;
        _taken[std::size_t(j)] = _pairing;
        return true;
    }
    // The fewest pairs whose best possible score the rule lets pass.
    int pairs_needed(const prune_rule &rule, int most);
    // Whether a pairing of at most `most` pairs whose fit so far leaves the
    // sum of squares ss (squares: the displacements' own) may still matter
    // under the rule: may_matter of frame.floor_of(ss, squares).
    bool may_matter(const prune_rule &rule, int most, double ss, double squares,
                    const residual_frame &frame) {
        // The floor never exceeds ss, and the test passes every floor below
        // one that passes: a sum under the pass mark needs no floor.
        const std::size_t at = std::size_t(most);
        if (rule.best == _pass_rule.best && rule.floor == _pass_rule.floor && most >= 0 &&
            at < _pass_below.size() && _pass_at[at] == _rule_serial && ss < _pass_below[at])
            return true;
        return may_matter_slow(rule, most, ss, squares, frame);
    }

    std::vector<int> pattern_index, image_index;
    std::vector<double> carried_x, carried_y, image_x, image_y;
    affine_residuals residuals;
    // The base marker (0 to 2) and the earlier marker that last kept the
    // base pairs from being sure, -1 for none: tried first, as the next
    // map of the search mostly carries it close again.
    int unsure_base = -1, unsure_marker = -1;

  private:
    bool may_matter_slow(const prune_rule &rule, int most, double ss, double squares,
                         const residual_frame &frame);

    std::vector<unsigned> _taken;
    unsigned _pairing = 0;
    prune_rule _rule{-1, -1}; // the question pairs_needed last answered
    int _most = -1, _needed = 0;
    // Per pair count, a sum of squares below which every floor passes
    // _pass_rule, and a floor from which every floor fails it (the test is
    // monotonic in the floor), valid where _pass_at holds _rule_serial.
    std::vector<double> _pass_below, _fail_from;
    std::vector<unsigned> _pass_at;
    prune_rule _pass_rule{NAN, NAN};
    unsigned _rule_serial = 0;
};

// Where the affine pairings measure the residuals of their pairs from: the
// middle of the image markers and their extent.
struct residual_frame {
    static residual_frame of(const marker_list &pattern, const marker_list &image, double limit2);
    double x0 = 0, y0 = 0, scale = 1;
    // The sum of squares a pairing's affine fit cannot go below, from the
    // pairs so far (a few rounding errors under their own sum).
    double floor_of(const affine_residuals &r) const { return floor_of(r.sum(), r.squares()); }
    // The same from a sum of squares and the displacements' own.
    double floor_of(double ss, double squares) const;
    double rounding = 0; // about the rounding of one residual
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
    // Set by a search that left open which of its pairings set rms last:
    // settles it when a pairing first keeps rms.
    std::function<void(search_state &)> settle_rms;
    // The current pairs, rebuilt from the best pairing.
    std::vector<int> pattern_of_pair, image_of_pair;
    std::vector<double> pair_px, pair_py, pair_ix, pair_iy;
    image_lookup lookup;
    residual_frame frame;
    pairing_scratch work; // the calling thread's

    int current_pairs() const { return int(pattern_of_pair.size()); }
    // Current pairs from the best pairing; false when an image marker is
    // used twice.
    bool take_best_pairing();
};

// The base markers of a triangle's map, carried onto the triangle's corners:
// each pairs there with no residual unless an earlier pattern marker takes
// its corner, which a map that shrinks no vector much keeps out of reach.
struct base_pairs {
    int index[3]; // P1, P2, P3 among the retained pattern markers
    // Per base marker, the earlier pattern markers by distance from it, nearest first.
    std::vector<std::pair<double, int>> earlier[3];
    const std::vector<double> *alpha, *beta; // per pattern marker: P1 + alpha e1 + beta e2
    double window, margin;
    box_counts pattern_counts;
};

// The sum of squares the affine fit of the scratch's first four pairs
// leaves, in closed form: the displacements' share along the one direction
// the fit cannot follow, the cofactors n of the positions (signed doubled
// areas of the other three): (n.dx)^2 + (n.dy)^2 over n.n. False when the
// positions lie too near a line for the areas to keep the accuracy the
// floor's slack allows for.
bool four_pair_residual(const pairing_scratch &w, const residual_frame &frame, double &ss,
                        double &squares);

// What a count of the carried markers' possible partners tells a pairing:
// which markers may pair at all, and at most how many pairs there are.
struct pair_bound {
    const std::uint64_t *open = nullptr; // bit k % 64 of word k / 64: marker k may pair
    int open_count = 0;                  // the markers that may
    int most = -1;                       // the pairs at most, -1 for not known
};

// Pairs the retained pattern carried through `map` (with `terms` terms) with
// the retained image markers into the scratch's pair arrays; returns the pair
// count, or -1 when the pairing stopped early because it could not reach 6
// pairs or, with a prune rule, could not matter. With the rule and 3 terms
// the residuals of the pairs so far count too: an affine fit of all pairs
// cannot do better than one of some of them.
// With `base` (a triangle's map) the base markers count as pairs from the
// start when they surely are. With `bound`, a marker it leaves out has no
// partner (see corner_bound::rules_out) and the pairs are at most its most.
int pair_through_map(const poly_map2d &map, int terms, const marker_list &pattern,
                     const image_lookup &image, const residual_frame &frame, pairing_scratch &w,
                     const prune_rule *prune, const base_pairs *base = nullptr,
                     const pair_bound *bound = nullptr);

// Fits `map` to the pairs of the last pairing and returns its score; rms takes
// the root-mean-square residual when it can be measured.
double fit_pairs(int terms, int pairs, pairing_scratch &w, poly_map2d &map, double &rms,
                 bool report);

// A pairing through forward_map that replaces the best one when it scores
// higher.
void score_pairs(int terms, search_state &s, const prune_rule *prune);

// LINK's base markers and triangle search; false when the search fails.
bool triangle_search(search_state &s);

} // namespace algo::link_detail
