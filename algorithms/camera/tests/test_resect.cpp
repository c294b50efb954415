/*
 * Checks camera resection, the fit of two eight-element projection rows and a distortion from
 * paired image and model markers, against synthetic scenes whose true camera is known. Data runs
 * from a scene through marker lists into resect(), whose rows are judged by reprojecting the
 * markers, by pinned hashes, or by comparison with a second solve. Where the marker checks would
 * get in the way, the two solvers are called directly, and the closing report is tested on
 * hand-made residuals. Messages are caught by a recorder declared before the call, so that a test
 * can compare their exact text and answer the question resect() asks when interactive.
 */
#include "algorithms/camera/resect.h"

#include "api/generic_error.h"
#include "camera_scene.h"
#include "lane_width_limit.h"
#include "message_recorder.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using camera_test::camera_scene;

// n markers of the scene, the first `active` of them active.
struct marker_lists {
    // Pair i has the same id, i + 1, in both lists. The model markers are all active, so a pair is
    // switched off through its image marker alone.
    qor::markersArray image, model;
    marker_lists(const camera_scene &s, int n, int active) {
        for (int i = 0; i < n; ++i) {
            image.add_xy(s.x[i], s.y[i], i < active, i + 1);
            model.add_full(s.X[i], s.Y[i], s.Z[i], 0, true, i + 1);
        }
    }
};

TEST(Algorithms_Resect, checks_of_the_marker_lists) {
    const camera_scene scene;
    struct Case {
        const char *name;
        int image, model, active, method;
        bool interactive;
        const char *shown; // nullptr: nothing shown
        bool result;
    };
    // Nine active pairs are the least that pass, shown by the 8 and 9 cases. The list sizes are
    // compared with inactive markers included: 20 image against 21 model markers fails although
    // the extra one is inactive. Method 2 with 5 active pairs returns false instead of throwing,
    // which fixes the order of the count check and the method check.
    const Case cases[] = {
        {"one model marker more, the extra one inactive", 20, 21, 20, 0, true,
         "Resection: plate\n\nDifferent count of the Geometry and Image markers", false},
        {"8 active of 40", 40, 40, 8, 0, true,
         "Resection: plate\n\nReal count of the markers is too small", false},
        {"9 active suffice", 40, 40, 9, 1, false, nullptr, true},
        {"method 2 with 5 active pairs: the count first", 12, 12, 5, 2, true,
         "Resection: plate\n\nReal count of the markers is too small", false},
        {"not interactive: no message", 20, 21, 20, 0, false, nullptr, false},
        {"not interactive, 8 active", 40, 40, 8, 0, false, nullptr, false},
    };
    for (const Case &c : cases) {
        marker_lists lists(scene, c.image, c.active);
        // The extra model marker is inactive, so only the list lengths differ and not the number
        // of usable pairs.
        if (c.model > c.image)
            lists.model.add_full(1, 2, 3, 0, false, c.model);
        message_recorder shown;
        resect_camera rows;
        EXPECT_EQ(resect(lists.image, lists.model, scene.camera, c.method, false, rows,
                         c.interactive, "plate"),
                  c.result)
            << c.name;
        if (c.shown) {
            // Comparing the whole vector also proves that a single message was shown, not one for
            // each failed check.
            EXPECT_EQ(shown.texts, std::vector<std::string>{c.shown}) << c.name;
        } else {
            EXPECT_TRUE(shown.texts.empty()) << c.name;
        }
    }
}

TEST(Algorithms_Resect, unknown_method_throws_after_the_checks) {
    const camera_scene scene;
    // Twelve active pairs pass the count checks, so the call gets as far as choosing the method.
    const marker_lists lists(scene, 12, 12);
    varnok_test::log_capture log;
    resect_camera rows;
    try {
        resect(lists.image, lists.model, scene.camera, 2, false, rows, true, "plate");
        ADD_FAILURE() << "nothing thrown";
    } catch (const qor::GenericError &e) {
        EXPECT_STREQ(e.what, "Wrong resect type");
        EXPECT_EQ(e.code, 0);
        // The source name and number are fixed parts of the expected error, and the log line below
        // repeats them as "what in:file:line". Changing either means changing both expectations.
        EXPECT_STREQ(e.file, "resect_coeff.cpp");
        EXPECT_EQ(e.line, 82);
    }
    EXPECT_EQ(log.texts(2), std::vector<std::string>{"Wrong resect type in:resect_coeff.cpp:82"});
}

// Exact markers of a known camera: both methods reproject every marker within
// 0.05 px without refinement, and find the distortion's sign.
TEST(Algorithms_Resect, recovers_a_known_camera) {
    const camera_scene scene;
    ASSERT_GE(scene.size(), 100);
    for (int method : {0, 1}) {
        resect_camera rows;
        ASSERT_TRUE(resect(scene.image_markers(), scene.model_markers(), scene.camera, method,
                           false, rows, false, "plate"))
            << method;
        EXPECT_LT(scene.worst_error(rows), 0.05) << "method " << method;
        EXPECT_GT(rows.distortion[0], 0) << "method " << method;
        // The tolerance is 2 % of the true coefficient and so needs a positive one; the sign check
        // before it makes a reversed sign show up as its own failure.
        EXPECT_NEAR(rows.distortion[0], scene.truth.distortion[0], 0.02 * scene.truth.distortion[0])
            << "method " << method;
        // Method 0 gives both rows the same last four elements, a common denominator. Method 1
        // fits the two rows separately, each scaled so that its last element is 1, so their
        // denominators may differ.
        if (method == 0) {
            for (int k = 4; k < 8; ++k)
                EXPECT_EQ(rows.x_row[k], rows.y_row[k]) << k;
        } else {
            EXPECT_EQ(rows.x_row[7], 1);
            EXPECT_EQ(rows.y_row[7], 1);
        }
    }
}

// The rational rows of the first pass take the mean radial scale of the
// distorted positions; fitting the distortion against that pass alone gave it
// the wrong sign and errors of pixels at the edges.
TEST(Algorithms_Resect, regression_linear_method_distortion_sign) {
    for (double d0 : {3.4e-5, -3.4e-5, 8e-5}) {
        camera_scene scene;
        scene.truth.distortion = {d0, 0};
        // The scene's positions were made with its earlier distortion, so they must be projected
        // again after the truth changes; otherwise the fit would be compared with a coefficient
        // that did not produce its input.
        project_resected_points(scene.X, scene.Y, scene.Z, scene.size(), scene.camera, scene.truth,
                                scene.x, scene.y);
        resect_camera rows;
        ASSERT_TRUE(resect(scene.image_markers(), scene.model_markers(), scene.camera, 1, false,
                           rows, false, "plate"));
        // The tolerance needs the magnitude of d0: for -3.4e-5 it is 6.8e-7, while the signed
        // product would be negative and no result could pass.
        EXPECT_NEAR(rows.distortion[0], d0, 0.02 * std::fabs(d0)) << d0;
        EXPECT_LT(scene.worst_error(rows), 0.05) << d0;
    }
}

TEST(Algorithms_Resect, linear_method_fails_without_a_first_solution) {
    // Every model point in one place: no rational row can be fitted.
    const camera_scene scene;
    marker_lists lists(scene, 12, 12);
    // Only the coordinates are collapsed. The markers stay active and the lists equally long, so
    // the count checks pass and the failure comes from the fit itself.
    for (marker &m : lists.model.markers)
        m.x = m.y = m.z = 0;
    message_recorder shown;
    resect_camera rows;
    EXPECT_FALSE(resect(lists.image, lists.model, scene.camera, 1, false, rows, true, "plate"));
    // This message does not carry the "plate" title, unlike those of the count checks.
    EXPECT_EQ(shown.texts,
              std::vector<std::string>{"Resection: Can not calculate transformation coeffitients"});
}

TEST(Algorithms_Resect, tsai_sign_contradiction_of_the_first_active_pair) {
    const camera_scene scene;
    // Pair 0 mirrored through the principal point's row: its x sign agrees with
    // the solved pose and its y sign does not.
    qor::markersArray image = scene.image_markers();
    // Reflection in the row cy: with cy = 500, a y of 300 would become 700, so y - cy keeps its
    // size and changes its sign. x is left alone, which makes the two signs disagree.
    image.markers[0].y = 2 * scene.camera.cy - image.markers[0].y;
    // A marker close to cy would hardly move when mirrored and its sign would prove nothing, so
    // the test insists on more than 100 px.
    ASSERT_GT(std::fabs(image.markers[0].y - scene.camera.cy), 100);
    message_recorder shown;
    resect_camera rows;
    EXPECT_FALSE(resect(image, scene.model_markers(), scene.camera, 0, false, rows, true, "plate"));
    EXPECT_EQ(shown.texts,
              std::vector<std::string>{"Resection: Can not calculate transformation coeffitients"});
}

// The sign test read pair 0 even when inactive, so a rejected marker there
// could fail or flip the resection.
TEST(Algorithms_Resect, regression_inactive_first_pair_takes_no_part_in_the_sign_test) {
    const camera_scene scene;
    const qor::markersArray model = scene.model_markers();
    qor::markersArray kept = scene.image_markers();
    kept.markers[0].active = false;
    resect_camera reference;
    ASSERT_TRUE(resect(kept, model, scene.camera, 0, false, reference, false, "plate"));

    // The first value reverses the y sign of pair 0, the second puts it far outside the other
    // positions. Both belong to an inactive marker.
    for (double wild_y : {2 * scene.camera.cy - scene.y[0], -5000.0}) {
        qor::markersArray image = kept;
        image.markers[0].y = wild_y;
        resect_camera rows;
        ASSERT_TRUE(resect(image, model, scene.camera, 0, false, rows, false, "plate")) << wild_y;
        // Exact equality, not a tolerance: an inactive marker must not enter any sum, even by a
        // rounding error.
        EXPECT_EQ(rows, reference) << wild_y;
    }
}

// Both methods' rows pinned bit for bit on scenes of several sizes: noise,
// inactive pairs, a wild marker and positions on a quarter-pixel grid (equal
// coordinate differences at the scale limits of the axis choice). The pins
// are a hash of the rows' bits; a failure prints the rows.
TEST(Algorithms_Resect, results_are_kept_bit_for_bit) {
    struct Case {
        const char *name;
        int columns, rows;
        double noise;    // pixels
        int inactive;    // every n-th pair inactive, 0: none
        bool wild, grid; // a marker 40 px off; positions rounded to 1/4 px
    };
    const Case cases[] = {
        {"1000 markers, 0.05 px noise", 50, 20, 0.05, 0, false, false},
        {"120 exact markers", 15, 8, 0, 0, false, false},
        {"333 markers, every 7th inactive, a wild one", 37, 9, 0.2, 7, true, false},
        {"10 markers", 5, 2, 0.01, 0, false, false},
        {"221 markers on a quarter-pixel grid", 17, 13, 0, 0, false, true},
        {"1001 markers, every 3rd inactive", 77, 13, 0.1, 3, false, false},
    };
    // Per case, methods 0 and 1.
    const std::uint64_t pins[][2] = {
        {12453351487963964299ull, 3384216354495627173ull},
        {5387253206609235182ull, 3343101664802244145ull},
        {17714278484168824508ull, 4252818567263920505ull},
        {16495874009205175355ull, 16327791615060547146ull},
        {1290011280394677575ull, 1848796237527685948ull},
        {6829820639366739554ull, 4854113130968841997ull},
    };
    // Folds the eight bytes of a double into the hash, lowest byte first, by shifting the bits
    // rather than reading memory, so the byte order of the machine does not matter. Working on
    // bits makes 0 and -0 differ, and a change in the last place changes the input.
    const auto fnv = [](std::uint64_t h, double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int b = 0; b < 64; b += 8)
            h = (h ^ ((bits >> b) & 0xff)) * 0x100000001b3ull;
        return h;
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case &c = cases[n];
        camera_scene s(c.columns, c.rows);
        // The generator is seeded anew for each case, so adding or reordering cases leaves the
        // noise of the others alone. Within a case the draws go x then y, marker by marker;
        // another order would give other scenes and break the pins.
        std::mt19937 rng(11);
        // A normal distribution requires a positive deviation, so exact cases get 1 as a
        // placeholder and never draw from it.
        std::normal_distribution<double> noise(0, c.noise > 0 ? c.noise : 1);
        for (int i = 0; i < s.size(); ++i) {
            if (c.noise > 0) {
                s.x[i] += noise(rng);
                s.y[i] += noise(rng);
            }
            if (c.grid) {
                // Rounds to the nearest quarter: 10.3 becomes 41.2, then 41, then 10.25. Quarters
                // are exact in binary, so equal coordinate differences come out exactly equal.
                s.x[i] = std::round(4 * s.x[i]) / 4;
                s.y[i] = std::round(4 * s.y[i]) / 4;
            }
        }
        // For the 333-marker case this is marker 166, which the "every 7th" rule (1, 8, 15, ...)
        // leaves active, so the wild position does take part in the fit.
        if (c.wild)
            s.x[s.size() / 2] += 40;
        // The image list must be built after noise, rounding and the wild shift, since it is made
        // from the scene's positions. The inactive flags are then set on the list, starting at
        // pair 1, so pair 0 stays active.
        qor::markersArray image = s.image_markers();
        if (c.inactive > 0)
            for (int i = 1; i < s.size(); i += c.inactive)
                image.markers[i].active = false;
        for (int method : {0, 1}) {
            resect_camera rows;
            const bool solved =
                resect(image, s.model_markers(), s.camera, method, false, rows, false, "plate");
            // The start value depends on success, so a solve that begins to fail changes the hash
            // even if the rows keep their values.
            std::uint64_t h = solved ? 0xcbf29ce484222325ull : 1;
            std::string text;
            char buffer[40];
            for (const auto *row : {rows.x_row.data(), rows.y_row.data()})
                for (int k = 0; k < 8; ++k) {
                    h = fnv(h, row[k]);
                    // %a writes a double exactly in hexadecimal, so the printed rows show
                    // differences that a decimal form might round away. The longest such text here
                    // has 25 characters and fits the buffer.
                    std::snprintf(buffer, sizeof buffer, "%a ", row[k]);
                    text += buffer;
                }
            for (double d : rows.distortion) {
                h = fnv(h, d);
                std::snprintf(buffer, sizeof buffer, "%a ", d);
                text += buffer;
            }
            EXPECT_EQ(h, pins[n][method]) << c.name << ", method " << method << ": " << text;
        }
    }
}

// The fast fits against the plain ones (lanes capped), bit for bit: the linear
// method's lanes (both rows in one sweep, the fixed sums made once) and Tsai's
// fits summed as the equations are made. Scenes of odd sizes with noise and
// inactive pairs, sets too small for a fit or with fewer markers than a block
// of lanes, -0 and non-finite coordinates, and wild positions that do not
// settle in the passes allowed.
TEST(Algorithms_Resect, fast_fits_are_the_plain_fits) {
    // Equal bits, so 0 and -0 count as different. Two NaNs count as the same whatever their
    // payload, because bad input has to give NaN in the same places but not with the same bits.
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
               (std::isnan(a) && std::isnan(b));
    };
    struct result {
        bool solved;
        resect_camera rows;
        std::vector<double> x, y;
    };
    // Runs one solver on copies of the scene's positions and keeps those copies in the result, so
    // both solves start from the same input and whatever a solver does to the positions can be
    // compared too. Calling the solvers directly bypasses the count checks of resect(), which lets
    // scenes of a single marker reach the fits.
    const auto solve = [](int method, const camera_scene &s, const std::vector<bool> &active) {
        result out{false, {}, s.x, s.y};
        // std::vector<bool> packs its elements into bits and cannot be viewed as a span of bool,
        // hence the plain array.
        const std::unique_ptr<bool[]> flags(new bool[active.size()]);
        std::copy(active.begin(), active.end(), flags.get());
        const auto solver = method == 0 ? tsai_resection : linear_resection;
        out.solved = solver(out.x, out.y, std::span<const bool>(flags.get(), active.size()), s.X,
                            s.Y, s.Z, s.size(), s.camera, out.rows);
        return out;
    };
    // One generator serves the whole test, so each noisy scene depends on the draws before it.
    // Changing the sizes, variants or their order changes the later scenes.
    std::mt19937 rng(23);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> anywhere(-3000, 3000);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int solved[2] = {};
    for (int method : {0, 1})
        for (int columns : {1, 5, 7, 9, 13, 31, 77})
            for (int rows : {1, 3, 13}) {
                // Variant 0 is exact, 1 adds noise, 2 also switches off pairs 3, 8, 13 and so on,
                // 3 adds special values to the noise, and 4 replaces the positions with random
                // ones.
                for (int variant = 0; variant < 5; ++variant) {
                    camera_scene s(columns, rows);
                    const int n = s.size();
                    std::vector<bool> active(std::size_t(n), true);
                    for (int i = 0; i < n; ++i) {
                        if (variant >= 1) {
                            s.x[i] += 0.1 * noise(rng);
                            s.y[i] += 0.1 * noise(rng);
                        }
                        if (variant == 2 && i % 5 == 3)
                            active[std::size_t(i)] = false;
                        if (variant == 4) {
                            s.x[i] = anywhere(rng);
                            s.y[i] = anywhere(rng);
                        }
                    }
                    // The indices stay valid down to n = 1, where both writes hit marker 0.
                    // Non-finite values wait for more than 10 markers; for n = 13, X[6] and y[4]
                    // become -0, Z[12] infinite and x[11] minus infinity.
                    if (variant == 3) {
                        s.X[std::size_t(n / 2)] = -0.0;
                        s.y[std::size_t(n / 3)] = -0.0;
                        if (n > 10) {
                            s.Z[std::size_t(n - 1)] = n % 2 ? inf : nan;
                            s.x[std::size_t(n - 2)] = -inf;
                        }
                    }
                    // The fast solve must come before the limit object exists. The object is local
                    // to the loop body, so it is gone before the next variant makes its own fast
                    // solve.
                    const result fast = solve(method, s, active);
                    const lane_width_limit plain_only(4);
                    const result plain = solve(method, s, active);
                    const std::string name =
                        "method " + std::to_string(method) + ", " + std::to_string(columns) +
                        " x " + std::to_string(rows) + ", variant " + std::to_string(variant);
                    ASSERT_EQ(fast.solved, plain.solved) << name;
                    solved[method] += plain.solved ? 1 : 0;
                    for (int k = 0; k < 8; ++k) {
                        EXPECT_TRUE(same(fast.rows.x_row[k], plain.rows.x_row[k]))
                            << name << " x " << k;
                        EXPECT_TRUE(same(fast.rows.y_row[k], plain.rows.y_row[k]))
                            << name << " y " << k;
                    }
                    for (int k = 0; k < 2; ++k)
                        EXPECT_TRUE(same(fast.rows.distortion[k], plain.rows.distortion[k]))
                            << name << " distortion " << k;
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE(same(fast.x[i], plain.x[i]) && same(fast.y[i], plain.y[i]))
                            << name << " pair " << i;
                }
            }
    // Two solves that both fail also agree, so this makes sure enough real solutions were
    // compared: more than 40 of the 105 scenes tried per method (7 column counts, 3 row counts, 5
    // variants).
    EXPECT_GT(solved[0], 40);
    EXPECT_GT(solved[1], 40);
}

TEST(Algorithms_Resect, report_is_the_question_and_its_answer_the_result) {
    const camera_scene scene(5, 2); // 10 markers
    for (bool yes : {true, false}) {
        message_recorder shown;
        shown.answer = yes;
        resect_camera asked, silent;
        EXPECT_EQ(resect(scene.image_markers(), scene.model_markers(), scene.camera, 0, false,
                         asked, true, "plate"),
                  yes);
        ASSERT_EQ(shown.kinds.size(), 1u);
        EXPECT_EQ(shown.kinds[0], qor::message_kind::question);
        // rfind with position 0 matches only at the start, so this is a prefix test. The figures
        // after it depend on the fit and are not fixed here.
        EXPECT_EQ(shown.texts[0].rfind("Resection: plate\n\nx Max error = ", 0), 0u)
            << shown.texts[0];
        ASSERT_TRUE(resect(scene.image_markers(), scene.model_markers(), scene.camera, 0, false,
                           silent, false, "plate"));
        EXPECT_EQ(asked, silent) << "the rows are filled whatever the answer";
    }
}

TEST(Algorithms_ResectionReport, texts) {
    struct Case {
        const char *name;
        std::vector<double> ex, ey; // projected minus measured, per pair
        std::vector<bool> active;
        const char *text;
    };
    // The number after "n =" is the 1-based pair with the largest error, the first one on a tie: 2
    // at pairs 3 and 9 gives n = 3. The average is the root of the squared sum over pairs minus 7:
    // for 9 pairs, sqrt((4 + 4) / 2) = 2. An inactive pair stays in that count, so 10 pairs divide
    // by 3, and 7 pairs leave a divisor of 0 and no average. A largest error of 0 in one axis is
    // enough for the "no pairs" text.
    const Case cases[] = {
        {"all residuals exactly 0", std::vector<double>(9, 0.0), std::vector<double>(9, 0.0),
         std::vector<bool>(9, true),
         "Resection: T\n\nThere are no pairs to transform Image.\nCopy is available only.\n\n"},
        {"no y residual",
         {0, 0.5, 0, 0, 0, 0, 0, 0, 0},
         std::vector<double>(9, 0.0),
         std::vector<bool>(9, true),
         "Resection: T\n\nThere are no pairs to transform Image.\nCopy is available only.\n\n"},
        {"9 pairs divide by 2",
         {-0.5, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 2, 0, 0, 0, 0, 0, 2},
         std::vector<bool>(9, true),
         "Resection: T\n\nx Max error = 0.5,  n = 1\ny Max error = 2,  n = 3\n\n"
         "x Average error = 0.3535533906\ny Average error = 2"},
        {"an inactive pair counts, its error does not",
         {0.25, 0, 0, 0, 0, 9, 0, 0, 0, 1.0 / 3},
         {0, 0, 0, 0, 0, 9, 0, 0, 0, -1e-3},
         {true, true, true, true, true, false, true, true, true, true},
         "Resection: T\n\nx Max error = 0.3333333333,  n = 10\ny Max error = 0.001,  n = 10\n\n"
         "x Average error = 0.2405626122\ny Average error = 0.0005773502692"},
        {"7 pairs: no average",
         {0, 0, 0, 0.125, 0, 0, 0},
         {0, 0.75, 0, 0, 0, 0, 0},
         std::vector<bool>(7, true),
         "Resection: T\n\nx Max error = 0.125,  n = 4\ny Max error = 0.75,  n = 2\n\n"},
    };
    for (const Case &c : cases) {
        const int n = int(c.ex.size());
        std::vector<double> x(n), y(n), px(n), py(n);
        std::unique_ptr<bool[]> active(new bool[n]);
        for (int i = 0; i < n; ++i) {
            x[i] = 100 + i, y[i] = 50 - i;
            // Adding the error to a position near 100 and subtracting it again loses a few last
            // bits of values such as 1/3, too little to show in the ten digits of the expected
            // text.
            px[i] = x[i] + c.ex[i], py[i] = y[i] + c.ey[i];
            active[i] = c.active[i];
        }
        const std::span<const bool> flags(active.get(), n);
        message_recorder shown;
        shown.answer = true;
        EXPECT_TRUE(resection_report(x, y, flags, px, py, flags, n, 7, "T")) << c.name;
        EXPECT_EQ(shown.texts, std::vector<std::string>{c.text}) << c.name;
    }
    message_recorder shown;
    EXPECT_FALSE(resection_report({}, {}, {}, {}, {}, {}, 0, 7, "T"));
    EXPECT_TRUE(shown.texts.empty()) << "no question for no pairs";
}

} // namespace
