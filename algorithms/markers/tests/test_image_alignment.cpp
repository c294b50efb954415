/*
 * Checks marker-based alignment on synthetic images: what moves, what is refused, what is said and
 * which maps are left behind. A scene holds the image and both marker lists; its align method
 * passes them on and keeps the outcome in fit. The tests build lists whose true relation is known,
 * run an alignment and compare pixels, masks, markers and the shared forward_map, inverse_map and
 * map_term_count with it. A message_recorder collects the texts, and its answers have to be set
 * before a call that asks a question.
 */
#include "algorithms/markers/image_alignment.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "api/number_text.h"
#include "image_samples.h"
#include "map_state_fixture.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using samples::copy_of;
using samples::same_bits;
using texts = std::vector<std::string>;
using points = std::vector<std::pair<double, double>>;

const std::string few_3 = "When Number of Markers Less or Equals 3\nNumber of the Same First "
                          "Markers (fixed)\n        Must be 1 and more !\n      Look for "
                          "appropriate button";
const std::string few_10 = "When Number of Markers Less or Equals 10\nNumber of the Same First "
                           "Markers (fixed)\n        Must be ! 3 and more !\n      Look for "
                           "appropriate button";
const std::string simplified =
    "Alignment is made using simplified approximation\nPlease, check final image";
const std::string different = "Number of markers on aligned images is different\nProcedure is "
                              "terminated";
const std::string link_failed = "Link Alignment Failed. Try Another Parameters.";
const std::string move_rotate_failed = "Move-Rotate Alignment Failed. Try Another Parameters.";
const std::string no_pairs = "Alignment is not made due to small number of markers";
const std::string fit_failed = "Linear Equation Solution Failed. Try Another Parameters.";
const std::string not_positive = "   ZlMatrix AT*A is NOT positive.\n   Rank [A] < NumPar";
const std::string on_line = "***LINK*** P3 is on (P1, P2) ? Check Please.\n";
const std::string terminate_question =
    "You are going to terminate alignment of the current image.\nAre you sure?";

// The third argument alternates between true and false, so lists of two or more markers mix both
// values.
qor::markersArray list_of(const points &p) {
    qor::markersArray list;
    for (std::size_t k = 0; k < p.size(); ++k)
        list.add_xy(p[k].first, p[k].second, k % 2 == 0, 0);
    return list;
}

// The image to align, with the reference markers it is aligned onto.
struct scene {
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers, ref_markers;
    float_store ref_data{1, 1};
    bool_store ref_bkgr{1, 1}, ref_roi{1, 1};
    alignment_fit fit; // what the last align told

    // The three stores are drawn from one generator in turn, so adding or moving a draw changes
    // the later ones.
    scene(int nx, int ny, const points &image, const points &ref, unsigned seed = 1) {
        std::mt19937 rng(seed);
        data = samples::random_image(nx, ny, rng);
        bkgr = samples::random_mask(nx, ny, rng, 0.1);
        roi = samples::random_mask(nx, ny, rng, 0.9);
        markers = list_of(image);
        ref_markers = list_of(ref);
    }

    bool align(int fixed, int law, int terms, int show_errors = 0, int *terminated = nullptr,
               bool macro = false, int skip = 0, const std::string &name = "image",
               const std::string &ref_name = "reference") {
        return align_images(data, bkgr, roi, markers, ref_data, ref_bkgr, ref_roi, ref_markers,
                            fixed, law, 6, terms, show_errors, skip, terminated, name, ref_name,
                            macro, &fit);
    }
};

// Stores are compared by same_bits and markers by exact equality of x and y, so a NaN coordinate
// counts as a change. Comparing the sizes first keeps the loop below inside both lists.
bool unchanged(const scene &a, const scene &b) {
    if (!same_bits(a.data, b.data) || !same_bits(a.bkgr, b.bkgr) || !same_bits(a.roi, b.roi) ||
        a.markers.size() != b.markers.size())
        return false;
    for (int k = 0; k < a.markers.size(); ++k)
        if (a.markers.at(k).x != b.markers.at(k).x || a.markers.at(k).y != b.markers.at(k).y)
            return false;
    return true;
}

// Carries over the image side and both marker lists. The reference stores and fit stay as in a
// fresh scene, which suits unchanged, since it does not compare them.
scene copy_of_scene(const scene &s) {
    scene c(1, 1, {}, {});
    c.data = s.data;
    c.bkgr = s.bkgr;
    c.roi = s.roi;
    c.markers = s.markers;
    c.ref_markers = s.ref_markers;
    return c;
}

points moved(const points &p, double dx, double dy) {
    points q;
    for (const auto &[x, y] : p)
        q.push_back({x + dx, y + dy});
    return q;
}

// Turns the points about their own mean, so the mean stays in place and a shift has to come from
// moved. A positive angle takes +x towards +y: at 90 degrees a point 1 right of the mean lands 1
// along +y from it.
points turned(const points &p, double degrees) {
    double cx = 0, cy = 0;
    // Dividing inside the loop means that an empty list divides nothing and comes back empty.
    for (const auto &[x, y] : p)
        cx += x / double(p.size()), cy += y / double(p.size());
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    points q;
    for (const auto &[x, y] : p)
        q.push_back({cx + c * (x - cx) - s * (y - cy), cy + s * (x - cx) + c * (y - cy)});
    return q;
}

// Markers jittered about the centres of a grid of cells inside a 20 px
// margin, at least half a cell apart.
points spread(int count, int nx, int ny, unsigned seed) {
    std::mt19937 rng(seed);
    // The number of columns follows the shape of the image, so the cells come out roughly square;
    // rows is the count over the columns, rounded up. For 30 markers on 600 by 400, sqrt(45) is
    // 6.7, giving 7 columns and (30 + 6) / 7 = 5 rows.
    const int cols = int(std::ceil(std::sqrt(count * double(nx) / ny)));
    const int rows = (count + cols - 1) / cols;
    // In that example the cells are 560 / 7 = 80 by 360 / 5 = 72. Jitter is at most a quarter cell
    // to either side, so neighbours in a row stay at least 40 px apart.
    const double w = (nx - 40.0) / cols, h = (ny - 40.0) / rows;
    std::uniform_real_distribution<double> jitter(-0.25, 0.25);
    points p;
    for (int k = 0; k < count; ++k)
        p.push_back({20 + w * (k % cols + 0.5 + jitter(rng)), 20 + h * (k / cols + 0.5 + jitter(rng))});
    return p;
}

using Algorithms_AlignImages = MapStateTest;

TEST_F(Algorithms_AlignImages, skip_changes_nothing_not_even_the_maps) {
    scene s(20, 30, {{12, 25}}, {{10, 20}});
    forward_map.cx[4] = 7;
    map_term_count = 6;
    const poly_map2d fwd = forward_map, inv = inverse_map;
    const scene before = copy_of_scene(s);
    message_recorder said;
    EXPECT_FALSE(s.align(0, 1, 10, 1, nullptr, false, 1));
    EXPECT_TRUE(unchanged(s, before));
    EXPECT_EQ(std::memcmp(&fwd, &forward_map, sizeof fwd), 0);
    EXPECT_EQ(std::memcmp(&inv, &inverse_map, sizeof inv), 0);
    EXPECT_EQ(map_term_count, 6);
    EXPECT_TRUE(said.texts.empty());
}

TEST_F(Algorithms_AlignImages, one_marker_each_shifts) {
    scene s(20, 30, {{12, 25}}, {{10, 20}});
    const float source = s.data(12, 25);
    EXPECT_TRUE(s.align(0, 1, 10));
    EXPECT_EQ(map_term_count, 1);
    // forward_map leads from reference to image positions: 10 + 2 = 12 and 20 + 5 = 25. The pixel
    // at (10, 20) therefore takes its value from (12, 25), while the marker goes the other way,
    // through the negative shift.
    EXPECT_EQ(forward_map.cx[0], 2);
    EXPECT_EQ(forward_map.cy[0], 5);
    EXPECT_EQ(inverse_map.cx[0], -2);
    EXPECT_EQ(inverse_map.cy[0], -5);
    EXPECT_EQ(s.data(10, 20), source);
    EXPECT_EQ(s.markers.at(0).x, 10);
    EXPECT_EQ(s.markers.at(0).y, 20);
}

TEST_F(Algorithms_AlignImages, two_markers_each_turn_about_their_midpoints) {
    const points ref = {{30, 40}, {70, 52}};
    struct Case {
        double turn;        // of the image pair against the reference pair
        double undone_turn; // the turn of forward_map
    };
    const Case cases[] = {{10, 10}, {-25, -25}, {170, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turn);
        scene s(100, 90, turned(ref, c.turn), ref);
        EXPECT_TRUE(s.align(0, 1, 10));
        EXPECT_EQ(map_term_count, 3);
        const double a = c.undone_turn * 3.14159265358979323846 / 180;
        // With the coefficients ordered constant, x, y, the map reads x' = cx[0] + cos(a) x -
        // sin(a) y, the same sense of rotation as in turned. It leads from the reference to the
        // image, so it has the image's turn and not the opposite one.
        EXPECT_NEAR(forward_map.cx[1], std::cos(a), 1e-6);
        EXPECT_NEAR(forward_map.cy[1], std::sin(a), 1e-6);
        EXPECT_NEAR(forward_map.cx[2], -std::sin(a), 1e-6);
        const bool undone = c.turn == c.undone_turn;
        for (int k = 0; k < 2; ++k) {
            const double d = std::hypot(s.markers.at(k).x - ref[std::size_t(k)].first,
                                        s.markers.at(k).y - ref[std::size_t(k)].second);
            if (undone)
                EXPECT_NEAR(d, 0, 1e-4);
            else
                EXPECT_GT(d, 10);
        }
    }
}

TEST_F(Algorithms_AlignImages, refusals_leave_everything_unchanged) {
    const points square = {{20, 20}, {80, 22}, {78, 70}, {25, 75}, {50, 45}, {60, 30}};
    const points line = {{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}};
    const points twelve = spread(12, 200, 200, 3);
    points thirteen = moved(twelve, 2, 1);
    thirteen.push_back({100, 199});
    struct Case {
        const char *name;
        points image, ref;
        int fixed, law, terms;
        // Texts in the order shown. Where said is not empty, its last entry must be the refusal
        // handed back in fit. An empty said stands for lists that already agree closely enough,
        // where fit reports in_place and no refusal.
        texts said, said_quietly;
        bool by_count = false; // refused for the number of markers or pairs
    };
    const Case cases[] = {
        {"three markers, none fixed", {{10, 10}, {50, 10}, {30, 40}},
         {{12, 11}, {52, 10}, {30, 42}}, 0, 1, 3, {few_3}, {}, true},
        {"lists within 0.001", square, moved(square, 0.005, 0.005), 0, 1, 10, {}, {}},
        {"fixed 4 with 12 and 13 markers", twelve, thirteen, 4, 1, 10, {different}, {},
         true},
        {"LINK on a line", line, moved(square, 5, 0), 0, 1, 10, {on_line, link_failed}, {}},
        {"LINK on coinciding markers", points(5, {40, 40}), square, 0, 1, 10, {link_failed}, {}},
        {"move-rotate on coinciding markers", points(5, {40, 40}), square, 0, 2, 10,
         {move_rotate_failed}, {}},
        {"another law", square, moved(square, 3, 1), 0, 3, 10, {link_failed}, {}},
        {"no pair found", square, moved(line, 100, 0), 0, 1, 10, {no_pairs}, {}, true},
        {"fit through collinear pairs", line, moved(line, 3, 2), 4, 1, 3,
         {not_positive, fit_failed}, {not_positive}},
    };
    // Both modes get a fresh scene, so one run cannot feed the next. Quiet mode may change what is
    // shown but not the outcome: return value, scene and fit are held to the same expectations.
    for (const Case &c : cases)
        for (const int quiet : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << (quiet ? ", quiet" : ""));
            scene s(200, 200, c.image, c.ref);
            const scene before = copy_of_scene(s);
            algo::quiet_guard guard(quiet);
            message_recorder said;
            EXPECT_FALSE(s.align(c.fixed, c.law, c.terms, 1));
            EXPECT_EQ(said.texts, quiet ? c.said_quietly : c.said);
            EXPECT_TRUE(unchanged(s, before));
            // The caller is told the refusal whether or not it was shown.
            if (c.said.empty()) {
                EXPECT_TRUE(s.fit.in_place);
                EXPECT_EQ(s.fit.refusal, nullptr);
            } else {
                // Has to stop the test on null, since comparing a std::string with a null
                // character pointer is undefined.
                ASSERT_NE(s.fit.refusal, nullptr);
                EXPECT_EQ(s.fit.refusal, c.said.back());
                EXPECT_FALSE(s.fit.in_place);
            }
            EXPECT_EQ(s.fit.by_count, c.by_count);
        }
}

// Eight markers each, the reference turned and shifted against the image.
struct eight_pairs {
    // The mean of these points is (98.75, 98.75), which ref takes to (101.75, 96.75). image has to
    // be declared before ref, because members are initialised in declaration order and ref is
    // computed from it.
    points image = {{30, 30}, {170, 40}, {160, 150}, {40, 160}, {100, 90}, {70, 60}, {130, 120},
                    {90, 140}};
    points ref = moved(turned(image, 2), 3, -2);
};

// Eight pairs cannot determine ten coefficients, so the fit falls back to six and says so ahead of
// the report. A turn with a shift is affine, so six terms still bring the markers onto the
// references within 1e-6.
TEST_F(Algorithms_AlignImages, eight_pairs_lower_ten_terms_to_six) {
    const eight_pairs e;
    scene s(200, 200, e.image, e.ref);
    message_recorder said;
    said.answer = true;
    EXPECT_TRUE(s.align(4, 1, 10, 1));
    ASSERT_EQ(said.texts.size(), 2u);
    EXPECT_EQ(said.texts[0], simplified);
    // rfind with start 0 matches at the beginning or not at all, which makes it a prefix test.
    // Full polynomials in x and y of order 1, 2 and 3 have 3, 6 and 10 terms, hence order 2 here.
    EXPECT_EQ(said.texts[1].rfind("Alignment Map1 to Map2\n    Order of approximation =   2\n", 0),
              0u);
    EXPECT_EQ(map_term_count, 6);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(s.markers.at(k).x, e.ref[std::size_t(k)].first, 1e-6);
        EXPECT_NEAR(s.markers.at(k).y, e.ref[std::size_t(k)].second, 1e-6);
    }
}

TEST_F(Algorithms_AlignImages, zero_terms_align_through_the_identity) {
    const eight_pairs e;
    scene s(200, 200, e.image, e.ref);
    const scene before = copy_of_scene(s);
    message_recorder said;
    said.answer = true;
    EXPECT_TRUE(s.align(4, 1, 0, 1));
    EXPECT_EQ(map_term_count, 0);
    // The identity is asked for as 10 terms, which eight pairs lower.
    ASSERT_EQ(said.texts.size(), 2u) << testing::PrintToString(said.texts);
    EXPECT_EQ(said.texts[0], simplified);
    // Through the identity the error of a pair is just the distance between its two markers, so
    // the largest distance is the figure the report must show.
    double largest = 0;
    for (std::size_t k = 0; k < 8; ++k)
        largest = std::max(largest, std::hypot(e.image[k].first - e.ref[k].first,
                                               e.image[k].second - e.ref[k].second));
    EXPECT_EQ(said.texts[1].rfind("Alignment Map1 to Map2\n    Order of approximation =   0\n", 0),
              0u);
    EXPECT_NE(said.texts[1].find("Absolute Max error (R) =   " + to_string(float(largest), 2)),
              std::string::npos);
    EXPECT_TRUE(same_bits(s.data, before.data));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(s.markers.at(k).x, e.image[std::size_t(k)].first);
}

TEST_F(Algorithms_AlignImages, report_text) {
    // The reference is a square with its centre, the image the same shifted by
    // (2, 3) with its centre 0.5 right and 0.25 up more. The affine fit spreads
    // that over the five pairs: the corners are off by (0.1, 0.05), the centre
    // by (0.4, 0.2).
    const points ref = {{10, 10}, {50, 10}, {10, 50}, {50, 50}, {30, 30}};
    points image = moved(ref, 2, 3);
    // By symmetry the stray centre changes just the constant terms of the fit, by 0.5 / 5 = 0.1 in
    // x and 0.25 / 5 = 0.05 in y. That leaves 0.5 - 0.1 = 0.4 and 0.25 - 0.05 = 0.2 at the centre
    // itself.
    image[4].first += 0.5;
    image[4].second -= 0.25;
    scene s(60, 60, image, ref);
    message_recorder said;
    said.answer = true;
    EXPECT_TRUE(s.align(4, 1, 3, 1, nullptr, false, 0, "plate_aligned", "ref_alpha_al"));
    // The squared errors sum to 4 * 0.01 + 0.16 = 0.2 in x and to 0.05 in y; divided by 4 and
    // rooted they give 0.22 and 0.11, and together 0.25. Marker number 5 is the centre, counted
    // from 1. Both names are cut at their first _al, so ref_alpha_al shows as ref.
    const std::string want = "Alignment Map1 to Map2\n"
                             "    Order of approximation =   1\n"
                             "    Mean square error  (R) =   0.25\n"
                             "    Absolute Max error (R) =   0.45\n"
                             "    Number of pairs        =   5\n"
                             "    Mean square error  (X) =   0.22\n"
                             "    Absolute Max error (X) =   0.4\n"
                             "    Map 1 marker number(X) =   5\n"
                             "    Map 2 marker number(X) =   5\n"
                             "    Mean square error  (Y) =   0.11\n"
                             "    Absolute Max error (Y) =   0.2\n"
                             "    Map 1 marker number(Y) =   5\n"
                             "    Map 2 marker number(Y) =   5\n"
                             "Map1 -   plate\n"
                             "Map2 -   ref";
    EXPECT_EQ(said.texts, texts{want});
    // The caller gets the report's figures unrounded; its mean square error
    // divides by one pair less.
    EXPECT_EQ(s.fit.pairs, 5);
    EXPECT_EQ(s.fit.terms, 3);
    EXPECT_NEAR(s.fit.largest, std::hypot(0.4, 0.2), 1e-9);
    EXPECT_NEAR(s.fit.rms, std::sqrt((4 * (0.01 + 0.0025) + 0.16 + 0.04) / 4), 1e-9);
    EXPECT_EQ(s.fit.refusal, nullptr);
}

TEST_F(Algorithms_AlignImages, names_are_cut_at_an_al_suffix_within_77_characters) {
    struct Case {
        std::string name, shown;
    };
    const std::string long76(76, 'n'), long77(77, 'n'), long200(200, 'n');
    // The cut is at the first _al, whatever follows it, so a_b_al_c_al leaves a_b and _al leaves
    // nothing. After 76 characters the suffix begins at index 76 and is still found; one character
    // further on it is not, and the name is shown whole.
    const Case cases[] = {{"plate_aligned", "plate"},
                          {"a_b_al_c_al", "a_b"},
                          {"_al", ""},
                          {"plate_al", "plate"},
                          {"plate_a", "plate_a"},
                          {long76 + "_aligned", long76},
                          {long77 + "_aligned", long77 + "_aligned"},
                          {long200, long200}};
    const points ref = {{10, 10}, {50, 10}, {10, 50}, {50, 50}};
    for (const Case &c : cases) {
        scene s(60, 60, moved(ref, 1, 1), ref);
        message_recorder said;
        said.answer = true;
        s.align(4, 1, 3, 1, nullptr, false, 0, c.name, "r");
        ASSERT_EQ(said.texts.size(), 1u);
        const std::string &t = said.texts[0];
        EXPECT_EQ(t.substr(t.find("Map1 -   ")), "Map1 -   " + c.shown + "\nMap2 -   r");
    }
}

TEST_F(Algorithms_AlignImages, answers_to_the_report) {
    const eight_pairs e;
    struct Case {
        std::vector<bool> answers;
        bool warped;
        int flag;
        std::size_t questions;
    };
    // Yes to the report warps the image and asks nothing more. No leads to the termination
    // question, whose answer goes into the flag as 1 or 0, and the image stays as it was either
    // way.
    const Case cases[] = {{{true}, true, 7, 1}, {{false, true}, false, 1, 2},
                          {{false, false}, false, 0, 2}};
    for (const Case &c : cases) {
        scene s(200, 200, e.image, e.ref);
        const scene before = copy_of_scene(s);
        message_recorder said;
        said.answers = c.answers;
        // Neither 0 nor 1, so a flag that was left alone can be told from one that was written.
        int flag = 7;
        EXPECT_EQ(s.align(4, 1, 6, 1, &flag), c.warped);
        EXPECT_EQ(flag, c.flag);
        ASSERT_EQ(said.texts.size(), c.questions);
        if (c.questions == 2) {
            EXPECT_EQ(said.texts[1], terminate_question);
        }
        EXPECT_EQ(unchanged(s, before), !c.warped);
    }
    // Quiet: no question, the alignment is made.
    scene s(200, 200, e.image, e.ref);
    algo::quiet_guard guard;
    message_recorder said;
    EXPECT_TRUE(s.align(4, 1, 6, 1));
    EXPECT_TRUE(said.texts.empty());
}

// Reference f(x, y); the image shows it through the mild cubic map S from
// image to reference positions: image(u, v) = f(S(u, v)).
double scene_value(double x, double y) {
    return 100 + 40 * std::sin(x / 23) * std::cos(y / 17) + 0.1 * x;
}
// The quadratic and cubic terms are centred on the middle of a 600 by 400 image and vanish there:
// (300, 200) goes to (300 + 4 + 3 - 1, 200 - 3 + 1.2 + 1.6) = (306, 199.8).
std::pair<double, double> to_reference(double u, double v) {
    const double a = u - 300, b = v - 200;
    return {u + 4 + 0.01 * u - 0.005 * v + 2e-5 * a * b + 3e-8 * a * a * a,
            v - 3 + 0.004 * u + 0.008 * v + 1.5e-5 * a * a - 2e-8 * b * b * b};
}

// The inverse of a cubic map is in general not a cubic itself, so ten terms can follow it closely
// but not exactly. Hence the tolerances of 0.05 px for markers and one percent of the value range
// for pixels.
TEST_F(Algorithms_AlignImages, a_known_cubic_map_is_undone) {
    const int nx = 600, ny = 400;
    const points image_markers = spread(30, nx, ny, 17);
    points ref_markers;
    for (const auto &[u, v] : image_markers)
        ref_markers.push_back(to_reference(u, v));
    scene s(nx, ny, image_markers, ref_markers);
    for (int v = 0; v < ny; ++v)
        for (int u = 0; u < nx; ++u) {
            const auto [x, y] = to_reference(u, v);
            s.data(u, v) = float(scene_value(x, y));
            s.bkgr(u, v) = false;
            s.roi(u, v) = u >= 10 && u < nx - 10 && v >= 10 && v < ny - 10;
        }
    message_recorder said;
    ASSERT_TRUE(s.align(0, 1, 10));
    EXPECT_TRUE(said.texts.empty());
    EXPECT_EQ(map_term_count, 10);
    for (int k = 0; k < 30; ++k) {
        EXPECT_NEAR(s.markers.at(k).x, ref_markers[std::size_t(k)].first, 0.05);
        EXPECT_NEAR(s.markers.at(k).y, ref_markers[std::size_t(k)].second, 0.05);
    }
    // The wave spans 2 * 40 = 80 and the ramp 0.1 * 600 = 60, so the range is 140 and a pixel may
    // be off by 1.4.
    const double range = 80 + 0.1 * nx;
    // Counted because masks that ruled out the whole image would let the loop pass without a
    // comparison; more than 120000 of the 240000 pixels have to take part.
    int compared = 0;
    for (int y = 3; y < ny - 3; ++y)
        for (int x = 3; x < nx - 3; ++x)
            if (s.roi(x, y) && !s.bkgr(x, y)) {
                ++compared;
                ASSERT_NEAR(s.data(x, y), scene_value(x, y), 0.01 * range) << x << "," << y;
            }
    EXPECT_GT(compared, nx * ny / 2);
}

// No result is checked here: the test passes when the calls return, and a read or write outside a
// store may show up as a crash or under a memory checker. Empty lists, NaN coordinates and images
// down to 0 by 0 are combined with equal and unequal list lengths.
TEST_F(Algorithms_AlignImages, degenerate_inputs_stay_inside_the_stores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<points> lists = {
        {}, {{nan, 1}}, {{0, 0}, {nan, nan}}, {{0, 0}, {1, 2}, {nan, 0}, {2, 1}, {1, 1}},
        spread(12, 200, 200, 5)};
    algo::quiet_guard guard;
    message_recorder said;
    // align_images_bkgr asks its question in quiet mode too, so an answer has to be ready.
    said.answer = true;
    for (const samples::shape sh : {samples::shape{1, 1}, {2, 3}, {0, 0}})
        for (const points &a : lists)
            for (const points &b : lists)
                for (const int fixed : {0, 3, 4})
                    for (const int law : {1, 2}) {
                        scene s(sh.nx, sh.ny, a, b);
                        s.align(fixed, law, 10, 1, nullptr, true);
                        scene t(sh.nx, sh.ny, a, b);
                        align_images_bkgr(t.data, t.bkgr, t.markers, t.ref_data, t.ref_bkgr,
                                          t.ref_markers, fixed, law, 6, 10, 0);
                    }
}

using Algorithms_AlignmentVariants = MapStateTest;

TEST_F(Algorithms_AlignmentVariants, fit_alignment_maps_measures_the_pairs) {
    const points ref = spread(25, 400, 400, 9);
    points image;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> noise(-0.3, 0.3);
    for (const auto &[x, y] : moved(turned(ref, 4), 5, -7))
        image.push_back({x + noise(rng), y + noise(rng)});
    for (const int terms : {10, 3, 0}) {
        SCOPED_TRACE(terms);
        message_recorder said;
        int pairs = -1;
        float mean = -1, rms = -1, max = -1;
        fit_alignment_maps(list_of(image), list_of(ref), 0, 1, 5, terms, pairs, mean, rms, max);
        EXPECT_TRUE(said.texts.empty());
        EXPECT_EQ(pairs, 25);
        EXPECT_EQ(map_term_count, terms);
        // Measured independently through the fitted forward_map.
        std::vector<double> ix, iy, rx, ry;
        for (std::size_t k = 0; k < 25; ++k) {
            ix.push_back(image[k].first), iy.push_back(image[k].second);
            rx.push_back(ref[k].first), ry.push_back(ref[k].second);
        }
        double m = 0, r = 0, x = 0;
        int flag = 0;
        // The identity is stored with ordinary linear coefficients, so it is evaluated with three
        // terms although map_term_count is 0. The reference comes first because forward_map leads
        // from it to the image.
        poly_map_residuals(rx, ry, ix, iy, 25, terms == 0 ? 3 : terms, m, r, x, flag);
        EXPECT_FLOAT_EQ(mean, float(m));
        EXPECT_FLOAT_EQ(rms, float(r));
        EXPECT_FLOAT_EQ(max, float(x));
        if (terms == 0)
            EXPECT_GT(mean, 5);
        else
            EXPECT_LT(max, 1);
    }
}

TEST_F(Algorithms_AlignmentVariants, fit_alignment_maps_refusals) {
    const points few = {{10, 10}, {50, 12}, {48, 60}, {12, 55}, {30, 30}};
    algo::quiet_guard guard; // not read by the variants
    message_recorder said;
    int pairs = -1;
    float mean = -1, rms = -1, max = -1;
    // A refusal here resets the maps to the identity: this 9 must give way to 0, cx[1] must be 1
    // and the count 0. pairs keeps the caller's -1, while mean is cleared.
    forward_map.cx[0] = 9;
    fit_alignment_maps(list_of(few), list_of(moved(few, 2, 2)), 0, 1, 5, 10, pairs, mean, rms,
                       max);
    EXPECT_EQ(said.texts, texts{few_10});
    EXPECT_EQ(pairs, -1);
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(map_term_count, 0);
    EXPECT_EQ(forward_map.cx[0], 0);
    EXPECT_EQ(forward_map.cx[1], 1);
}

// Fourteen pairs are still too few for ten terms, so the report counts six coefficients. That
// number shows up in the text alone, as map_term_count is expected to keep the 10 set before the
// call.
TEST_F(Algorithms_AlignmentVariants, background_alignment_reports_and_moves_markers) {
    const points ref = spread(14, 300, 300, 4);
    const points image = moved(turned(ref, 3), 4, 2);
    scene s(300, 300, image, ref);
    const bool_store roi = copy_of(s.roi);
    map_term_count = 10;
    algo::quiet_guard guard; // not read by this variant
    message_recorder said;
    said.answer = true;
    align_images_bkgr(s.data, s.bkgr, s.markers, s.ref_data, s.ref_bkgr, s.ref_markers, 0, 1, 6,
                      10, 0);
    ASSERT_EQ(said.texts.size(), 2u);
    EXPECT_EQ(said.texts[0], simplified);
    EXPECT_EQ(said.texts[1].rfind("Number of pairs        =   14\n\nNumber of Coefficients =   6"
                                  "\n\nMean Linear Deflection =   ",
                                  0),
              0u);
    EXPECT_EQ(said.texts[1].substr(said.texts[1].size() - 2), "\n\n");
    EXPECT_EQ(map_term_count, 10);
    EXPECT_TRUE(same_bits(s.roi, roi));
    for (int k = 0; k < 14; ++k) {
        EXPECT_NEAR(s.markers.at(k).x, ref[std::size_t(k)].first, 1e-6);
        EXPECT_NEAR(s.markers.at(k).y, ref[std::size_t(k)].second, 1e-6);
    }
    // Few markers: its own text, shown although quiet.
    said.texts.clear();
    scene few(50, 50, {{10, 10}, {40, 12}, {38, 40}, {12, 44}}, {{11, 11}, {41, 13}, {39, 41}, {13, 45}});
    align_images_bkgr(few.data, few.bkgr, few.markers, few.ref_data, few.ref_bkgr,
                      few.ref_markers, 0, 1, 6, 10, 0);
    EXPECT_EQ(said.texts, texts{few_10});
}

TEST_F(Algorithms_AlignmentVariants, background_alignment_sends_markers_outside_to_the_origin) {
    // Moved onto its reference the marker would land at x = -5, outside the 30 by 30 image, and it
    // is put at (0, 0) instead. The shift from reference to image is (12 + 5, 25 - 20) = (17, 5),
    // which gives the pixel and the negated map checked below.
    scene s(30, 30, {{12, 25}}, {{-5, 20}});
    inverse_map.cx[0] = 4;
    map_term_count = 6;
    align_images_bkgr(s.data, s.bkgr, s.markers, s.ref_data, s.ref_bkgr, s.ref_markers, 0, 1, 6,
                      10, 0);
    EXPECT_EQ(s.markers.at(0).x, 0);
    EXPECT_EQ(s.markers.at(0).y, 0);
    // The shift went through the image (13, 0 shows 30, 5: outside); forward_map
    // is the shift back afterwards, inverse_map and the term count untouched.
    EXPECT_EQ(s.data(13, 0), 0.0f);
    EXPECT_TRUE(s.bkgr(13, 0));
    EXPECT_EQ(forward_map.cx[0], -17);
    EXPECT_EQ(forward_map.cy[0], -5);
    EXPECT_EQ(inverse_map.cx[0], 4);
    EXPECT_EQ(map_term_count, 6);
}

} // namespace
