/*
 * Finds which pattern marker goes with which image marker and writes each partner's position and
 * weight back in the caller's own indexing. Both searches go through run_search: near-duplicates
 * are set aside, a starting pairing comes from the fixed markers or from the search passed in,
 * refine improves it, and write_result translates it back. The steps share a search_state, which
 * holds the best pairing so far and the coordinates of its pairs. The map itself travels outside
 * that state, in forward_map, so it must be set before score_pairs is called. link_score_pairs
 * runs a single scoring step on plain lists, without the search or the refinement.
 */
#include "algorithms/markers/link.h"

#include "algorithms/camera/point_matching.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/markers/zl_matrix.h"
#include "count_check.h"
#include "daxo/messages.h"
#include "link_search.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace algo::link_detail {

namespace {

// Applies to each axis on its own and includes the limit, so two markers count as one only when
// both x and y differ by at most this.
constexpr double duplicate_distance = 0.01;

// Sets duplicates aside; false when no marker is left (a list of one marker
// is its own successor, and a list whose markers all coincide keeps none).
bool set_duplicates_aside(marker_list &l, int count) {
    const int n = count;
    l.aside.assign(std::size_t(n), 0);
    int kept = -1;
    for (int i = 0; i < n; ++i) {
        // Only neighbours in the list are compared, and the last marker with the first. In a run
        // of coinciding markers the last one is therefore the one retained.
        const int next = i + 1 < n ? i + 1 : 0;
        if (std::fabs(l.x[i] - l.x[next]) <= duplicate_distance &&
            std::fabs(l.y[i] - l.y[next]) <= duplicate_distance)
            l.aside[i] = 1;
        else
            kept = i;
    }
    if (kept < 0)
        return false;
    l.rx.clear();
    l.ry.clear();
    l.rw.clear();
    l.input.clear();
    // Maps a position in the caller's list to one in the retained list; input is the reverse map.
    // Markers set aside hold -1 until the walk below.
    l.retained_of.assign(std::size_t(n), -1);
    for (int i = 0; i < n; ++i)
        if (!l.aside[i]) {
            l.retained_of[i] = l.size();
            l.rx.push_back(l.x[i]);
            l.ry.push_back(l.y[i]);
            l.rw.push_back(l.w[i]);
            l.input.push_back(i);
        }
    // Each marker set aside stands for what its successor stands for: walk
    // backwards around the list from a retained marker.
    for (int step = 1; step < n; ++step) {
        // Going backwards from a retained marker, the successor's entry is settled before it is
        // copied. With markers A, A', B, where A and A' coincide, kept is 2 and retained_of goes
        // from -1, 0, 1 to 0, 0, 1.
        const int i = (kept - step + n) % n;
        if (l.aside[i])
            l.retained_of[i] = l.retained_of[(i + 1) % n];
    }
    return true;
}

// The list as it is, every marker retained.
void keep_all(marker_list &l, int count) {
    // Copies the coordinates but sets the weights to zero and leaves aside and retained_of
    // unfilled, so a list built here does not suit write_result or a weighted centroid.
    l.rx.assign(l.x.begin(), l.x.begin() + count);
    l.ry.assign(l.y.begin(), l.y.begin() + count);
    l.rw.assign(std::size_t(count), 0.0);
    l.input.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        l.input[i] = i;
}

// The arguments of one call, bundled for both searches. The spans and the result_count reference
// point at the caller's storage, so the struct must not outlive the call.
struct search_input {
    std::span<const double> px, py, pw;
    int pattern_count;
    std::span<const double> ix, iy, iw;
    int image_count;
    std::span<unsigned char> paired;
    int window;
    std::span<double> partner_x, partner_y, partner_weight;
    int &result_count;
    int fixed;
};

// The two lists may differ in length: the paired flags and the partner arrays go by the pattern's
// count, because results are written per pattern marker.
void check_sizes(const search_input &in) {
    using algo::detail::require_size;
    for (const auto *a : {&in.px, &in.py, &in.pw})
        require_size(a->size(), in.pattern_count);
    for (const auto *a : {&in.ix, &in.iy, &in.iw})
        require_size(a->size(), in.image_count);
    require_size(in.paired.size(), in.pattern_count);
    for (const auto *a : {&in.partner_x, &in.partner_y, &in.partner_weight})
        require_size(a->size(), in.pattern_count);
}

// The look-ups and scratch of the pairings; raster: whether many pairings
// will follow.
void prepare_pairings(search_state &s, bool raster) {
    // Needs the retained coordinates and limit2 in place, since the look-up and the frame are
    // built from them.
    s.lookup.build(s.image, s.limit2, raster);
    s.work.prepare(std::min(s.pattern.size(), s.image.size()), s.image.size());
    s.frame = residual_frame::of(s.pattern, s.image, s.limit2);
}

// Duplicates, fixed markers and the pairing radius. False when a list keeps
// no marker or fewer markers than there are fixed pairs.
bool prepare(search_state &s, const search_input &in) {
    s.pattern.x = in.px;
    s.pattern.y = in.py;
    s.pattern.w = in.pw;
    s.image.x = in.ix;
    s.image.y = in.iy;
    s.image.w = in.iw;
    if (!set_duplicates_aside(s.pattern, in.pattern_count) ||
        !set_duplicates_aside(s.image, in.image_count))
        return false;
    // A duplicate among the fixed positions of a list holds one marker fewer
    // there: the fixed pairs are as many as the list with more duplicates
    // still holds.
    int fixed = std::max(in.fixed, 0), pattern_aside = 0, image_aside = 0;
    // For example, with three fixed pairs and pattern marker 1 set aside, two fixed pairs remain.
    // The tests against the counts keep a fixed number larger than a list from reading past its
    // aside flags.
    for (int k = 0; k < fixed; ++k) {
        pattern_aside += k < in.pattern_count && s.pattern.aside[k];
        image_aside += k < in.image_count && s.image.aside[k];
    }
    fixed -= std::max(pattern_aside, image_aside);
    // One or two fixed markers give the base or the centre of the search,
    // which needs a second pattern marker.
    if (fixed > s.pattern.size() || fixed > s.image.size() ||
        ((fixed == 1 || fixed == 2) && s.pattern.size() < 2))
        return false;
    s.fixed = fixed;
    // Squared once here, because the pairings compare squared distances. Converting to double
    // first keeps a large window from overflowing int.
    s.limit2 = double(in.window) * double(in.window);
    prepare_pairings(s, true);
    // Room for the longer list, so the fixed pairs, which prepare has limited to both list sizes,
    // fit as well.
    const std::size_t most = std::size_t(std::max(s.pattern.size(), s.image.size()));
    s.best_pattern.assign(most, 0);
    s.best_image.assign(most, 0);
    return true;
}

// The first `fixed` retained markers of both lists, paired in order.
void pair_fixed_markers(search_state &s) {
    // Sets no score: best_score stays as it was, and a later pairing replaces this one only by
    // beating that score.
    s.best_count = s.fixed;
    for (int k = 0; k < s.fixed; ++k) {
        s.best_pattern[k] = k;
        s.best_image[k] = k;
    }
    s.take_best_pairing();
}

// Four passes in which the map grows with the pairs: affine, then quadratic
// from 8 pairs, then cubic from 12.
void refine(search_state &s) {
    for (int pass = 1; pass <= 4; ++pass) {
        const int m = s.current_pairs();
        // The count is taken afresh in each pass, so the degree follows the current pairs. Twelve
        // pairs throughout give 3, 6, 10 and 10 terms; nine give 3, 6, 6 and 6; two give 1 each
        // time.
        const int terms = pass >= 3 && m >= 12 ? 10 : pass >= 2 && m >= 8 ? 6 : m >= 3 ? 3 : 1;
        ZlMatrix(s.pair_px, s.pair_py, s.pair_ix, s.pair_iy, m, terms, forward_map.cx,
                 forward_map.cy);
        // Pairs the markers anew through the map just fitted. If that does not score higher, the
        // old pairs stay, and the next pass fits them again, possibly with more terms.
        score_pairs(terms, s, nullptr);
        s.take_best_pairing();
    }
}

// Returns false before writing anything when two pairs share an image marker.
bool write_result(search_state &s, const search_input &in) {
    for (int k = 0; k < s.current_pairs(); ++k)
        for (int j = 0; j < k; ++j)
            if (s.image_of_pair[j] == s.image_of_pair[k])
                return false;
    // Refinement may end with fewer pairs than were fixed; the fixed pairs then take its place.
    if (s.current_pairs() < s.fixed)
        pair_fixed_markers(s);
    std::vector<int> partner(std::size_t(s.pattern.size()), -1);
    // The partner is stored as an index into the caller's image list, because the positions and
    // weights below are read from there.
    for (int k = 0; k < s.current_pairs(); ++k)
        partner[std::size_t(s.pattern_of_pair[k])] = s.image.input[s.image_of_pair[k]];
    for (int i = 0; i < in.pattern_count; ++i) {
        // A marker set aside looks up the marker it stands for, so coinciding pattern markers all
        // receive the same partner.
        const int j = partner[std::size_t(s.pattern.retained_of[i])];
        // An unpaired marker keeps its cleared flag, and its partner entries are left as the
        // caller had them.
        if (j < 0)
            continue;
        in.paired[i] = 1;
        in.partner_x[i] = in.ix[j];
        in.partner_y[i] = in.iy[j];
        in.partner_weight[i] = in.iw[j];
    }
    in.result_count = in.pattern_count;
    return true;
}

// The part both searches share: checks, preparation, the search, the
// refinement and the result.
template <class Search> bool run_search(const search_input &in, Search search) {
    // An empty list counts as success, and no output is touched, neither the flags nor
    // result_count.
    if (in.pattern_count <= 0 || in.image_count <= 0)
        return true;
    check_sizes(in);
    // The fits may fail once per candidate or pass: show the first message only.
    qor::message_flood_guard one_message;
    // Cleared before anything can fail, so a false return leaves every pattern marker flagged as
    // unpaired.
    std::fill(in.paired.begin(), in.paired.begin() + in.pattern_count, 0);
    search_state s;
    if (!prepare(s, in))
        return false;
    // Three or more fixed pairs already determine an affine map, so the search is skipped and
    // refine starts from them.
    if (s.fixed >= 3)
        pair_fixed_markers(s);
    else if (!search(s))
        return false;
    refine(s);
    return write_result(s, in);
}

// The rotation and shift sweep of link_move_rotate.
bool move_rotate_search(search_state &s) {
    const marker_list &p = s.pattern, &q = s.image;
    const auto centroid = [](const marker_list &l, double &cx, double &cy) {
        double sw = 0, sx = 0, sy = 0;
        for (int k = 0; k < l.size(); ++k) {
            sw += l.rw[k];
            sx += l.rw[k] * l.rx[k];
            sy += l.rw[k] * l.ry[k];
        }
        cx = sx / sw;
        cy = sy / sw;
    };
    // Rotation about (g, f) of the pattern and (X, Y) of the image.
    double g = 0, f = 0, X = 0, Y = 0;
    std::vector<double> angles;
    double cos_fixed = 1, sin_fixed = 0;
    // Computed even when fixed markers replace it as the centre, because with two of them the
    // distances below are measured from it.
    centroid(p, g, f);
    if (s.fixed == 0) {
        centroid(q, X, Y);
    } else if (s.fixed == 1) {
        g = p.rx[0];
        f = p.ry[0];
        X = q.rx[0];
        Y = q.ry[0];
    } else {
        // The fixed pair nearer the pattern's centroid is the centre (the
        // second on a tie), the other one gives the direction.
        const auto distance = [&](int k) {
            const double dx = p.rx[k] - g, dy = p.ry[k] - f;
            return std::sqrt(dx * dx + dy * dy);
        };
        // Chosen before g and f are overwritten, since distance reads them by reference.
        const int centre = distance(0) < distance(1) ? 0 : 1, other = 1 - centre;
        const double px = p.rx[other] - p.rx[centre], py = p.ry[other] - p.ry[centre];
        const double qx = q.rx[other] - q.rx[centre], qy = q.ry[other] - q.ry[centre];
        const double lengths = std::sqrt(px * px + py * py) * std::sqrt(qx * qx + qy * qy);
        g = p.rx[centre];
        f = p.ry[centre];
        X = q.rx[centre];
        Y = q.ry[centre];
        // Cosine and sine of the turn from the pattern's direction to the image's, in the sign
        // convention of sweep's map. For p = (1, 0) and q = (0, -1) they are 0 and 1, and the map
        // carries (1, 0) to (0, -1).
        cos_fixed = (px * qx + py * qy) / lengths;
        sin_fixed = (qx * py - qy * px) / lengths;
    }
    if (s.fixed < 2) {
        constexpr double a = 0.3490658503988889; // 20 degrees
        // Steps of 40/49, about 0.82 degrees: k = 0 gives about -20.8, k = 1 gives -20 and k = 49
        // about 19.2.
        for (int k = 0; k < 50; ++k)
            angles.push_back(double(k - 1) * 2.0 * a / 49.0 - a);
    }
    const int n = p.size(), m = q.size();
    std::vector<double> carried_x(std::size_t(n), 0.0), carried_y(std::size_t(n), 0.0);
    match_workspace work;
    double mean = 0;
    const auto sweep = [&](double c, double sn) {
        // Rotates about (g, f) and puts that point on (X, Y): x' = X + c (x - g) + sn (y - f), y'
        // = Y - sn (x - g) + c (y - f).
        forward_map = {{X - c * g - sn * f, c, sn}, {Y + sn * g - c * f, -sn, c}};
        for (int k = 0; k < n; ++k)
            poly_map_eval(3, p.rx[k], p.ry[k], carried_x[k], carried_y[k]);
        // Tries 19 by 19 shifts, from -16 to 20 in steps of 2 on each axis. The markers are
        // carried once per angle and only the shift changes, which makes 361 matchings per angle.
        // The best pairing and score persist across all angles.
        for (int i = 0; i <= 18; ++i)
            for (int j = 0; j <= 18; ++j)
                match_nearest_points(s.limit2, 2.0 * (i - 8), 2.0 * (j - 8), n, carried_x,
                                     carried_y, m, q.rx, q.ry, s.best_count, s.best_pattern,
                                     s.best_image, mean, s.best_score, work);
    };
    if (s.fixed == 2)
        sweep(cos_fixed, sin_fixed);
    else
        for (double theta : angles)
            sweep(std::cos(theta), std::sin(theta));
    return s.take_best_pairing();
}

} // namespace

// Makes the best pairing the current one and gathers its coordinates in the order ZlMatrix takes
// them. Entries are positions in the retained lists, not the caller's.
bool search_state::take_best_pairing() {
    const std::size_t m = std::size_t(std::max(best_count, 0));
    pattern_of_pair.assign(best_pattern.begin(), best_pattern.begin() + std::ptrdiff_t(m));
    image_of_pair.assign(best_image.begin(), best_image.begin() + std::ptrdiff_t(m));
    pair_px.resize(m);
    pair_py.resize(m);
    pair_ix.resize(m);
    pair_iy.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
        pair_px[k] = pattern.rx[std::size_t(pattern_of_pair[k])];
        pair_py[k] = pattern.ry[std::size_t(pattern_of_pair[k])];
        pair_ix[k] = image.rx[std::size_t(image_of_pair[k])];
        pair_iy[k] = image.ry[std::size_t(image_of_pair[k])];
    }
    // The arrays are already filled when this returns false, so a caller that ignores the result
    // still has the pairing. The searches fail on it; refine goes on and leaves the test to
    // write_result.
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t j = 0; j < k; ++j)
            if (image_of_pair[j] == image_of_pair[k])
                return false;
    return true;
}

// Pairs the markers through forward_map, fits those pairs and keeps them if the score beats the
// best so far. The new pairs stay in s.work until then, so a rejected attempt leaves the best
// pairing intact.
void score_pairs(int terms, search_state &s, const prune_rule *prune) {
    const int pairs = pair_through_map(forward_map, terms, s.pattern, s.lookup, s.frame, s.work,
                                       prune);
    if (pairs < 6)
        return;
    // A fit that keeps rms keeps what the search set last.
    if (s.settle_rms) {
        if (pairs < terms)
            s.settle_rms(s);
        s.settle_rms = nullptr;
    }
    const double score = fit_pairs(terms, pairs, s.work, forward_map, s.rms, true);
    // Written as a negation so that a NaN score is rejected too. A tie keeps the earlier pairing.
    if (!(score > s.best_score))
        return;
    s.best_score = score;
    s.best_count = pairs;
    std::copy_n(s.work.pattern_index.begin(), pairs, s.best_pattern.begin());
    std::copy_n(s.work.image_index.begin(), pairs, s.best_image.begin());
}

} // namespace algo::link_detail

using namespace algo::link_detail;

bool LINK(std::span<const double> pattern_x, std::span<const double> pattern_y,
          std::span<const double> pattern_weight, int pattern_count,
          std::span<const double> image_x, std::span<const double> image_y,
          std::span<const double> image_weight, int image_count, std::span<unsigned char> paired,
          int window, std::span<double> partner_x, std::span<double> partner_y,
          std::span<double> partner_weight, int &result_count, int fixed) {
    const search_input in{pattern_x, pattern_y,    pattern_weight, pattern_count, image_x,
                          image_y,   image_weight, image_count,    paired,        window,
                          partner_x, partner_y,    partner_weight, result_count,  fixed};
    return run_search(in, triangle_search);
}

bool link_move_rotate(std::span<const double> pattern_x, std::span<const double> pattern_y,
                      std::span<const double> pattern_weight, int pattern_count,
                      std::span<const double> image_x, std::span<const double> image_y,
                      std::span<const double> image_weight, int image_count,
                      std::span<unsigned char> paired, int window, std::span<double> partner_x,
                      std::span<double> partner_y, std::span<double> partner_weight,
                      int &result_count, int fixed) {
    const search_input in{pattern_x, pattern_y,    pattern_weight, pattern_count, image_x,
                          image_y,   image_weight, image_count,    paired,        window,
                          partner_x, partner_y,    partner_weight, result_count,  fixed};
    return run_search(in, move_rotate_search);
}

// Here best_score is both the score to beat and a result, and limit2 is the squared radius.
// Indices refer directly to the caller's lists, since no duplicates are set aside.
void link_score_pairs(int terms, double limit2, int pattern_count,
                      std::span<const double> pattern_x, std::span<const double> pattern_y,
                      int image_count, std::span<const double> image_x,
                      std::span<const double> image_y, int &best_count,
                      std::span<int> pattern_index, std::span<int> image_index, double &rms,
                      double &best_score) {
    const int n = std::max(pattern_count, 0), m = std::max(image_count, 0);
    using algo::detail::require_size;
    require_size(pattern_x.size(), n);
    require_size(pattern_y.size(), n);
    require_size(image_x.size(), m);
    require_size(image_y.size(), m);
    require_size(pattern_index.size(), std::min(n, m));
    require_size(image_index.size(), std::min(n, m));
    search_state s;
    s.pattern.x = pattern_x;
    s.pattern.y = pattern_y;
    s.image.x = image_x;
    s.image.y = image_y;
    keep_all(s.pattern, n);
    keep_all(s.image, m);
    s.limit2 = limit2;
    prepare_pairings(s, false);
    s.best_pattern.assign(std::size_t(std::min(n, m)), 0);
    s.best_image.assign(std::size_t(std::min(n, m)), 0);
    s.best_score = best_score;
    s.rms = rms;
    s.best_count = -1; // set only when the pairing becomes the best
    score_pairs(terms, s, nullptr);
    // Handed back even when the pairing is not the best; the best score, count and indices change
    // only when it is.
    rms = s.rms;
    if (s.best_count < 0)
        return;
    best_score = s.best_score;
    best_count = s.best_count;
    std::copy_n(s.best_pattern.begin(), best_count, pattern_index.begin());
    std::copy_n(s.best_image.begin(), best_count, image_index.begin());
}
