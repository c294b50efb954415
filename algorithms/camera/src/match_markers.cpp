/*
 * Pairs the markers of a reference array with those of an image, then measures how closely a
 * fitted map carries the paired image markers back onto the reference. A call to match_markers
 * first looks in a process-wide store of recent answers, and on a miss match_afresh runs the
 * matching method that the options choose. Either method starts with keep_markers, which fills the
 * kept_sets that the later steps read, builds a starting pairing, and ends in finish_matching,
 * which refines it and writes the output in the reference's numbering. The store's mutex is not
 * held while matching, so two threads may compute the same answer at once.
 */
#include "algorithms/camera/match.h"
#include "match_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>

namespace matching {

namespace detail {

namespace {

// Keeps the markers that do not coincide (within 0.01 in x and y) with their
// successor, the last marker's successor being the first.
void keep_set(const qor::markersArray &set, point_list &points, std::vector<char> &active,
              std::vector<int> *index) {
    const int n = set.size();
    for (int i = 0; i < n; ++i) {
        const marker &a = set.markers[i], &b = set.markers[(i + 1) % n];
        // Both coordinates must be close for a drop. A lone marker is its own successor, so a set
        // of one finite marker keeps nothing. A NaN coordinate fails the comparison, so such a
        // marker is kept.
        if (std::fabs(a.x - b.x) <= 0.01 && std::fabs(a.y - b.y) <= 0.01)
            continue;
        points.x.push_back(a.x);
        points.y.push_back(a.y);
        active.push_back(a.active ? 1 : 0);
        // The list maps a kept place back to the marker's index in the full set. For kept markers
        // 0, 2 and 3 it holds 0, 2, 3.
        if (index)
            index->push_back(i);
    }
}

// The first three members are the full inputs and serve as the key; `matched` and `result` are the
// answer. Whole inputs are compared rather than a hash, so a hit cannot come from a collision.
struct kept_match {
    std::vector<marker> reference, image;
    qor::connect_options options;
    std::vector<marker> matched;
    match_result result;
};

// `lock` guards both other members, and every function that touches them takes it first.
struct kept_matches {
    std::mutex lock;
    std::deque<kept_match> answers; // the latest first
    std::uint64_t hits = 0;
};

kept_matches &kept() {
    static kept_matches store;
    return store;
}

// Bits, not values: -0 and 0 are different inputs, and a NaN equals itself.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The sizes are compared first because std::equal, given only the start of `b`, reads as many
// elements there as `a` has.
bool same_markers(const std::vector<marker> &a, const std::vector<marker> &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const marker &p, const marker &q) {
               return same_bits(p.x, q.x) && same_bits(p.y, q.y) && same_bits(p.z, q.z) &&
                      same_bits(p.f, q.f) && p.active == q.active && p.id == q.id;
           });
}

// These are the four options match_afresh reads. An option that comes to affect the matching must
// be compared here too, or an answer made under another setting would be recalled.
bool same_options(const qor::connect_options &a, const qor::connect_options &b) {
    return a.connect_method == b.connect_method && a.connect_box_size == b.connect_box_size &&
           a.fix_first == b.fix_first && a.alignment_order == b.alignment_order;
}

// The bound is on both sets together and limits what an entry copies and what a lookup compares.
// Recalling and keeping apply the same test, so oversized inputs never take the lock.
bool keepable(const qor::markersArray &reference, const qor::markersArray &image) {
    return reference.markers.size() + image.markers.size() <= kept_match_markers;
}

std::deque<kept_match>::iterator find_kept(kept_matches &store, const qor::markersArray &reference,
                                           const qor::markersArray &image,
                                           const qor::connect_options &options) {
    return std::find_if(store.answers.begin(), store.answers.end(), [&](const kept_match &k) {
        return same_options(k.options, options) && same_markers(k.reference, reference.markers) &&
               same_markers(k.image, image.markers);
    });
}

// On a miss `matched` and `result` are left untouched. On a hit the entry moves to the front,
// which keeps the store ordered by last use.
bool recall_match(const qor::markersArray &reference, const qor::markersArray &image,
                  const qor::connect_options &options, qor::markersArray &matched,
                  match_result &result) {
    if (!keepable(reference, image))
        return false;
    kept_matches &store = kept();
    const std::lock_guard<std::mutex> hold(store.lock);
    const auto it = find_kept(store, reference, image, options);
    if (it == store.answers.end())
        return false;
    // The matching sets only the markers; the array's names and flags stay.
    matched.markers = it->matched;
    result = it->result;
    ++store.hits;
    if (it != store.answers.begin()) {
        // The entry is moved out before erase destroys it, and `it` is not used afterwards, since
        // changing the deque invalidates it. The answer has to be copied to the caller before this
        // move empties it.
        kept_match moved = std::move(*it);
        store.answers.erase(it);
        store.answers.push_front(std::move(moved));
    }
    return true;
}

void keep_match(const qor::markersArray &reference, const qor::markersArray &image,
                const qor::connect_options &options, const qor::markersArray &matched,
                const match_result &result) {
    if (!keepable(reference, image))
        return;
    // The copies are made before the lock is taken, so other threads do not wait for them.
    kept_match answer{reference.markers, image.markers, options, matched.markers, result};
    kept_matches &store = kept();
    const std::lock_guard<std::mutex> hold(store.lock);
    // Another thread may have kept the same answer meanwhile.
    if (find_kept(store, reference, image, options) != store.answers.end())
        return;
    // Recalled entries move to the front, so the back holds the one unused for longest. One entry
    // is added per call, so dropping one is enough to keep the bound.
    store.answers.push_front(std::move(answer));
    if (store.answers.size() > kept_match_answers)
        store.answers.pop_back();
}

} // namespace

std::uint64_t kept_match_hits() {
    kept_matches &store = kept();
    const std::lock_guard<std::mutex> hold(store.lock);
    return store.hits;
}

// Only the answers go; the hit count carries on.
void forget_kept_matches() {
    kept_matches &store = kept();
    const std::lock_guard<std::mutex> hold(store.lock);
    store.answers.clear();
}

// Prepares `sets` for both matching methods. A false return means there is nothing to match: an
// empty input, a set with no kept markers, or fewer kept markers on either side than fixed pairs.
bool keep_markers(const qor::markersArray &reference, const qor::markersArray &image, int w, int f,
                  int t, std::vector<int> &match, kept_sets &sets) {
    if (reference.size() == 0 || image.size() == 0)
        return false;
    keep_set(reference, sets.r, sets.r_active, &sets.r_index);
    keep_set(image, sets.i, sets.i_active, nullptr);
    const int nr = reference.size();
    // The inverse of r_index: from a reference marker's index to its kept place, or -1 if it was
    // dropped.
    sets.r_kept_of.assign(std::size_t(nr), -1);
    for (int k = 0; k < int(sets.r_index.size()); ++k)
        sets.r_kept_of[sets.r_index[k]] = k;
    // The count of fixed pairs must refer to kept markers. With f = 3, dropping marker 0 lowers it
    // to 2. Dropping marker 2 leaves it at 3, because the kept marker that 2 coincides with
    // becomes the third kept one.
    int lowered = f;
    for (int i = 0; i < nr; ++i)
        if (sets.r_kept_of[i] < 0 && i + 1 < f)
            --lowered;
    sets.f = lowered;
    // A dropped marker coincides with the first kept one after it (cyclically).
    sets.r_partner.assign(std::size_t(nr), -1);
    // Walking backwards, `next` is the kept place most recently passed. The second pass serves
    // dropped markers at the end, whose partner is at the start: with 0 and 3 of four dropped, the
    // first pass leaves 3 without one, and the second gives it kept place 0, which is marker 1.
    for (int pass = 0, next = -1; pass < 2; ++pass)
        for (int i = nr - 1; i >= 0; --i) {
            if (sets.r_kept_of[i] >= 0)
                next = sets.r_kept_of[i];
            else if (next >= 0)
                sets.r_partner[i] = next;
        }
    match.assign(std::size_t(nr), -1);
    if (sets.r.size() == 0 || sets.i.size() == 0 || sets.f > sets.r.size() ||
        sets.f > sets.i.size())
        return false;
    // The limit is for squared distances: a connect_box_size of 5 gives w = 11 and a limit of 121.
    sets.limit = double(w) * double(w);
    sets.t = t;
    sets.best.reset(std::max(nr, image.size()));
    return true;
}

// Pairs the first f kept markers of both sets by position. A negative f gives an empty pairing.
void fixed_pairing(kept_sets &sets) {
    const int f = std::min({sets.f, sets.r.size(), sets.i.size()});
    sets.best.count = std::max(f, 0);
    sets.best.score = 0;
    for (int k = 0; k < sets.best.count; ++k) {
        sets.best.source[k] = k;
        sets.best.target[k] = k;
    }
}

// Tells whether two reference markers were given the same image marker, which makes the pairing
// ambiguous; both matching methods then fail.
bool target_used_twice(const kept_sets &sets) {
    std::vector<char> used(std::size_t(sets.i.size()), 0);
    for (int k = 0; k < sets.best.count; ++k) {
        const int j = sets.best.target[k];
        if (used[j])
            return true;
        used[j] = 1;
    }
    return false;
}

// `match` must already have one entry of -1 per reference marker, as keep_markers leaves it,
// because its size gives the output size and unpaired entries are not written here.
bool finish_matching(kept_sets &sets, std::vector<int> &match, qor::markersArray &matched) {
    best_pairing &best = sets.best;
    std::vector<double> sx, sy, dx, dy;
    for (int s = 1; s <= 4; ++s) {
        const int p = best.count;
        // The fit gains terms as the stages advance, if there are pairs enough. With 12 pairs
        // throughout, the stages ask for 3, 6, 10 and 10 terms; with 9 they ask for 3, 6, 6 and 6.
        // The count is read anew each time, since refining may change the pairing, and sets.t caps
        // the terms.
        const int t = (s >= 3 && p >= 12) ? 10 : (s >= 2 && p >= 8) ? 6 : p >= 3 ? 3 : 1;
        const int terms = std::min(t, sets.t);
        if (p == 0)
            continue;
        sx.resize(p), sy.resize(p), dx.resize(p), dy.resize(p);
        for (int k = 0; k < p; ++k) {
            sx[k] = sets.r.x[best.source[k]];
            sy[k] = sets.r.y[best.source[k]];
            dx[k] = sets.i.x[best.target[k]];
            dy[k] = sets.i.y[best.target[k]];
        }
        double cx[10], cy[10];
        if (!fit_poly_map(sx, sy, dx, dy, p, terms, cx, cy))
            continue;
        refine_match(cx, cy, terms, sets.limit, sets.r, sets.i, best, sets.work);
    }
    // The refined pairing can differ from the one the caller checked, so the test is repeated
    // before anything is written.
    if (target_used_twice(sets))
        return false;
    // With fewer pairs than were fixed by position, the refined pairing is given up for the fixed
    // one.
    if (best.count < sets.f)
        fixed_pairing(sets);

    const int nr = int(match.size());
    matched.reset(nr);
    for (int k = 0; k < best.count; ++k) {
        // The source goes back to the reference's own numbering, while `j` stays a place in the
        // kept image set, so match[r] is not an index into the full image array.
        const int r = sets.r_index[best.source[k]], j = best.target[k];
        marker &o = matched.markers[r];
        o.x = sets.i.x[j];
        o.y = sets.i.y[j];
        o.active = sets.i_active[j] != 0;
        match[r] = j;
    }
    // Dropped duplicates take the result of the kept marker they coincide with.
    for (int r = 0; r < nr; ++r) {
        if (sets.r_kept_of[r] >= 0 || sets.r_partner[r] < 0)
            continue;
        // r_partner holds a kept place, so r_index is needed to find the marker. From here on,
        // coinciding reference markers may share one image marker, which is why the double-use
        // test comes earlier.
        const int kept = sets.r_index[sets.r_partner[r]];
        if (match[kept] < 0)
            continue;
        matched.markers[r].x = matched.markers[kept].x;
        matched.markers[r].y = matched.markers[kept].y;
        matched.markers[r].active = matched.markers[kept].active;
        match[r] = match[kept];
    }
    return true;
}

} // namespace detail

// Turns the reference about an anchor, lays it on the image's anchor and tries a grid of shifts.
// The number of fixed pairs decides the anchors and how much of the turn is left to search.
bool match_by_search(const qor::markersArray &reference, const qor::markersArray &image, int w,
                     int f, int t, std::vector<int> &match, qor::markersArray &matched) {
    detail::kept_sets sets;
    if (!detail::keep_markers(reference, image, w, f, t, match, sets))
        return false;
    f = sets.f;
    const point_list &r = sets.r, &im = sets.i;

    auto centroid = [](const point_list &p, const std::vector<char> &active) {
        double sx = 0, sy = 0, n = 0;
        for (int k = 0; k < p.size(); ++k)
            if (active[k]) {
                sx += p.x[k];
                sy += p.y[k];
                n += 1;
            }
        return n > 0 ? point2{sx / n, sy / n} : point2{};
    };
    const point2 cr = centroid(r, sets.r_active), ci = centroid(im, sets.i_active);

    // place() carries `ra` onto `ia`. With no fixed pairs these are the centroids of the active
    // markers; `rd` and `id` are only used with two fixed pairs, to give the direction.
    point2 ra = cr, ia = ci, rd, id;
    auto at = [](const point_list &p, int k) { return point2{p.x[k], p.y[k]}; };
    auto d2 = [](point2 a, point2 b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    if (f == 1) {
        ra = at(r, 0);
        ia = at(im, 0);
    } else if (f == 2) {
        // In each set the anchor is the marker nearer that set's own centroid, so the two may be
        // listed in opposite orders. On a tie marker 1 is the anchor.
        const bool r0 = d2(at(r, 0), cr) < d2(at(r, 1), cr);
        ra = at(r, r0 ? 0 : 1);
        rd = at(r, r0 ? 1 : 0);
        const bool i0 = d2(at(im, 0), ci) < d2(at(im, 1), ci);
        ia = at(im, i0 ? 0 : 1);
        id = at(im, i0 ? 1 : 0);
    }

    best_pairing &best = sets.best;
    point_list placed;
    placed.x.resize(r.x.size());
    placed.y.resize(r.y.size());
    // A rotation by cosine `c` and sine `s` with no scaling. With c = 0 and s = -1, a marker at
    // (1, 0) from the anchor lands at (0, 1) from the image's.
    auto place = [&](double c, double s) {
        for (int k = 0; k < r.size(); ++k) {
            const double x = r.x[k] - ra.x, y = r.y[k] - ra.y;
            placed.x[k] = ia.x + c * x + s * y;
            placed.y[k] = ia.y - s * x + c * y;
        }
    };
    // Tries 19 by 19 shifts in steps of 2, from -16 to 20 on each axis, with no shift at i = j =
    // 8.
    auto shifts = [&] {
        for (int i = 0; i <= 18; ++i)
            for (int j = 0; j <= 18; ++j)
                match_shift(sets.limit, (i - 8) * 2.0, (j - 8) * 2.0, placed, im, best, sets.work);
    };
    if (f <= 1) {
        constexpr double half_range = 0.3490658503988889;
        for (int u = 0; u < 50; ++u) {
            // The 50 angles run from about -0.363 to 0.335 radians in steps of 0.0142, so with 361
            // shifts each this branch makes 18050 trials.
            const double theta = (u - 1) * 2 * half_range / 49 - half_range;
            place(std::cos(theta), std::sin(theta));
            shifts();
        }
    } else if (f == 2) {
        const double ax = rd.x - ra.x, ay = rd.y - ra.y, bx = id.x - ia.x, by = id.y - ia.y;
        const double norm = std::hypot(ax, ay) * std::hypot(bx, by);
        // The dot and cross products over the two lengths are the cosine and sine that turn the
        // reference direction onto the image's, so no angles need to be searched.
        place((ax * bx + ay * by) / norm, (bx * ay - by * ax) / norm);
        shifts();
    } else {
        detail::fixed_pairing(sets);
    }
    if (detail::target_used_twice(sets))
        return false;
    return detail::finish_matching(sets, match, matched);
}

namespace {

// `result` is written only once everything has succeeded, while `matched` may already be changed
// when this returns false. A connect_method other than 0 or 1 fails.
bool match_afresh(const qor::markersArray &reference, const qor::markersArray &image,
                  const qor::connect_options &options, qor::markersArray &matched,
                  match_result &result) {
    const int w = 2 * options.connect_box_size + 1;
    // The number of terms of a polynomial in x and y of degree 0 to 3, (d + 1)(d + 2) / 2: degree
    // 2 has 3 * 4 / 2 = 6.
    static constexpr int order_terms[] = {1, 3, 6, 10};
    const int t = (options.alignment_order >= 0 && options.alignment_order <= 3)
                      ? order_terms[options.alignment_order]
                      : 0;
    std::vector<int> match;
    bool ok = false;
    if (options.connect_method == 0)
        ok = match_by_search(reference, image, w, options.fix_first, t, match, matched);
    else if (options.connect_method == 1)
        ok = match_by_triangles(reference, image, w, options.fix_first, t, match, matched);
    if (!ok)
        return false;

    // Placeholders along the anti-diagonals of a 16-pixel grid.
    int a = 0, s = 32;
    for (int r = 0; r < int(match.size()); ++r) {
        if (match[r] != -1)
            continue;
        // The first places are (16, 16), then (16, 32), (32, 16), then (16, 48), (32, 32), (48,
        // 16). When `a` reaches `s` the next diagonal starts, so y never falls to 0.
        a += 16;
        if (a == s) {
            s += 16;
            a = 16;
        }
        matched.markers[r].x = a;
        matched.markers[r].y = s - a;
        matched.markers[r].active = false;
    }

    // This fit runs from image to reference, the reverse of the fits in finish_matching.
    // Placeholders and pairs whose image marker is inactive are left out.
    std::vector<double> sx, sy, dx, dy;
    for (int r = 0; r < int(match.size()); ++r)
        if (matched.markers[r].active) {
            sx.push_back(matched.markers[r].x);
            sy.push_back(matched.markers[r].y);
            dx.push_back(reference.markers[r].x);
            dy.push_back(reference.markers[r].y);
        }
    const int n = int(sx.size());
    if (2 * n < t)
        return false;
    double cx[10], cy[10];
    if (!fit_poly_map(sx, sy, dx, dy, n, t, cx, cy))
        return false;
    residual_stats stats;
    if (!map_residual_stats(sx, sy, dx, dy, n, t, cx, cy, stats))
        return false;
    result.pairs = n;
    result.mean = stats.mean;
    result.rms = stats.rms;
    result.max = stats.max;
    result.max_index = stats.index;
    return true;
}

} // namespace

// `matched` must be a different object from both inputs: it is overwritten before the reference is
// read for the final fit and before the inputs are stored as the key.
bool match_markers(const qor::markersArray &reference, const qor::markersArray &image,
                   const qor::connect_options &options, qor::markersArray &matched,
                   match_result &result) {
    // Failures are not kept: they are cheap or rare, and leave `matched` undefined.
    if (detail::recall_match(reference, image, options, matched, result))
        return true;
    if (!match_afresh(reference, image, options, matched, result))
        return false;
    detail::keep_match(reference, image, options, matched, result);
    return true;
}

} // namespace matching
