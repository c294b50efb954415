#pragma once
// Steps shared by the two initial pairings of the marker matching.

#include "algorithms/camera/match.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// match_markers keeps its last few answers, keyed by every field of every
// marker of both sets and by the options: a conversion pairs the same
// standard and image markers once per result, and the triangle search is the
// costly part. Sets of more than kept_match_markers markers in all are not kept.
constexpr std::size_t kept_match_answers = 4;
constexpr std::size_t kept_match_markers = 1 << 14;
// Answers given from the kept ones since the start.
std::uint64_t kept_match_hits();
void forget_kept_matches();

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

// An ordered pair of image markers and how far its length is from the
// reference side's.
struct pair_key {
    double key;
    int i1, i2;
};

// Smaller distance first, then the loop's order: no two pairs tie.
inline bool pair_before(const pair_key &a, const pair_key &b) {
    return a.key < b.key || (a.key == b.key && (a.i1 < b.i1 || (a.i1 == b.i1 && a.i2 < b.i2)));
}

// The `keep` first pairs of the triangle search's loop over (i1, i2) for n
// image markers and f fixed ones, in pair_before order: a heap of the best
// seen so far holds at most `keep` pairs, however many the loop visits.
template <class Distance>
std::vector<pair_key> closest_pairs(int n, int f, std::size_t keep, Distance distance) {
    std::vector<pair_key> best;
    best.reserve(keep);
    for (int i1 = 0; i1 < (f <= 0 ? n : 1); ++i1)
        for (int i2 = f == 2 ? 1 : 0; i2 < (f == 2 ? 2 : n); ++i2) {
            if (i1 == i2)
                continue;
            const pair_key p{distance(i1, i2), i1, i2};
            if (best.size() < keep) {
                best.push_back(p);
                std::push_heap(best.begin(), best.end(), pair_before);
            } else if (keep > 0 && pair_before(p, best.front())) {
                std::pop_heap(best.begin(), best.end(), pair_before);
                best.back() = p;
                std::push_heap(best.begin(), best.end(), pair_before);
            }
        }
    std::sort_heap(best.begin(), best.end(), pair_before);
    return best;
}

} // namespace matching::detail
