/*
 * Checks the per-marker results of markers_statistics (sign, intensity, diameter and their
 * summaries) along with the region fill, the peak and opening routines and the marker scale. Small
 * fills are drawn and compared as text, and the fast routines are compared with brute-force forms
 * on random images. The larger tests paint spots of known size or contrast, put markers on them
 * and collect the results in an outputs object, whose prefilled values show what a call left
 * alone. Recorders and log captures must exist before the call whose messages they are to catch.
 */
#include "algorithms/markers/markers_statistics.h"

#include "../src/spot_peaks.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/ring_probes.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "spot_images.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// '#' a barrier (255), 'S' the seed, anything else 0.
struct drawn_box {
    int_store barriers;
    // Stays at (-1, -1) when the drawing has no 'S'.
    int sx = -1, sy = -1;
};

drawn_box draw(const std::vector<std::string> &rows) {
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first.
    drawn_box d{int_store(int(rows[0].size()), int(rows.size()))};
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[0].size()); ++x) {
            d.barriers(x, y) = rows[y][x] == '#' ? 255 : 0;
            if (rows[y][x] == 'S') {
                d.sx = x;
                d.sy = y;
            }
        }
    return d;
}

// 'v' where the output holds the fill value, '.' where it holds 0.
std::vector<std::string> picture(const int_store &out, int v) {
    // Any other value shows as '?', so a value left from before the call cannot pass for a 0.
    // Because v is tested first, it must not be 0 itself, or blank pixels would show as 'v'.
    std::vector<std::string> rows;
    for (int y = 0; y < out.size[1]; ++y) {
        std::string r;
        for (int x = 0; x < out.size[0]; ++x)
            r += out(x, y) == v ? 'v' : out(x, y) == 0 ? '.' : '?';
        rows.push_back(r);
    }
    return rows;
}

// The interior is the 3 x 3 block of columns and rows 2 to 4 around the seed at (3, 3). The
// barrier occupies columns and rows 1 to 5, which is why the box from 1 to 6 ends exactly on it.
const std::vector<std::string> ring = {
    ".........", //
    ".#####...", //
    ".#...#...", //
    ".#.S.#...", //
    ".#...#...", //
    ".#####...", //
    ".........",
};

// Boxes are half open: x0 <= x < x1 and y0 <= y < y1. A region is closed when it stays off the
// outermost pixels of the box, its frame. With x0 = 2 the region's own column 2 is the frame, so
// not_closed is 1 and the output is all 0. Mode 1 fills the complement of the region, and
// barrier_flag decides whether barrier pixels are filled too.
TEST(Algorithms_FillRegionInBox, cases) {
    const std::vector<std::string> open_ring = {
        ".........", //
        ".##.##...", //
        ".#...#...", //
        ".#.S.#...", //
        ".#...#...", //
        ".#####...", //
        ".........",
    };
    // Growth to the left gains one pixel per pass.
    const std::vector<std::string> corridor = {
        "#########", //
        "#......S#", //
        "#########",
    };
    // There are n - 1 passes. Of the corridor's 7 free pixels the output holds n - 1, the seed
    // included: 7 for n = 8, 6 for n = 7, 3 for n = 4 and none, not even the seed, for n = 1.
    // pass_limit is 1 when the last pass still found growth; with no pass at all it is 0.
    struct Case {
        const char *name;
        std::vector<std::string> barriers;
        int n, x0, x1, y0, y1, mode, barrier_flag;
        int not_closed, pass_limit;
        std::vector<std::string> out;
    } const cases[] = {
        // clang-format off
        //                                            n  x0  x1  y0  y1 mode bar  nc  pl
        {"closed region, mode 0",             ring,     20,  0,  9,  0,  7,  0,  0,  0,  0,
         {".........", ".........", "..vvv....", "..vvv....", "..vvv....", ".........", "........."}},
        {"closed region, mode 1",             ring,     20,  0,  9,  0,  7,  1,  0,  0,  0,
         {"vvvvvvvvv", "v.....vvv", "v.....vvv", "v.....vvv", "v.....vvv", "v.....vvv", "vvvvvvvvv"}},
        {"closed region, barriers too",       ring,     20,  0,  9,  0,  7,  0,  1,  0,  0,
         {".........", ".vvvvv...", ".vvvvv...", ".vvvvv...", ".vvvvv...", ".vvvvv...", "........."}},
        {"box on the ring: its frame",        ring,     20,  1,  6,  1,  6,  0,  0,  0,  0,
         {".........", ".........", "..vvv....", "..vvv....", "..vvv....", ".........", "........."}},
        {"box cutting the region",            ring,     20,  2,  9,  0,  7,  0,  0,  1,  0,
         {".........", ".........", ".........", ".........", ".........", ".........", "........."}},
        {"gap to the frame",                  open_ring, 20, 0,  9,  0,  7,  0,  0,  1,  0,
         {".........", ".........", ".........", ".........", ".........", ".........", "........."}},
        {"corridor within the passes",        corridor,  8,  0,  9,  0,  3,  0,  0,  0,  0,
         {".........", ".vvvvvvv.", "........."}},
        {"corridor, growth in the last pass", corridor,  7,  0,  9,  0,  3,  0,  0,  0,  1,
         {".........", "..vvvvvv.", "........."}},
        {"corridor, three passes",            corridor,  4,  0,  9,  0,  3,  0,  0,  0,  1,
         {".........", ".....vvv.", "........."}},
        {"n 1: no pass",                      corridor,  1,  0,  9,  0,  3,  0,  0,  0,  0,
         {".........", ".........", "........."}},
        {"box past the image is clipped",     ring,     20, -5, 40, -3, 30,  0,  0,  0,  0,
         {".........", ".........", "..vvv....", "..vvv....", "..vvv....", ".........", "........."}},
        // clang-format on
    };
    for (const Case &c : cases) {
        const drawn_box d = draw(c.barriers);
        // The 3 shows as '?' in picture, so each pixel has to be written by the call, those
        // outside the box included.
        int_store out = samples::filled(d.barriers.size[0], d.barriers.size[1], 3);
        // -1 is neither flag value, so a flag the call leaves unset fails the comparison.
        int not_closed = -1, pass_limit = -1;
        fill_region_in_box(out, d.barriers, d.sx, d.sy, c.n, c.x0, c.x1, c.y0, c.y1, 127, c.mode,
                           c.barrier_flag, &not_closed, &pass_limit);
        EXPECT_EQ(not_closed, c.not_closed) << c.name;
        EXPECT_EQ(pass_limit, c.pass_limit) << c.name;
        EXPECT_EQ(picture(out, 127), c.out) << c.name;
    }
    // Seed and box fit both stores, so only the difference in width, 3 against 4, can raise the
    // error.
    int_store small(3, 3), barriers(4, 3);
    int a = 0, b = 0;
    EXPECT_THROW(fill_region_in_box(small, barriers, 1, 1, 5, 0, 3, 0, 3, 1, 0, 0, &a, &b),
                 qor::DimError);
}

// Plain forms: ring_max_min at every pixel, and the opening square by square.
void spot_peaks_plain(const float_store &K, const bool_store &bkgr, const bool_store &zone, int r1,
                      int r2, float_store &G) {
    // Pixels that fail the test below keep this 0. A NaN or a negative infinity in K fails K >=
    // 0.001f and so is among them.
    G.fill(0.0f);
    for (int y = 0; y < K.size[1]; ++y)
        for (int x = 0; x < K.size[0]; ++x)
            if (!bkgr(x, y) && zone(x, y) && K(x, y) >= 0.001f) {
                float q = 0;
                ring_max_min(K, x, y, r1, r2, q);
                // std::max returns its first argument when the comparison with a NaN is false, so
                // a NaN difference also gives 0.
                G(x, y) = std::max(0.0f, K(x, y) - q);
            }
}

// A minimum over squares of side 2M + 1 goes into B, then a maximum over squares of side 4M + 1
// goes back into G. B is 0 within M of the border, and G keeps its old values within 2M of it. For
// nx = 17 and M = 2, B is computed in columns 2 to 14 and G is rewritten in columns 4 to 12.
void open_square_plain(float_store &G, float_store &B, int M) {
    const int nx = G.size[0], ny = G.size[1];
    B.fill(0.0f);
    for (int y = M; y < ny - M; ++y)
        for (int x = M; x < nx - M; ++x) {
            float m = G(x, y);
            for (int j = -M; j <= M; ++j)
                for (int i = -M; i <= M; ++i)
                    m = std::min(m, G(x + i, y + j));
            B(x, y) = m;
        }
    // This has to be a second sweep: the minimum reads G at neighbouring pixels, so rewriting G in
    // the first sweep would change later minima. The 2M margin keeps x + i and y + j inside B.
    for (int y = 2 * M; y < ny - 2 * M; ++y)
        for (int x = 2 * M; x < nx - 2 * M; ++x) {
            float m = B(x, y);
            for (int j = -2 * M; j <= 2 * M; ++j)
                for (int i = -2 * M; i <= 2 * M; ++i)
                    m = std::max(m, B(x + i, y + j));
            G(x, y) = m;
        }
}

// The fixed seed makes a failure repeatable. The shapes include single pixels, single rows and
// columns, and images narrower than the windows, where the fast routines have to handle their
// borders.
TEST(Algorithms_MarkersStatistics, fast_peaks_and_opening_equal_the_plain_forms) {
    std::mt19937 rng(5);
    const std::pair<int, int> shapes[] = {{1, 1},   {1, 9},   {9, 1},  {2, 3},
                                          {17, 11}, {33, 31}, {64, 7}, {41, 67}};
    for (auto [nx, ny] : shapes)
        for (int trial = 0; trial < 3; ++trial) {
            float_store K = samples::random_image(nx, ny, rng, -0.5f, 1.0f);
            const bool_store bkgr = samples::random_mask(nx, ny, rng, 0.2);
            const bool_store zone = samples::random_mask(nx, ny, rng, 0.8);
            // In the 1 x 1 shape both writes hit the same pixel, and the negative infinity is what
            // remains.
            if (trial == 2) {
                K(0, 0) = std::numeric_limits<float>::quiet_NaN();
                K(nx - 1, ny - 1) = -std::numeric_limits<float>::infinity();
            }
            // {4, 4} is a ring with equal radii, and the radius 60 exceeds both sides of six of
            // the eight shapes, so those rings run far past the border.
            for (auto [r1, r2] : {std::pair{1, 2}, {1, 5}, {2, 9}, {3, 20}, {4, 4}, {1, 60}}) {
                float_store a(nx, ny), b(nx, ny);
                algo::detail::spot_peaks(K, bkgr, zone, r1, r2, a);
                spot_peaks_plain(K, bkgr, zone, r1, r2, b);
                EXPECT_TRUE(samples::same_bits(a, b))
                    << nx << "x" << ny << " r " << r1 << ".." << r2;
            }
            // M = 0 must leave G as it was. For M = 7 only sides above 28 have pixels to rewrite,
            // so G changes at most in the 33 x 31 and 41 x 67 shapes and must stay untouched in
            // the others.
            for (int M : {0, 1, 2, 3, 7}) {
                float_store G = samples::random_image(nx, ny, rng, 0.0f, 1.0f);
                float_store H = samples::copy_of(G), s1(nx, ny), s2(nx, ny);
                algo::detail::open_square(G, s1, M);
                open_square_plain(H, s2, M);
                EXPECT_TRUE(samples::same_bits(G, H)) << nx << "x" << ny << " M " << M;
                EXPECT_TRUE(samples::same_bits(s1, s2)) << nx << "x" << ny << " M " << M;
            }
        }
}

// The scale is the smallest distance between two markers divided by 1.5, but at most a hundredth
// of the larger image side: 6 / 1.5 = 4 for the first case, and 1000 / 100 = 10 for a lone marker
// or for distant ones. The markers here are inactive and still count. Coincident markers give 0,
// and a NaN position is left out, so the last case uses the distance 5 between (10, 10) and (13,
// 14).
TEST(Algorithms_MarkersStatistics, marker_scale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> at;
        int nx, ny;
        double R;
    } const cases[] = {
        {"two markers 6 px apart", {{100, 100}, {106, 100}}, 1000, 1000, 4},
        {"one marker", {{100, 100}}, 1000, 1000, 10},
        {"one marker, the larger side counts", {{1, 1}}, 300, 1200, 12},
        {"far apart", {{10, 10}, {900, 900}}, 1000, 1000, 10},
        {"coincident", {{50, 50}, {70, 70}, {50, 50}}, 1000, 1000, 0},
        {"a marker at NaN takes no part", {{10, 10}, {nan, 10}, {13, 14}}, 1000, 1000, 5 / 1.5},
    };
    for (const Case &c : cases) {
        qor::markersArray m;
        for (auto [x, y] : c.at)
            m.add_xy(x, y, false, 0);
        EXPECT_NEAR(markers_statistics_scale(m, c.nx, c.ny), c.R, 1e-6) << c.name;
    }
}

// Holds the three per-marker stores and the eight summary values of one call. The stores start at
// -9 and the summaries at -7, values that the tests can tell from results.
struct outputs {
    qor::arrayStore<int, 1> signs;
    qor::arrayStore<float, 1> intensities, diameters;
    int positive = -7, negative = -7;
    float min_d = -7, mean_d = -7, max_d = -7, mean_i = -7, min_i = -7;
    // n has to match the number of markers; a store that is too short makes the call throw
    // qor::IndexError, as a test below relies on.
    explicit outputs(int n) : signs(n), intensities(n), diameters(n) {
        signs.fill(-9);
        intensities.fill(-9);
        diameters.fill(-9);
    }
    void run(const float_store &data, const bool_store &bkgr, const bool_store &roi,
             const qor::markersArray &m) {
        markers_statistics(data, bkgr, roi, m, signs, intensities, diameters, &positive, &negative,
                           &min_d, &mean_d, &max_d, &mean_i, &min_i);
    }
    // Beyond being finite, each sign must be 1 or -1, so a marker whose sign was never written is
    // caught by its -9. The three stores have the same length, which lets signs.count bound them
    // all.
    bool all_finite() const {
        bool ok = std::isfinite(min_d) && std::isfinite(mean_d) && std::isfinite(max_d) &&
                  std::isfinite(mean_i) && std::isfinite(min_i);
        for (std::uint64_t k = 0; k < signs.count; ++k)
            ok = ok && std::isfinite(intensities(int(k))) && std::isfinite(diameters(int(k))) &&
                 (signs(int(k)) == 1 || signs(int(k)) == -1);
        return ok;
    }
};

// Runs the same recipe with bright and with dark spots. The sign must follow the polarity for each
// marker, one counter must take all markers and the other none, and the inputs must come back
// unchanged.
TEST(Algorithms_MarkersStatistics, signs_counts_and_intensities) {
    for (int polarity : {1, -1}) {
        samples::spot_recipe r;
        r.nx = r.ny = 300;
        r.count = 30;
        r.separation = 30;
        r.polarity = polarity;
        // The five scales repeat over the spots, so those with k % 5 == 3 have scale 0.3; the
        // check on the weakest spots below depends on this order.
        r.scales = {1.0f, 0.5f, 0.8f, 0.3f, 0.65f};
        const samples::spot_image s = make_spot_image(r);
        const qor::markersArray m = samples::markers_at_spots(s);
        const float_store d0 = samples::copy_of(s.data);
        const qor::markersArray m0 = m;
        outputs o(m.size());
        message_recorder messages;
        o.run(s.data, s.bkgr, s.roi, m);
        EXPECT_LE(messages.texts.size(), 1u)
            << polarity; // small R2: some growth hits the pass limit
        EXPECT_TRUE(o.all_finite());
        EXPECT_EQ(o.positive, polarity == 1 ? m.size() : 0);
        EXPECT_EQ(o.negative, polarity == 1 ? 0 : m.size());
        // low starts above 1, the largest intensity allowed, so the first marker replaces it.
        float top = 0, low = 2, sum = 0;
        for (int k = 0; k < m.size(); ++k) {
            EXPECT_EQ(o.signs(k), polarity) << k;
            EXPECT_GE(o.intensities(k), 0.0f);
            EXPECT_LE(o.intensities(k), 1.0f);
            top = std::max(top, o.intensities(k));
            low = std::min(low, o.intensities(k));
            sum += o.intensities(k);
        }
        // Intensities are relative to the strongest marker, which therefore has exactly 1. The
        // minimum is one of the stored values and is compared exactly as well, while the mean
        // depends on how the sum was rounded and gets a tolerance.
        EXPECT_EQ(top, 1.0f);
        EXPECT_EQ(o.min_i, low);
        EXPECT_FLOAT_EQ(o.mean_i, sum / float(m.size()));
        // The weakest spots (scale 0.3) are the weakest ones measured.
        for (int k = 0; k < m.size(); ++k)
            if (k % 5 == 3) {
                EXPECT_LT(o.intensities(k), 0.5f) << k;
            }
        EXPECT_TRUE(samples::same_bits(s.data, d0));
        for (int k = 0; k < m.size(); ++k)
            EXPECT_EQ(std::memcmp(&m.markers[k], &m0.markers[k], sizeof(double) * 4), 0);
    }
}

// Discs of radius 2 and 4 on a 20 px grid of a 1024 x 1024 image (R = 10.24).
samples::spot_image disc_grid(int rows, int cols, double x0, double y0,
                              const std::vector<double> &radii) {
    samples::spot_recipe r;
    r.nx = r.ny = 1024;
    // The recipe places no spots of its own; the discs are added by hand below, so their centres
    // and radii are known.
    r.count = 0;
    samples::spot_image s = make_spot_image(r);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // The fractional offsets keep the centres off the pixel grid. Spots are appended row
            // by row, so spot k belongs to column k % cols and row k / cols.
            const double cx = x0 + 20 * i + 0.3, cy = y0 + 20 * j - 0.2;
            const double rad = radii[std::size_t(i + j) % radii.size()];
            // The patch reaches 6 px from the centre pixel, enough for a disc of radius 4 with its
            // partly covered rim. At 13 px wide, patches on the 20 px grid do not overlap.
            for (int y = int(cy) - 6; y <= int(cy) + 6; ++y)
                for (int x = int(cx) - 6; x <= int(cx) + 6; ++x)
                    s.data(x, y) += float(100 * samples::disc_cover(x, y, cx, cy, rad));
            s.cx.push_back(cx);
            s.cy.push_back(cy);
        }
    return s;
}

TEST(Algorithms_MarkersStatistics, equivalent_diameters) {
    const samples::spot_image s = disc_grid(6, 6, 400, 400, {2.0, 4.0});
    const qor::markersArray m = samples::markers_at_spots(s);
    // The spacing would give 20 / 1.5 = 13.3, so the limit of 1024 / 100 applies.
    EXPECT_NEAR(markers_statistics_scale(m, 1024, 1024), 10.24, 1e-9);
    outputs o(m.size());
    message_recorder messages;
    o.run(s.data, s.bkgr, s.roi, m);
    EXPECT_TRUE(messages.texts.empty());
    for (int k = 0; k < m.size(); ++k) {
        const int i = k % 6, j = k / 6;
        // disc_grid picks the radius by (i + j) % 2, a chessboard of diameters 4 and 8. The 15 %
        // allowance for counting whole pixels is 0.6 and 1.2, the same numbers used for the
        // minimum and maximum below.
        const double want = (i + j) % 2 ? 8 : 4;
        EXPECT_NEAR(o.diameters(k), want, 0.15 * want) << k;
    }
    EXPECT_NEAR(o.min_d, 4, 0.6);
    EXPECT_NEAR(o.max_d, 8, 1.2);
}

// A marker on a bright bar across the image: its region runs to the frame of
// its search square, so its diameter is 0 and the message shows once.
TEST(Algorithms_MarkersStatistics, regions_reaching_their_frame) {
    // One bar checks the message alone; five bars also check how repeated failures are summed up
    // in the log.
    for (int bars : {1, 5}) {
        samples::spot_image s = disc_grid(6, 12, 300, 400, {3.0});
        // Each bar runs through a row of markers: 12 of them fail per bar.
        for (int b = 0; b < bars; ++b)
            for (int x = 250; x < 560; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    s.data(x, 400 + 20 * b + dy) = 200;
        const qor::markersArray m = samples::markers_at_spots(s);
        outputs o(m.size());
        message_recorder messages;
        varnok_test::log_capture log;
        o.run(s.data, s.bkgr, s.roi, m);
        int zero = 0;
        for (int k = 0; k < m.size(); ++k)
            zero += o.diameters(k) == 0.0f;
        // Two markers per bar may still get a diameter, so at least 10 zeros are needed for one
        // bar and 50 for five.
        EXPECT_GE(zero, 12 * bars - 2 * bars) << bars;
        EXPECT_EQ(messages.texts, std::vector<std::string>{"NonFermee or Error Fill PelRegion"});
        if (bars == 5) {
            const std::vector<std::string> texts = log.texts();
            ASSERT_EQ(texts.size(), 1u);
            // The first failure goes to the user and the others are gathered in a single log entry
            // that holds their number: with 60 diameters of 0 it contains 59.
            EXPECT_NE(texts[0].find(std::to_string(zero - 1)), std::string::npos) << texts[0];
            EXPECT_NE(texts[0].find("NonFermee or Error Fill PelRegion"), std::string::npos);
        }
        algo::quiet_guard quiet;
        message_recorder silent;
        o.run(s.data, s.bkgr, s.roi, m);
        EXPECT_TRUE(silent.texts.empty());
    }
}

TEST(Algorithms_MarkersStatistics, lone_markers_coincident_markers_and_markers_off_the_image) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Nine spots take the indices 0 to 8, so the markers added in the first block are 9, 10 and
    // 11.
    samples::spot_image s = disc_grid(3, 3, 400, 400, {3.0});
    {
        // An inactive marker far from the spots: its seed alone when R2 >= 2.
        qor::markersArray m = samples::markers_at_spots(s);
        m.add_xy(800.2, 150.1, false, 99);
        m.add_xy(-3, 10, true, 100);   // off the image
        m.add_xy(nan, 500, true, 101); // no pixel
        outputs o(m.size());
        o.run(s.data, s.bkgr, s.roi, m);
        EXPECT_TRUE(o.all_finite());
        // The region is a single pixel, and the disc of area 1 has the diameter 2 * sqrt(1 / pi),
        // about 1.128.
        EXPECT_NEAR(o.diameters(9), 2 * std::sqrt(1 / 3.14159265359), 1e-6);
        // Markers without a pixel in the image get fixed results instead of being skipped: sign 1,
        // diameter 0 and intensity 0. They count in the summaries too, which is why both minima
        // below are 0.
        for (int k : {10, 11}) {
            EXPECT_EQ(o.signs(k), 1) << k;
            EXPECT_EQ(o.diameters(k), 0.0f) << k;
            EXPECT_EQ(o.intensities(k), 0.0f) << k;
        }
        EXPECT_EQ(o.positive + o.negative, m.size());
        EXPECT_EQ(o.min_d, 0.0f);
        EXPECT_EQ(o.min_i, 0.0f);
    }
    {
        // Only inactive markers: no zone, no contrast, R2 = 0, every diameter 0.
        qor::markersArray m = samples::markers_at_spots(s);
        for (marker &k : m.markers)
            k.active = false;
        outputs o(m.size());
        o.run(s.data, s.bkgr, s.roi, m);
        EXPECT_TRUE(o.all_finite());
        EXPECT_EQ(o.max_d, 0.0f);
        EXPECT_EQ(o.mean_i, 0.0f);
    }
    {
        // Two markers at one place: R = 0; every output finite, intensities 0.
        qor::markersArray m = samples::markers_at_spots(s);
        // Spot 4 is the middle one of the 3 x 3 grid. The copy brings the smallest distance, and
        // with it the scale, down to 0.
        m.add_xy(s.cx[4], s.cy[4], true, 50);
        outputs o(m.size());
        message_recorder messages;
        o.run(s.data, s.bkgr, s.roi, m);
        EXPECT_TRUE(o.all_finite());
        for (int k = 0; k < m.size(); ++k)
            EXPECT_EQ(o.intensities(k), 0.0f) << k;
        EXPECT_EQ(o.mean_i, 0.0f);
        EXPECT_EQ(o.min_i, 0.0f);
        EXPECT_EQ(o.positive + o.negative, m.size());
    }
}

TEST(Algorithms_MarkersStatistics, stores_stay_as_they_were_for_large_windows) {
    // One marker on 1200 x 1200: R = 12, so both large-window routines reduce.
    samples::spot_recipe r;
    r.nx = r.ny = 1200;
    r.count = 1;
    r.size = 3;
    samples::spot_image s = make_spot_image(r);
    std::mt19937 rng(3);
    s.bkgr = samples::random_mask(1200, 1200, rng, 0.05);
    // The random mask may have marked the marker's own pixel as background, so it is cleared.
    // Adding 0.5 before the cast picks the nearest pixel for these positive coordinates.
    s.bkgr(int(s.cx[0] + 0.5), int(s.cy[0] + 0.5)) = false;
    const float_store d0 = samples::copy_of(s.data);
    const bool_store b0 = samples::copy_of(s.bkgr), r0 = samples::copy_of(s.roi);
    const qor::markersArray m = samples::markers_at_spots(s);
    outputs o(1);
    o.run(s.data, s.bkgr, s.roi, m);
    EXPECT_TRUE(o.all_finite());
    // A lone marker is its own maximum, so its relative intensity is exactly 1.
    EXPECT_EQ(o.intensities(0), 1.0f);
    EXPECT_TRUE(samples::same_bits(s.data, d0));
    EXPECT_TRUE(samples::same_bits(s.bkgr, b0));
    EXPECT_TRUE(samples::same_bits(s.roi, r0));
}

TEST(Algorithms_MarkersStatistics, empty_set_and_refused_stores) {
    const samples::spot_image s = disc_grid(1, 2, 400, 400, {3.0});
    for (int quiet : {0, 1}) {
        message_recorder messages;
        // The first turn passes 0, so the message still appears; the second passes 1 and expects
        // silence.
        algo::quiet_guard q(quiet);
        qor::markersArray none;
        outputs o(0);
        o.run(s.data, s.bkgr, s.roi, none);
        // With no markers the call returns before it writes a summary, so the prefilled values are
        // still there.
        EXPECT_EQ(o.positive, -7);
        EXPECT_EQ(o.min_i, -7.0f);
        EXPECT_EQ(
            messages.texts,
            quiet ? std::vector<std::string>{}
                  : std::vector<std::string>{"No markers in active zone. Procedure is terminated"});
    }
    const qor::markersArray m = samples::markers_at_spots(s);
    // Two markers against stores with room for one.
    outputs short_stores(1);
    EXPECT_THROW(short_stores.run(s.data, s.bkgr, s.roi, m), qor::IndexError);
    outputs o(2);
    // The region store lacks one row, and a size that differs from the data is refused even though
    // the output stores fit.
    EXPECT_THROW(o.run(s.data, s.bkgr, samples::filled(1024, 1023, true), m), qor::DimError);
}

// Pairs tiny, empty and very narrow images with markers that have no usable pixel. The results
// need not have a particular value, but they must be finite, carry a valid sign and be counted
// once each.
TEST(Algorithms_MarkersStatistics, degenerate_inputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int nx, ny;
        bool empty_roi;
    } const cases[] = {{1, 1, false},  {1, 9, false}, {2, 3, false},  {9, 1, false},
                       {12, 12, true}, {0, 0, false}, {5, 400, false}};
    for (const Case &c : cases) {
        float_store d = samples::filled(c.nx, c.ny, 5.0f);
        // Pixel (1, 0) exists only in images wider than one column; the others stay constant or
        // empty, so they have no contrast at all.
        if (c.nx > 1)
            d(1, 0) = 50;
        const bool_store b = samples::filled(c.nx, c.ny, false);
        const bool_store r = samples::filled(c.nx, c.ny, !c.empty_roi);
        qor::markersArray m;
        m.add_xy(0, 0, true, 0);
        // On the 1 x 1 image this coincides with the first marker, which gives the scale 0; on the
        // 0 x 0 image it lies at (-1, -1).
        m.add_xy(c.nx - 1, c.ny - 1, true, 0);
        m.add_xy(1, 0, false, 0);
        m.add_xy(nan, 0, true, 0);
        m.add_xy(0, inf, true, 0);
        m.add_xy(1e12, -1e12, true, 0);
        // Takes the first markers of the list: one marker in the corner, then two, then all six
        // with the inactive, NaN, infinite and very distant ones.
        for (int count : {1, 2, 6}) {
            qor::markersArray some;
            for (int k = 0; k < count; ++k)
                some.add(m.markers[k]);
            outputs o(count);
            message_recorder messages;
            o.run(d, b, r, some);
            EXPECT_TRUE(o.all_finite()) << c.nx << "x" << c.ny << " markers " << count;
            EXPECT_EQ(o.positive + o.negative, count);
        }
        // The fill on the same sizes, seeds and boxes outside the image included.
        int_store out(c.nx, c.ny), barriers = samples::filled(c.nx, c.ny, 0);
        // The second and third seeds lie outside the image and the box exceeds it by 10 on each
        // side, so the fill has to clip the box and check the seed before it touches a pixel.
        for (auto [sx, sy] : {std::pair{0, 0}, {-1, 3}, {c.nx, c.ny}})
            for (int mode : {0, 1}) {
                int a = -1, z = -1;
                fill_region_in_box(out, barriers, sx, sy, 50, -10, c.nx + 10, -10, c.ny + 10, 9,
                                   mode, 1, &a, &z);
                EXPECT_TRUE(a == 0 || a == 1);
            }
    }
}

} // namespace
