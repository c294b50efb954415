#pragma once
// Marker matching: which image marker is which reference (standard) marker,
// by a search over rotations and shifts or by marker triangles, refined by
// polynomial maps of growing order.
//
// The map helpers here differ from poly_map.h's of like names: one term is a
// shift (not the targets' mean) and a bad term count throws.

#include "algorithms/camera/point_matching.h"
#include "api/camera_features.h"
#include "api/markers.h"

#include <cmath>
#include <span>
#include <vector>

namespace matching {

using coefficients = std::span<const double, 10>;
using coefficients_out = std::span<double, 10>;

// Terms 1, x, y, xy, x², y², x²y, xy², x³, y³; t = 0 identity, 1 shift,
// 3, 6, 10 the first t terms. Another t logs and throws AlgoError (line 116).
void poly_map_apply(double x, double y, coefficients cx, coefficients cy, int t, double &xo,
                    double &yo);

// Least-squares map of t terms from the sources to the targets. t = 0 writes
// the identity out; t = 1 the mean shift (false without pairs). Another t
// throws AlgoError (line 34).
bool fit_poly_map(std::span<const double> src_x, std::span<const double> src_y,
                  std::span<const double> dst_x, std::span<const double> dst_y, int n, int t,
                  coefficients_out cx, coefficients_out cy);

struct residual_stats {
    double mean = 0;
    double rms = 0;
    double max = 0;
    int index = -1;
};

// x and y errors count as separate samples; rms divides by 2n - 1. False,
// and `stats` untouched, when n < t.
bool map_residual_stats(std::span<const double> src_x, std::span<const double> src_y,
                        std::span<const double> dst_x, std::span<const double> dst_y, int n, int t,
                        coefficients cx, coefficients cy, residual_stats &stats);

using ::pairing_score;

// A point list in two parallel arrays.
struct point_list {
    std::vector<double> x, y;
    int size() const { return int(x.size()); }
};

// The best pairing the pairing procedures update; lists sized by reset().
struct best_pairing {
    int count = 0;
    double score = 0;
    std::vector<int> source, target;
    void reset(int capacity);
};

// Where pair_residuals measures positions from: the middle of the targets
// over their extent, and about the rounding of one residual.
struct residual_frame {
    double x0 = 0, y0 = 0, per = 1, rounding = 0;
    void fit(const point_list &target, double limit);
};

// The residual sum of squares of the least-squares affine map of positions
// onto displacements, the pairs added one at a time (affine_residuals'
// rotations, which stay accurate while the pairs lie near a line).
class pair_residuals {
  public:
    void start();
    void add(const residual_frame &f, double x, double y, double dx, double dy);
    // A sum of squares that an affine refit of these pairs and any others,
    // as fit_poly_map and map_residual_stats compute it, cannot go below:
    // the sum less a wide margin for rounding, 0 below four pairs.
    double floor(const residual_frame &f) const;

  private:
    int _count = 0;
    affine_residuals _rotations;
};

// Where some target lies within the pairing limit's distance: cells of a
// raster over the targets, flagged when a target is that near some point of
// the cell. A place in no flagged cell pairs with no target.
class reach_cells {
  public:
    void build(const point_list &target, double limit);
    bool on() const { return _on; }
    // False only where no target lies within the limit; NaN places may pair.
    bool may_pair(double x, double y) const {
        const double cx = (x - _x0) * _per, cy = (y - _y0) * _per;
        if (cx >= 0 && cy >= 0 && cx < _nx && cy < _ny)
            return _flags[std::size_t(cy) * std::size_t(_nx) + std::size_t(cx)] != 0;
        return std::isnan(cx) || std::isnan(cy);
    }

  private:
    bool _on = false;
    double _x0 = 0, _y0 = 0, _per = 1;
    int _nx = 0, _ny = 0;
    std::vector<unsigned char> _flags;
};

// Work arrays reused from call to call.
struct pairing_work {
    match_workspace shift;
    nearest_point_grid grid;
    // For the limit of one refine_match call; the grid above serves limits it refuses.
    nearest_within_grid within;
    // The targets and limit `within` was built for (kept bit for bit): the
    // candidates of one matching share them, so the grid is built once.
    std::vector<double> within_x, within_y;
    double within_limit = 0;
    residual_frame frame; // for the targets above
    pair_residuals residuals;
    reach_cells reach; // for the targets and limit above
    // Per source of a three-term pairing: its carried place, and the sources
    // from each on that may pair (one may when the count drops past it).
    std::vector<double> carried_x, carried_y;
    std::vector<int> open_from;
    // Per source, the within grid's sure answer for its carried place; per
    // target, whether a source is sure of it: target_mark holds mark.
    std::vector<int> sure_of;
    std::vector<unsigned> target_mark;
    unsigned mark = 0;
    std::vector<unsigned char> taken;
    // Fits the grids to these targets and limit (a no-op while both stay the
    // same); refine_match does it on every call.
    void prepare(const point_list &target, double limit);
    std::vector<int> source, target;
    point_list placed, fitted_src, fitted_dst;
    // The fewest pairs that could matter for the last scores seen (-1: none
    // can): a search's candidates mostly meet the same ones.
    struct fewest_pairs {
        double best = -1, bar = -1;
        bool ties_lose = false;
        int most = -1, need = 0;
    } fewest;
};

// Sources placed by a shift, each paired with its nearest free target within
// the squared-distance limit; at least 6 pairs are scored by the mean fourth
// power of the distances and replace `best` when strictly better.
void match_shift(double limit, double dx, double dy, const point_list &source,
                 const point_list &target, best_pairing &best, pairing_work &work);

// A score known to be reached by another candidate of the same search: a
// candidate that cannot reach it (or, when `ties_lose`, pass it) cannot be
// the search's winner and may stop pairing.
struct score_bar {
    double score = 0;
    bool ties_lose = false;
};

// The same pairing of the sources placed by a map; scored by the rms of a
// refit of the same term count. Stops early, leaving `best` as it is, once
// the pairing can no longer beat `best` or reach `bar`.
void refine_match(coefficients cx, coefficients cy, int t, double limit, const point_list &source,
                  const point_list &target, best_pairing &best, pairing_work &work,
                  score_bar bar = {});

struct match_result {
    int pairs = 0;
    double mean = 0;
    double rms = 0;
    double max = 0;
    int max_index = -1;
};

// Pairs the image markers with the reference markers; `matched` receives one
// marker per reference marker (its partner's position and active flag, or an
// inactive placeholder). False on any failure; then `matched` is not to be used.
bool match_markers(const qor::markersArray &reference, const qor::markersArray &image,
                   const qor::connect_options &options, qor::markersArray &matched,
                   match_result &result);

// The two initial pairings with refinement and output; `match` gets -1 for
// every reference marker without a partner. w is the window (2 box + 1).
bool match_by_search(const qor::markersArray &reference, const qor::markersArray &image, int w,
                     int f, int t, std::vector<int> &match, qor::markersArray &matched);
// The triangle method tries every ordered triple of image markers, so more
// kept image markers than this are refused with a message (the search would
// not end); f >= 3 needs no search and takes any count.
constexpr int max_triangle_image_markers = 2048;
bool match_by_triangles(const qor::markersArray &reference, const qor::markersArray &image, int w,
                        int f, int t, std::vector<int> &match, qor::markersArray &matched);

struct point2 {
    double x = 0, y = 0;
};

struct triangle_shape_t {
    double c1 = 0, c2 = 0, c3 = 0; // 1 - cos of the angle at each vertex
    double perimeter = 0;
    int orientation = 1;
};

triangle_shape_t triangle_shape(point2 p1, point2 p2, point2 p3);

// The point of the list farthest from the line through p1 and p2 (the first
// of equal distances); p1 itself when p1 = p2; false for distinct points and n < 1.
bool farthest_from_line(point2 p1, point2 p2, std::span<const double> xs,
                        std::span<const double> ys, int n, point2 &found);

// Stable partition: entries with their flag set first.
void compact_selected_pairs(std::span<int> flags, std::span<double> xs, std::span<double> ys,
                            int n);

struct triangle_limits {
    double min_angle = 0; // half the reference's smallest angle measure
    double perimeter_low = 0, perimeter_high = 0;
    int orientation = 1;
};

// Tests the image triangle (i1, i2, i3) against the limits and, when it
// passes, scores the pairing implied by the affine map p1, p2, p3 -> it.
bool triangle_matches(point2 p1, point2 p2, point2 p3, const triangle_limits &limits,
                      const point_list &reference, const point_list &image, double limit, int i1,
                      int i2, int i3, best_pairing &best, pairing_work &work, score_bar bar = {});

// triangle_matches over every image triangle of distinct markers (f <= 0),
// or with the first one (f = 1) or first two (f = 2) markers fixed, in the
// order i1, i2, i3; best keeps the first pairing to reach the highest score.
void search_triangles(point2 p1, point2 p2, point2 p3, const triangle_limits &limits,
                      const point_list &reference, const point_list &image, double limit, int f,
                      best_pairing &best);

} // namespace matching
