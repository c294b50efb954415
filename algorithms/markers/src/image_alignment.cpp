/*
 * Fits a polynomial map between the markers of an image and those of a reference, and uses it to
 * map the image and its markers; one entry point stops at the maps and their errors. One or two
 * markers give a shift or a turn directly. Longer lists are paired, the term count is lowered to
 * what the pairs allow, and a map is fitted in each direction. Results live in the globals
 * forward_map, inverse_map and map_term_count, so these must be set before the residual and
 * mapping calls that work from them. As fitted, forward_map leads from reference to image
 * positions.
 */
#include "algorithms/markers/image_alignment.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/link.h"
#include "algorithms/markers/poly_map.h"
#include "algorithms/markers/zl_matrix.h"
#include "api/number_text.h"
#include "daxo/messages.h"
#include "marker_weights.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Coefficients stand in the order 1, x, y and then the higher terms, so a 1 at index 1 of cx and
// index 2 of cy returns each point unchanged.
constexpr poly_map2d identity_map = {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
                                     {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}};
// The starting value for maps with few terms, so that coefficients not set are 0. It is also what
// align_images puts into both maps when 0 terms are asked for.
constexpr poly_map2d zero_map = {};

const char *const few_markers_3 =
    "When Number of Markers Less or Equals 3\nNumber of the Same First Markers (fixed)\n"
    "        Must be 1 and more !\n      Look for appropriate button";
const char *const few_markers_10 =
    "When Number of Markers Less or Equals 10\nNumber of the Same First Markers (fixed)\n"
    "        Must be ! 3 and more !\n      Look for appropriate button";
const char *const simplified =
    "Alignment is made using simplified approximation\nPlease, check final image";
const char *const different_counts =
    "Number of markers on aligned images is different\nProcedure is terminated";
const char *const link_failed = "Link Alignment Failed. Try Another Parameters.";
const char *const move_rotate_failed = "Move-Rotate Alignment Failed. Try Another Parameters.";
const char *const too_few_pairs = "Alignment is not made due to small number of markers";
const char *const fit_failed = "Linear Equation Solution Failed. Try Another Parameters.";
const char *const terminate_question =
    "You are going to terminate alignment of the current image.\nAre you sure?";

// fit_alignment_maps' own texts.
const char *const maps_simplified_fixed =
    "Alignment is made using simplified approximation\nPlease, check final image\n\n"
    "This may occur from improper fixed markers positions or numeration";
const char *const maps_link_failed = "Link Alignment Failed. Try Another Parameters\n\n"
                                     "This may occur from improper dialogue parameters values";
const char *const maps_move_rotate_failed =
    "Move-Rotate Alignment Failed. Try Another Parameters\n\n"
    "This may occur from improper dialogue parameters values";
const char *const maps_not_made =
    "Alignment isn't made\n\nThis may occur from improper dialogue parameters values or\n\n"
    "This may occur from improper fixed markers positions or numeration\n\n"
    "Please, check final image";
const char *const maps_simplified =
    "Alignment is made using simplified approximation\n\n"
    "This may occur from improper dialogue parameters values or\n\n"
    "This may occur from improper fixed markers positions or numeration\n\n"
    "Please, check final image";

// A forward map and its inverse, with their term count.
struct map_pair {
    // Takes reference positions to image positions; inverse goes the other way.
    poly_map2d forward;
    poly_map2d inverse;
    int terms;
};

// The shift that carries the first reference marker onto the first image
// marker (1 term).
map_pair first_pair_shift(const qor::markersArray &image, const qor::markersArray &ref) {
    const marker &a = image.markers[0], &b = ref.markers[0];
    // Only the constants are set and the x and y coefficients stay 0, so the maps mean a shift
    // only together with the term count 1. Image marker (12, 7) and reference marker (10, 10) give
    // forward constants 2 and -3 and inverse constants -2 and 3.
    map_pair m{zero_map, zero_map, 1};
    m.forward.cx[0] = a.x - b.x;
    m.forward.cy[0] = a.y - b.y;
    m.inverse.cx[0] = -m.forward.cx[0];
    m.inverse.cy[0] = -m.forward.cy[0];
    return m;
}

// x' = tx + c (x - ox) - s (y - oy), y' = ty + s (x - ox) + c (y - oy) with
// c = cos(angle), s = sin(angle).
poly_map2d turn(double ox, double oy, double tx, double ty, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    poly_map2d m = zero_map;
    // The constants gather everything that does not depend on x or y, and (ox, oy) lands on (tx,
    // ty). A quarter turn with o = (1, 0) and t = (0, 0) gives constants 0 and -1, so (2, 0) goes
    // to (0, 1).
    m.cx[0] = tx - ox * c + oy * s;
    m.cx[1] = c;
    m.cx[2] = -s;
    m.cy[0] = ty - ox * s - oy * c;
    m.cy[1] = s;
    m.cy[2] = c;
    return m;
}

// The turn about the midpoints of the first two markers (3 terms); turns
// beyond a quarter are folded back.
map_pair first_pairs_turn(const qor::markersArray &image, const qor::markersArray &ref) {
    const marker &a0 = image.markers[0], &a1 = image.markers[1];
    const marker &b0 = ref.markers[0], &b1 = ref.markers[1];
    // The midpoints carry the shift, and the direction from midpoint to first marker carries the
    // angle. A different distance between the two markers is not turned into a scale.
    const double ax = (a0.x + a1.x) / 2, ay = (a0.y + a1.y) / 2;
    const double bx = (b0.x + b1.x) / 2, by = (b0.y + b1.y) / 2;
    // This is the reference direction minus the image direction, which is why the forward map,
    // leading to the image, turns by -alpha and the inverse by +alpha.
    float alpha = std::atan2(float(b0.y - by), float(b0.x - bx)) -
                  std::atan2(float(a0.y - ay), float(a0.x - ax));
    // The difference of two angles may lie beyond a half turn; bring it back
    // first, or a small turn near the cut of atan2 would be folded.
    if (alpha > 3.1415927f)
        alpha -= 6.2831855f;
    // A reference direction of -170 degrees and an image direction of 170 give -340, which this
    // step brings to 20.
    if (alpha < -3.1415927f)
        alpha += 6.2831855f;
    if (alpha > 1.5707964f)
        alpha = 3.1415927f - alpha;
    if (alpha < -1.5707964f)
        alpha = -3.1415927f - alpha;
    return {turn(bx, by, ax, ay, -double(alpha)), turn(ax, ay, bx, by, double(alpha)), 3};
}

// The shift by the first pair (p = 1, 1 term) or the turn by the first two
// (p = 2, 3 terms).
map_pair first_markers_map(const qor::markersArray &image, const qor::markersArray &ref, int p) {
    return p == 1 ? first_pair_shift(image, ref) : first_pairs_turn(image, ref);
}

// The first p markers of both lists coincide (sum of squared differences
// below 0.001).
bool already_aligned(const qor::markersArray &image, const qor::markersArray &ref, int p) {
    double apart = 0;
    // Both lists must hold at least p markers; callers pass the shorter length. The limit applies
    // to the sum over all p pairs: three markers 0.02 apart give 0.0012 and do not coincide, three
    // 0.01 apart give 0.0003 and do.
    for (std::size_t k = 0; k < std::size_t(p); ++k) {
        const marker &a = image.markers[k], &b = ref.markers[k];
        apart += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    }
    return apart < 0.001;
}

// Paired positions, image and reference, in image list order.
struct pair_list {
    // The four vectors grow together through add, so one index names the same pair in all of them.
    // ix and iy are the image side, rx and ry the reference side.
    std::vector<double> ix, iy, rx, ry;
    int size() const { return int(ix.size()); }
    void add(double x, double y, double to_x, double to_y) {
        ix.push_back(x);
        iy.push_back(y);
        rx.push_back(to_x);
        ry.push_back(to_y);
    }
};

enum class search { found, different_counts, link_failed, move_rotate_failed };

// Pairs the lists: by position with fixed = 4, else by the law's search with
// the image's markers as the pattern.
search find_pairs(const qor::markersArray &image, const qor::markersArray &ref, int fixed,
                  int law, int window, pair_list &pairs) {
    const int n = image.size(), m = ref.size();
    if (fixed == 4) {
        // Pairing by position needs a partner for each marker, so unequal lists are refused rather
        // than cut to the shorter one.
        if (n != m)
            return search::different_counts;
        for (std::size_t k = 0; k < std::size_t(n); ++k)
            pairs.add(image.markers[k].x, image.markers[k].y, ref.markers[k].x, ref.markers[k].y);
        return search::found;
    }
    if (law != 1 && law != 2)
        return search::link_failed;
    const algo::detail::weighted_markers p(image), q(ref);
    const std::size_t size = p.x.size();
    // The result arrays take their length from the weighted list rather than from n, and the
    // copying loop below runs over that same length.
    std::vector<unsigned char> paired(size);
    std::vector<double> px(size), py(size), pw(size);
    int count = 0;
    const auto run = law == 1 ? LINK : link_move_rotate;
    if (!run(p.x, p.y, p.w, n, q.x, q.y, q.w, m, paired, window, px, py, pw, count, fixed))
        return law == 1 ? search::link_failed : search::move_rotate_failed;
    // Image markers without a partner are skipped, so there can be fewer pairs than markers. The
    // term count can therefore be settled only after this step.
    for (std::size_t k = 0; k < size; ++k)
        if (paired[k])
            pairs.add(p.x[k], p.y[k], px[k], py[k]);
    return search::found;
}

// The term count that k pairs allow: 10 terms need `cubic` pairs, 6 need
// `quadratic`, 3 need 3 and 1 one; -1 when not even one pair is left. Other
// counts are kept.
int allowed_terms(int terms, int k, int cubic, int quadratic, bool &lowered) {
    lowered = false;
    const auto lower = [&](int from, int need, int to) {
        if (terms == from && k < need) {
            terms = to;
            lowered = true;
        }
    };
    // The order of the calls lets one drop lead to the next: with limits 10 and 6, a request for
    // 10 terms with 2 pairs goes to 6, 3 and finally 1, while 5 pairs stop at 3.
    lower(10, cubic, 6);
    lower(6, quadratic, 3);
    lower(3, 3, 1);
    // A request for 0 terms matches none of the steps and comes back as 0 even without pairs; -1
    // arises only from a count that is, or has fallen to, 1.
    return terms == 1 && k < 1 ? -1 : terms;
}

// The source positions go first and the target positions after them. Swapping the two sides gives
// the map of the opposite direction as a fit of its own.
bool fit(const pair_list &p, bool to_image, int terms, poly_map2d &map) {
    return to_image ? ZlMatrix(p.rx, p.ry, p.ix, p.iy, p.size(), terms, map.cx, map.cy)
                    : ZlMatrix(p.ix, p.iy, p.rx, p.ry, p.size(), terms, map.cx, map.cy);
}

// Residuals of forward_map over the pairs (reference to image); the
// root-mean-square is 0 for a single pair, which has no spread.
struct residuals {
    double mean = 0, rms = 0, max = 0;
    // The map is not an argument but the global, so this must be constructed after the forward fit
    // and before forward_map is given other content.
    residuals(const pair_list &p, int terms) {
        int flag = 0;
        poly_map_residuals(p.rx, p.ry, p.ix, p.iy, p.size(), terms, mean, rms, max, flag);
        if (p.size() == 1)
            rms = 0;
    }
};

// 1 + the first marker within 0.001 of (x, y) on both axes, 0 when none.
int marker_number(const qor::markersArray &list, double x, double y) {
    for (int k = 0; k < list.size(); ++k) {
        const marker &m = list.markers[std::size_t(k)];
        if (std::fabs(m.x - x) < 0.001 && std::fabs(m.y - y) < 0.001)
            return k + 1;
    }
    return 0;
}

// The name without an "_al..." suffix whose underscore stands among its
// first 77 characters.
std::string cut_name(std::string name) {
    // Only the first occurrence is tested. cell_al2 becomes cell, and so does cell_alpha; when the
    // first one stands at 77 or beyond, the name is kept whole.
    const std::size_t at = name.find("_al");
    if (at != std::string::npos && at < 77)
        name.resize(at);
    return name;
}

// A shift with 1 term and the identity with 0 terms both print as order 0.
int order_code(int terms) {
    switch (terms) {
    case 10:
        return 3;
    case 6:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Needs at least one pair, because the first pair seeds the records of the worst ones. The errors
// are those of forward_map, so the forward fit must come first.
std::string alignment_report(const pair_list &p, int terms, const residuals &r,
                             const qor::markersArray &image, const qor::markersArray &ref,
                             const std::string &name, const std::string &ref_name) {
    // The worst pair per axis; the first pair while every residual is 0.
    axis_residuals dx{0, 0, 0, p.rx[0], p.ry[0], p.ix[0], p.iy[0]}, dy = dx;
    int flag = 0;
    poly_map_residuals_xy(p.rx, p.ry, p.ix, p.iy, p.size(), terms, dx, dy, flag);
    // The same rule as in residuals, so that the X and Y lines agree with the R line for a single
    // pair.
    if (p.size() == 1)
        dx.rms = dy.rms = 0;
    const auto value = [](double v) { return to_string(float(v), 2); };
    const auto axis = [&](const char *a, const axis_residuals &d) {
        // Map 1 is the image and Map 2 the reference: the forward map's target is looked up among
        // the image's markers and its source among the reference's.
        return std::string("    Mean square error  (") + a + ") =   " + value(d.rms) +
               "\n    Absolute Max error (" + a + ") =   " + value(d.max) +
               "\n    Map 1 marker number(" + a + ") =   " +
               to_string(marker_number(image, d.target_x, d.target_y)) +
               "\n    Map 2 marker number(" + a + ") =   " +
               to_string(marker_number(ref, d.x, d.y)) + "\n";
    };
    return "Alignment Map1 to Map2\n    Order of approximation =   " +
           to_string(order_code(terms)) + "\n    Mean square error  (R) =   " + value(r.rms) +
           "\n    Absolute Max error (R) =   " + value(r.max) +
           "\n    Number of pairs        =   " + to_string(p.size()) + "\n" + axis("X", dx) +
           axis("Y", dy) + "Map1 -   " + cut_name(name) + "\nMap2 -   " + cut_name(ref_name);
}

// The texts of the two variants.
struct variant_texts {
    const char *fixed_simplified, *link_failed, *move_rotate_failed, *simplified;
};
// The background variant shows the same text whether the terms drop because of the fixed markers
// or because of too few pairs; the maps variant tells the two apart.
const variant_texts bkgr_texts{simplified, link_failed, move_rotate_failed, simplified};
const variant_texts maps_texts{maps_simplified_fixed, maps_link_failed, maps_move_rotate_failed,
                               maps_simplified};

// The course the variants share once p, the shorter list's length, is 3 or
// more: up to 10 markers need fixed = 3 (fewer than 10 then use 3 terms),
// coinciding lists end silently, the lists are paired and the term count
// lowered to what the pairs allow (20 pairs for 10 terms, 12 for 6). False
// when the call ends here; terms is -1 when no pair is left.
bool variant_pairs(const qor::markersArray &image, const qor::markersArray &ref, int p, int fixed,
                   int law, int window, int &terms, pair_list &pairs, const variant_texts &texts) {
    // Once this check is passed, a p of 10 or less implies fixed of at least 3, so the next test
    // only has to separate 3 from higher values.
    if (p <= 10 && fixed < 3) {
        algo::report_always(few_markers_10);
        return false;
    }
    // The count becomes 3 whatever was asked for, so a request for 0 or 1 term is raised as well
    // as a higher one lowered.
    if (p < 10 && fixed == 3) {
        algo::report_always(texts.fixed_simplified);
        terms = 3;
    }
    if (already_aligned(image, ref, p))
        return false;
    // The cap at 3 rules out pairing by position, which needs 4, so different_counts cannot come
    // back and the default branch stands for found.
    switch (find_pairs(image, ref, std::min(fixed, 3), law, window, pairs)) {
    case search::link_failed:
        algo::report_always(texts.link_failed);
        return false;
    case search::move_rotate_failed:
        algo::report_always(texts.move_rotate_failed);
        return false;
    default:
        break;
    }
    bool lowered = false;
    // The limits are twice the number of coefficients, which leaves spare pairs to even out
    // errors: 15 pairs lower 10 terms to 6, and 11 pairs lower them to 3.
    terms = allowed_terms(terms, pairs.size(), 20, 12, lowered);
    if (lowered && terms >= 0)
        algo::report_always(texts.simplified);
    // A term count of -1 also arrives here, so each caller has to test terms before it fits.
    return true;
}

// Markers carried through forward_map; those that land outside the image go
// to (0, 0).
void carry_markers(qor::markersArray &markers, int terms, int nx, int ny) {
    // poly_map_eval is given no map and works from forward_map, so the caller must first load the
    // map from image to reference positions there. In an image 100 wide, x = 99.5 is kept, while x
    // = 100 sends both coordinates to 0.
    for (marker &m : markers.markers) {
        double x = m.x, y = m.y;
        poly_map_eval(terms, m.x, m.y, x, y);
        const bool inside = x >= 0 && x < nx && y >= 0 && y < ny;
        m.x = inside ? x : 0;
        m.y = inside ? y : 0;
    }
}

} // namespace

// Returns true only when the image has been mapped. A skipped call, an empty list, coinciding
// markers, a refusal and a declined report all return false with image and markers unchanged,
// though the global maps may already hold new content.
bool align_images(float_store &data, bool_store &bkgr, bool_store &roi,
                  qor::markersArray &markers, const float_store &ref_data,
                  const bool_store &ref_bkgr, const bool_store &ref_roi,
                  const qor::markersArray &ref_markers, int fixed, int law, int window, int terms,
                  int show_errors, int skip, int *terminated, std::string name,
                  std::string ref_name, bool macro, alignment_fit *outcome) {
    (void)ref_data, (void)ref_bkgr, (void)ref_roi;
    alignment_fit unused;
    alignment_fit &told = outcome ? *outcome : unused;
    // Cleared ahead of every return, so the caller cannot mistake an earlier call's outcome for
    // this one's.
    told = {};
    // Every refusal is shown (unless quiet) and kept for the caller.
    const auto refuse = [&](const char *text, bool by_count = false) {
        algo::report(text);
        told.refusal = text;
        told.by_count = by_count;
        return false;
    };
    // A skipped call leaves the global maps of the previous call in place, since they are reset
    // only after this test.
    if (skip)
        return false;
    forward_map = inverse_map = identity_map;
    const int p = std::min(markers.size(), ref_markers.size());
    map_term_count = terms;
    if (p == 0)
        return false;
    if (p <= 2) {
        const map_pair m = first_markers_map(markers, ref_markers, p);
        forward_map = m.forward;
        inverse_map = m.inverse;
        map_term_count = m.terms;
        apply_poly_map(data, bkgr, roi, markers, false);
        told.pairs = p, told.terms = m.terms;
        return true;
    }
    if (p == 3 && fixed < 1)
        return refuse(few_markers_3, true);
    // Three pairs can determine three coefficients per axis, so the request becomes 3 whatever it
    // was, including 0.
    if (p == 3 && fixed == 3) {
        algo::report(simplified);
        terms = 3;
    }
    // The maps stay at the identity set above, and in_place lets the caller tell this false from a
    // refusal.
    if (already_aligned(markers, ref_markers, p)) {
        told.pairs = p, told.in_place = true;
        return false;
    }
    // 0 terms: the pairs are still found and measured, through the identity.
    const bool identity = terms == 0;
    // Starting from 10 puts the request through the same pair count check as an ordinary fit, so 0
    // terms without a single pair is refused. The count returns to 0 after that check.
    if (identity)
        terms = 10;
    pair_list pairs;
    switch (find_pairs(markers, ref_markers, fixed, law, window, pairs)) {
    case search::different_counts:
        return refuse(different_counts, true);
    case search::link_failed:
        return refuse(link_failed);
    case search::move_rotate_failed:
        return refuse(move_rotate_failed);
    case search::found:
        break;
    }
    bool lowered = false;
    // The limits here equal the number of coefficients, so 10 pairs are enough for 10 terms where
    // the other entry points ask for 20.
    terms = allowed_terms(terms, pairs.size(), 10, 6, lowered);
    if (terms < 0)
        return refuse(too_few_pairs, true);
    if (lowered)
        algo::report(simplified);
    if (identity) {
        forward_map = inverse_map = zero_map;
        terms = 0;
    }
    if (!fit(pairs, true, terms, forward_map))
        return refuse(fit_failed);
    // A count still at 10 means at least 10 pairs, enough for all three orders. Each fit goes to a
    // global of its own, so forward_map keeps the map that is measured and applied.
    if (macro && terms == 10) {
        fit(pairs, true, 10, cubic_fit);
        fit(pairs, true, 6, quadratic_fit);
        fit(pairs, true, 3, affine_fit);
    }
    // The fit above was given forward_map to write to, so the zeros are put back before the
    // residuals are measured through it.
    if (identity)
        forward_map = inverse_map = zero_map;
    const residuals r(pairs, terms);
    told.pairs = pairs.size(), told.terms = terms;
    told.mean = r.mean, told.rms = r.rms, told.largest = r.max;
    const std::string report =
        alignment_report(pairs, terms, r, markers, ref_markers, name, ref_name);
    // In quiet mode or with show_errors 0 nothing is asked and the mapping goes ahead.
    if (quiet_mode == 0 && show_errors != 0 && !qor::message(report, true)) {
        // The flag is set before the second question and taken back when the user declines it;
        // either way this image stays unmapped. Without a pointer both questions are still asked
        // and only the flag is lost.
        if (terminated)
            *terminated = 1;
        if (!qor::message(terminate_question, true) && terminated)
            *terminated = 0;
        return false;
    }
    if (identity)
        forward_map = inverse_map = zero_map;
    // The inverse is fitted from the pairs with their sides swapped, because a quadratic or cubic
    // map has in general no inverse that is a polynomial of the same order.
    if (!fit(pairs, false, terms, inverse_map))
        return refuse(fit_failed);
    if (identity)
        forward_map = inverse_map = zero_map;
    // The count may have been lowered since it was stored at the start, and apply_poly_map
    // receives no count as an argument, so the global has to be brought up to date first.
    map_term_count = terms;
    apply_poly_map(data, bkgr, roi, markers, macro);
    return true;
}

// Works through forward_map alone: it first holds the map for the image and is then reloaded with
// the opposite direction for the markers. After a completed call it therefore leads from image to
// reference positions, and inverse_map is left untouched.
void align_images_bkgr(float_store &data, bool_store &bkgr, qor::markersArray &markers,
                       const float_store &ref_data, const bool_store &ref_bkgr,
                       const qor::markersArray &ref_markers, int fixed, int law, int window,
                       int terms, int unused) {
    (void)ref_data, (void)ref_bkgr, (void)unused;
    const int nx = data.size[0], ny = data.size[1];
    const int p = std::min(markers.size(), ref_markers.size());
    if (p == 0)
        return;
    if (p <= 2) {
        const map_pair m = first_markers_map(markers, ref_markers, p);
        forward_map = m.forward;
        apply_forward_map_bkgr(data, bkgr, m.terms);
        // The image has to be mapped before this line, because it overwrites the map the image
        // needed.
        forward_map = m.inverse;
        carry_markers(markers, m.terms, nx, ny);
        return;
    }
    pair_list pairs;
    if (!variant_pairs(markers, ref_markers, p, fixed, law, window, terms, pairs, bkgr_texts) ||
        terms < 0)
        return;
    if (!fit(pairs, true, terms, forward_map)) {
        algo::report_always(fit_failed);
        return;
    }
    const residuals r(pairs, terms);
    const auto value = [](double v) { return to_string(float(v)); };
    const std::string report = "Number of pairs        =   " + to_string(pairs.size()) +
                               "\n\nNumber of Coefficients =   " + to_string(terms) +
                               "\n\nMean Linear Deflection =   " + value(r.mean) +
                               "\n\nMean Squar  Deflection =   " + value(r.rms) +
                               "\n\nAbsolute MaxDeflection =   " + value(r.max) + "\n\n";
    // Declining leaves the image, its flags and the markers as they were, but forward_map already
    // holds the new fit.
    if (!qor::message(report, true))
        return;
    apply_forward_map_bkgr(data, bkgr, terms);
    if (!fit(pairs, false, terms, forward_map)) {
        algo::report_always(fit_failed);
        return;
    }
    carry_markers(markers, terms, nx, ny);
}

// Only fits and measures; the marker lists are copies and no image is involved. The three errors
// start at 0, but pairs is written only after a successful forward fit, so the caller has to give
// it a value beforehand.
void fit_alignment_maps(qor::markersArray markers, qor::markersArray ref_markers, int fixed,
                        int law, int window, int terms, int &pairs, float &mean, float &rms,
                        float &max) {
    forward_map = inverse_map = identity_map;
    map_term_count = 0;
    mean = rms = max = 0;
    // Puts both maps back to the identity, with the 3 terms that express it, so that a failed fit
    // leaves no partial coefficients behind.
    const auto give_up = [](const char *text) {
        algo::report_always(text);
        forward_map = inverse_map = identity_map;
        map_term_count = 3;
    };
    const int p = std::min(markers.size(), ref_markers.size());
    if (p == 0)
        return;
    if (p <= 2) {
        const map_pair m = first_markers_map(markers, ref_markers, p);
        forward_map = m.forward;
        inverse_map = m.inverse;
        map_term_count = m.terms;
        return;
    }
    // Set ahead of variant_pairs because a false return from it ends the call. Coinciding lists
    // then leave the identity with 3 terms in this case and with 0 terms otherwise.
    if (p < 10 && fixed == 3)
        map_term_count = 3;
    pair_list found;
    if (!variant_pairs(markers, ref_markers, p, fixed, law, window, terms, found, maps_texts))
        return;
    if (terms < 0)
        return give_up(maps_not_made);
    if (!fit(found, true, terms, forward_map))
        return give_up(fit_failed);
    // 0 terms is measured as the identity it fitted, with 3 terms.
    const residuals r(found, terms == 0 ? 3 : terms);
    pairs = found.size();
    mean = float(r.mean);
    rms = float(r.rms);
    max = float(r.max);
    // inverse_map still holds the identity from the start of the call, so the second fit is left
    // out.
    if (terms == 0) {
        map_term_count = 0;
        return;
    }
    if (!fit(found, false, terms, inverse_map))
        return give_up(fit_failed);
    map_term_count = terms;
}
