#pragma once
// Steps shared by the two initial pairings of the marker matching.

#include "algorithms/camera/match.h"

namespace matching::detail {

// The markers of both sets that survive the duplicate test, with the index
// in R of each kept reference marker and f lowered to the distinct markers.
struct kept_sets {
    point_list r, i;
    std::vector<char> r_active, i_active;
    std::vector<int> r_index;   // index in R of each kept reference marker
    std::vector<int> r_kept_of; // for every marker of R: its kept index, or -1 when dropped
    std::vector<int> r_partner; // for a dropped marker: the kept marker it coincides with
    int f = 0;
    double limit = 0;
    int t = 0;
    best_pairing best;
    pairing_work work;
};

// False when a set is empty, keeps no marker, or f exceeds a kept count.
bool keep_markers(const qor::markersArray &reference, const qor::markersArray &image, int w, int f,
                  int t, std::vector<int> &match, kept_sets &sets);

// The first f kept markers paired in order (k with k), score 0.
void fixed_pairing(kept_sets &sets);

// The four refinement stages, the final checks and the output step.
bool finish_matching(kept_sets &sets, std::vector<int> &match, qor::markersArray &matched);

bool target_used_twice(const kept_sets &sets);

// refine_match once work.prepare(target, limit) has been called for the same
// targets and limit (the candidates of one search share them).
void refine_prepared(coefficients cx, coefficients cy, int t, double limit,
                     const point_list &source, const point_list &target, best_pairing &best,
                     pairing_work &work, score_bar bar);

// fit_poly_map with three terms through three pairs whose sources stay the
// same (the reference triangle of a search): the normal matrix and its
// inverse depend on the sources alone and are made once; each target
// triangle then takes the same right-hand sides and products, bit for bit.
class triangle_fit {
  public:
    triangle_fit(point2 p1, point2 p2, point2 p3);
    bool operator()(point2 q1, point2 q2, point2 q3, double cx[10], double cy[10]) const;

  private:
    double design_[9]; // term k of source i at k * 3 + i
    double inverse_[9];
    bool solvable_;
};

} // namespace matching::detail
