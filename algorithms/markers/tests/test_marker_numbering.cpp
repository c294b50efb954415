/*
 * Tests the numbering of image markers from a pattern list, both by free search and from a given
 * number of fixed pairs. Each test builds marker sets, turns them into lists with recognisable
 * ids, runs the numbering under a message recorder, and then compares the list, the shown texts
 * and sometimes the fitted map. The recorder's answer decides whether a talking run may rebuild
 * the list; runs without talk rebuild it unasked. The fitted map is state that outlives the call,
 * so it has to be checked before another fit replaces it.
 */
#include "algorithms/markers/marker_numbering.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "link_sets.h"
#include "map_state_fixture.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using texts = std::vector<std::string>;

// The map steps down through these sizes one message at a time, so a fit that ends with 1 term
// shows all three in this order.
const std::string down_6 = "Powering Down to 6 parameters.";
const std::string down_3 = "Powering Down to 3 parameters.";
const std::string down_1 = "Powering Down to 1 parameter.";

// A marker list at the set's positions with the given ids (1, 2, ... when
// none are given).
qor::markersArray list_of(const marker_set &s, std::vector<int> ids = {}) {
    // The z of 2.5, the f of 7, the alternating active flags and the two names differ from what a
    // rebuilt list holds, so a rebuilt list cannot pass for an untouched one. Ids, when given,
    // must cover every marker, as they are indexed without a check.
    qor::markersArray list;
    for (int k = 0; k < s.size(); ++k)
        list.add_full(s.x[k], s.y[k], 2.5, 7, k % 2 == 0, ids.empty() ? k + 1 : ids[k]);
    list.function_name = "P";
    list.length_unit = "mm";
    return list;
}

// Turns by nothing about the origin, so only the translation takes effect.
marker_set shifted(const marker_set &s, double dx, double dy) {
    return turned(s, 0, 0, 0, dx, dy);
}

// Irregular markers on whole pixels.
marker_set whole_pixels(int count, unsigned seed) {
    marker_set s = irregular_set(count, seed);
    // Whole coordinates stay whole under a whole-pixel shift, and doubles hold them exactly.
    for (int k = 0; k < count; ++k) {
        s.x[k] = std::round(s.x[k]);
        s.y[k] = std::round(s.y[k]);
    }
    return s;
}

// Corners of a square and a fifth marker inside: the fifth and the third
// weigh most, so the searches with fixed markers find base markers; no
// search reaches 6 pairs.
marker_set five_markers() {
    marker_set s;
    for (const auto &[x, y] : {std::pair{100, 100}, {1900, 100}, {1900, 1900}, {100, 1900},
                               {1000, 1450}})
        s.add(x, y);
    return s;
}

// The five markers shifted by 40 px, the second by 2 px more: the two pairs
// lie 1 px either side of their mean shift.
marker_set five_markers_shifted() {
    marker_set s = shifted(five_markers(), 40, 40);
    // The first pair is then shifted by 40 in x and the second by 42; their mean is 41, which
    // leaves residuals of -1 and +1.
    s.x[1] += 2;
    return s;
}

void expect_same_list(const qor::markersArray &a, const qor::markersArray &b, const char *name) {
    // The fatal check leaves this helper before the loop can index past a shorter list; the
    // calling test carries on.
    ASSERT_EQ(a.size(), b.size()) << name;
    for (int k = 0; k < a.size(); ++k) {
        const marker &m = a.markers[std::size_t(k)], &n = b.markers[std::size_t(k)];
        // Exact comparison is intended: a list that was not rebuilt must hold the very same
        // values, not merely close ones.
        EXPECT_TRUE(m.x == n.x && m.y == n.y && m.z == n.z && m.f == n.f &&
                    m.active == n.active && m.id == n.id)
            << name << ", marker " << k;
    }
    EXPECT_EQ(a.function_name, b.function_name) << name;
    EXPECT_EQ(a.length_unit, b.length_unit) << name;
    EXPECT_EQ(a.z_present, b.z_present) << name;
}

// The rebuilt list: the pairs' image positions, the pattern's ids, z and f
// 0, active, x and y columns only.
void expect_numbered(const qor::markersArray &image, const marker_set &at,
                     const std::vector<int> &ids, const char *name) {
    ASSERT_EQ(image.size(), int(ids.size())) << name;
    for (int k = 0; k < image.size(); ++k) {
        const marker &m = image.markers[std::size_t(k)];
        // Positions are compared exactly, because the rebuilt list must hold the image's own
        // coordinates and not ones computed through the map. The set must have at least as many
        // markers as there are ids.
        EXPECT_EQ(m.x, at.x[k]) << name << ", marker " << k;
        EXPECT_EQ(m.y, at.y[k]) << name << ", marker " << k;
        EXPECT_TRUE(m.z == 0 && m.f == 0 && m.active) << name << ", marker " << k;
        EXPECT_EQ(m.id, ids[std::size_t(k)]) << name << ", marker " << k;
    }
    EXPECT_TRUE(image.x_present && image.y_present) << name;
    EXPECT_FALSE(image.z_present || image.f_present) << name;
    EXPECT_EQ(image.function_name, "") << name;
    EXPECT_EQ(image.length_unit, "") << name;
}

// forward_map, evaluated with `terms` terms, carries the image markers onto
// the pattern.
void expect_fitted_map(int terms, const marker_set &image, const marker_set &pattern) {
    for (int k = 0; k < image.size(); ++k) {
        double x = 0, y = 0;
        // Reads the coefficients left by the last fit, so the numbering has to run first. The
        // number of terms must match that fit: 10 terms for order 3, 6 for order 2, 3 for order 1
        // and 1 for order 0.
        poly_map_eval(terms, image.x[k], image.y[k], x, y);
        EXPECT_NEAR(x, pattern.x[k], 1e-6) << "marker " << k;
        EXPECT_NEAR(y, pattern.y[k], 1e-6) << "marker " << k;
    }
}

using MarkerNumbering = MapStateTest;

// The pattern ids run 100, 97, ... down to 31, so they cannot be mistaken for list positions, and
// the image starts with all ids 0. The same rebuilt list is expected with a Yes answer and without
// talk, where no question may appear.
TEST_F(MarkerNumbering, shifted_image_takes_the_pattern_numbers) {
    const marker_set p = irregular_set(24, 61);
    std::vector<int> ids;
    for (int k = 0; k < 24; ++k)
        ids.push_back(100 - 3 * k);
    const qor::markersArray pattern = list_of(p, ids);
    const marker_set at = shifted(p, 40, 40);
    for (bool talk : {true, false}) {
        qor::markersArray image = list_of(at, std::vector<int>(24, 0));
        message_recorder rec;
        rec.answer = true;
        numerate_markers(pattern, image, 5, talk);
        expect_numbered(image, at, ids, "shifted by 40 px");
        if (!talk) {
            EXPECT_TRUE(rec.texts.empty());
            continue;
        }
        ASSERT_EQ(rec.texts.size(), 1u);
        EXPECT_EQ(rec.kinds[0], qor::message_kind::question);
        // A search for the text from position 0 that returns 0 is a prefix test; it stops before
        // the deflection values, which are not pinned here.
        EXPECT_EQ(rec.texts[0].rfind("Enumeration :\nNumber of pairs        =   24\n"
                                     "Approximation Order =   3\nMean Linear Deflection =   ",
                                     0),
                  0u)
            << rec.texts[0];
        expect_fitted_map(10, at, p);
    }
}

TEST_F(MarkerNumbering, early_stops_keep_the_image_list) {
    const marker_set p = irregular_set(12, 62);
    const qor::markersArray pattern = list_of(p), none;
    marker_set first = p; // the pattern's first 9 markers
    // Each erase moves the later markers down, so erasing index 9 three times removes the last
    // three of the 12.
    for (int k = 0; k < 3; ++k)
        first.erase(9);
    // These 9 markers lie exactly on the pattern's first 9 but carry id 5. The images still count
    // as identical, so neither the ids nor the different list lengths prevent that result.
    const qor::markersArray same_start = list_of(first, std::vector<int>(9, 5));
    marker_set one;
    one.add(500, 500);
    const qor::markersArray single = list_of(one);
    const qor::markersArray far_image = list_of(shifted(p, 40, 40));
    const std::string link_failed = "Link Alignment Failed. Try Another Parameters.";
    struct Case {
        const char *name;
        const qor::markersArray &pattern, &image;
        bool bc;
        texts shown; // with talk
    };
    // The two identical-image cases use the same lists; only the entry point differs, and the
    // fixed-marker one shows the shorter text.
    const Case cases[] = {
        {"no pattern markers", none, far_image, false, {"Sorry. Pattern Markers are Absent."}},
        {"no image markers", pattern, none, false, {"Sorry. Image Markers are Absent."}},
        {"identical images", pattern, same_start, false,
         {"It Seem's that Images are Identical. Try Different ones."}},
        {"identical images, fixed markers", pattern, same_start, true,
         {"It Seem's that Images are Identical"}},
        {"one pattern marker", single, far_image, false, {link_failed}},
    };
    for (const Case &c : cases)
        for (bool talk : {true, false}) {
            qor::markersArray image = c.image;
            message_recorder rec;
            // Answering Yes makes sure that an unchanged list comes from the early stop and not
            // from a refused question.
            rec.answer = true;
            if (c.bc)
                numerate_markers_bc(c.pattern, image, 5, 3, talk);
            else
                numerate_markers(c.pattern, image, 5, talk);
            expect_same_list(image, c.image, c.name);
            // Without talk these stops must be silent, while the list is kept in both cases.
            EXPECT_EQ(rec.texts, talk ? c.shown : texts{}) << c.name << (talk ? ", talk" : "");
        }
}

TEST_F(MarkerNumbering, link_failure_without_talk_shows_nothing_when_quiet) {
    // Two pattern markers cannot give base markers off their line.
    marker_set two;
    two.add(100, 100);
    two.add(1800, 1500);
    const qor::markersArray pattern = list_of(two);
    const qor::markersArray original = list_of(irregular_set(10, 63));
    // The talk flag is false in both passes, so it does not hold back this message; only the quiet
    // setting does.
    for (int quiet : {0, 1}) {
        qor::markersArray image = original;
        message_recorder rec;
        // A new guard and a new recorder for each pass keep the setting and the texts of one pass
        // out of the next.
        algo::quiet_guard guard(quiet);
        numerate_markers(pattern, image, 5, false);
        expect_same_list(image, original, "two pattern markers");
        EXPECT_EQ(rec.texts, quiet ? texts{} : texts{"***LINK*** P3 is on (P1, P2) ? Check Please.\n"});
    }
}

TEST_F(MarkerNumbering, fewer_pairs_power_the_map_down) {
    // 15 pairs by the search; 5, 2 and 1 pairs from fixed markers on lists
    // where no search reaches 6 pairs.
    const marker_set p15 = irregular_set(15, 64), p5 = five_markers();
    const marker_set at5 = five_markers_shifted();
    struct Case {
        const char *name;
        // The pattern may be a reference because the sets outlive the table; the image is held by
        // value because one entry is built in place.
        const marker_set &pattern;
        marker_set image;
        int fixed; // -1: numerate_markers
        texts powering;
        std::string order;
    };
    // 15 pairs stop at 6 terms, which is order 2; 5 pairs pass through 6 to 3 terms, order 1; 2
    // pairs and 1 pair end at a single term, order 0.
    const Case cases[] = {
        {"15 pairs", p15, shifted(p15, 40, 40), -1, {down_6}, "2"},
        {"5 pairs", p5, at5, 5, {down_6, down_3}, "1"},
        {"2 pairs", p5, at5, 2, {down_6, down_3, down_1}, "0"},
        {"1 pair", p5, at5, 1, {down_6, down_3, down_1}, "0"},
    };
    for (const Case &c : cases) {
        const qor::markersArray pattern = list_of(c.pattern);
        // Every image id is 3, so a list that had been renumbered from the pattern would show at
        // once.
        const qor::markersArray original = list_of(c.image, std::vector<int>(c.image.x.size(), 3));
        qor::markersArray image = original;
        message_recorder rec;
        if (c.fixed < 0)
            numerate_markers(pattern, image, 5, true);
        else
            numerate_markers_bc(pattern, image, 5, c.fixed, true);
        // The power-down texts come first and the question last. The fatal check also guarantees a
        // last text before the iterators and back() are used.
        ASSERT_EQ(rec.texts.size(), c.powering.size() + 1) << c.name;
        EXPECT_EQ(texts(rec.texts.begin(), rec.texts.end() - 1), c.powering) << c.name;
        EXPECT_NE(rec.texts.back().find("\nApproximation Order =   " + c.order + "\n"),
                  std::string::npos)
            << c.name << ": " << rec.texts.back();
        EXPECT_EQ(rec.kinds.back(), qor::message_kind::question) << c.name;
        expect_same_list(image, original, c.name); // answered No
    }
}

TEST_F(MarkerNumbering, report_text) {
    // Two fixed pairs, a 1-term fit: residuals 1 and 1, root of 2 / (2 - 1).
    const marker_set at5 = five_markers_shifted();
    const qor::markersArray pattern = list_of(five_markers());
    struct Case {
        int fixed;
        std::string report;
    };
    // With two pairs the mean deflection is (1 + 1) / 2 = 1, the square one is the root of 2,
    // printed as 1.41, and the largest is 1. With one pair the constant map fits exactly and n - 1
    // would be 0; the report must still show 0 three times.
    const Case cases[] = {
        {2, "Enumeration :\nNumber of pairs        =   2\nApproximation Order =   0\n"
            "Mean Linear Deflection =   1\nMean Squar  Deflection =   1.41\n"
            "Absolute MaxDeflection =   1\nProceed With Enumeration ?"},
        {1, "Enumeration :\nNumber of pairs        =   1\nApproximation Order =   0\n"
            "Mean Linear Deflection =   0\nMean Squar  Deflection =   0\n"
            "Absolute MaxDeflection =   0\nProceed With Enumeration ?"},
    };
    for (const Case &c : cases) {
        qor::markersArray image = list_of(at5, std::vector<int>(5, 0));
        message_recorder rec;
        rec.answer = true;
        numerate_markers_bc(pattern, image, 5, c.fixed, true);
        ASSERT_FALSE(rec.texts.empty());
        EXPECT_EQ(rec.texts.back(), c.report);
        marker_set kept = at5;
        // Only the fixed pairs survive in the rebuilt list. The second keeps its image position x
        // = 1942, not the 1941 that the mean shift would give.
        while (kept.size() > c.fixed)
            kept.erase(kept.size() - 1);
        expect_numbered(image, kept, c.fixed == 2 ? std::vector<int>{1, 2} : std::vector<int>{1},
                        "fixed pairs");
    }
}

TEST_F(MarkerNumbering, answer_no_keeps_the_list_and_the_fitted_map) {
    const marker_set p = whole_pixels(14, 67);
    const marker_set at = shifted(p, 40, -30);
    const qor::markersArray pattern = list_of(p), original = list_of(at);
    qor::markersArray image = original;
    message_recorder rec;
    // The recorder's answer is left unset, which counts as No. The list must stay as it was, but
    // the map fitted before the question remains in place.
    numerate_markers(pattern, image, 5, true);
    ASSERT_FALSE(rec.texts.empty());
    expect_same_list(image, original, "answered No");
    expect_fitted_map(6, at, p); // 14 pairs
}

// Pairs keep their order in the image list after the strangers are dropped. All image ids start as
// 9 and none may survive; the pattern marker with id 0 comes out as 8, a number no other pattern
// marker has.
TEST_F(MarkerNumbering, rebuilt_list_numbers_unnumbered_markers_and_drops_strangers) {
    // Pattern ids 1..7 and a last marker without a number; the image holds
    // the pattern's markers shifted, three markers of its own among them.
    const marker_set p = irregular_set(8, 68);
    const qor::markersArray pattern = list_of(p, {4, 1, 7, 2, 6, 3, 5, 0});
    const marker_set at = shifted(p, -25, 35);
    marker_set image_set = at;
    const double strangers[3][2] = {{1960, 40}, {60, 1960}, {1980, 1980}};
    for (int k = 0; k < 3; ++k) {
        // The places 1, 3 and 5 allow for the strangers already inserted, which gives pattern,
        // stranger, pattern, stranger and so on. The three arrays run in parallel, so each
        // insertion must be made in all of them.
        image_set.x.insert(image_set.x.begin() + 2 * k + 1, strangers[k][0]);
        image_set.y.insert(image_set.y.begin() + 2 * k + 1, strangers[k][1]);
        image_set.w.insert(image_set.w.begin() + 2 * k + 1, 1);
    }
    qor::markersArray image = list_of(image_set, std::vector<int>(11, 9));
    message_recorder rec;
    numerate_markers(pattern, image, 5, false);
    EXPECT_TRUE(rec.texts.empty());
    expect_numbered(image, at, {4, 1, 7, 2, 6, 3, 5, 8}, "strangers dropped");
}

} // namespace
