/*
 * Checks morph_border_preserving and its helpers descending_middle and border_labels, mostly
 * against slow reference versions in the anonymous namespace. plain_labels turns gradients into
 * one label per pixel (0, 126 or 254); plain_border_preserving takes fresh labels in each
 * iteration and replaces every processed pixel by a median or a Gaussian mean of the window pixels
 * whose labels fit. Images are compared through same_bits, so reordering a float sum in the
 * reference can break a test through rounding alone. The remaining tests use hand-made steps and
 * ramps, refused arguments, progress positions and NaN input.
 */
#include "algorithms/morphology/morph_border_preserving.h"

#include "../src/descending_pick.h"
#include "morphology_fixture.h"
#include "progress_recorder.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace morph_test;

namespace {

// The median of the plain form: exchange neighbours whenever the later one is
// larger and start again from the front, then take index k / 2.
float exchange_sort_pick(std::vector<float> v) {
    // Each exchange removes one inversion, so the restarts come to an end: {1, 3, 2} becomes {3,
    // 1, 2}, then {3, 2, 1}, and index 3 / 2 = 1 gives 2.
    for (std::size_t i = 0; i + 1 < v.size();) {
        if (v[i + 1] > v[i]) {
            std::swap(v[i], v[i + 1]);
            i = 0;
        } else {
            ++i;
        }
    }
    // The order is descending, so an even count yields the smaller of the two middle values: {4,
    // 3, 2, 1} gives index 2, the value 2. The vector must hold at least one value.
    return v[v.size() / 2];
}

// One iteration's labels, step by step over whole arrays.
std::vector<int> plain_labels(const float_store &data, const bool_store &bkgr,
                              const bool_store &roi, bool squeeze, bool expand, int h,
                              int *passes = nullptr) {
    const int nx = data.size[0], ny = data.size[1];
    // plain_morph writes in place, so each gradient needs its own copy of the image.
    float_store gm = copy_of(data), gd = copy_of(data), ge = copy_of(data);
    // The element size is rebuilt from h and is therefore odd: diameters 4 and 5 both give h = 2
    // and a = 5.
    const float a = float(2 * h + 1);
    // Code 7 is dilation minus erosion, 5 is dilation minus source and 6 is source minus erosion.
    plain_morph(gm, bkgr, roi, a, 7);
    plain_morph(gd, bkgr, roi, a, 5);
    plain_morph(ge, bkgr, roi, a, 6);
    int n = 0;
    float sum = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bkgr, roi, x, y)) {
                sum += gm(x, y);
                ++n;
            }
    // At least one pixel must be processed, otherwise this is 0 / 0. plain_border_preserving
    // returns before it gets here in that case.
    const float mu = sum / float(n);
    float sq = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bkgr, roi, x, y))
                sq += (gm(x, y) - mu) * (gm(x, y) - mu);
    const float sigma = std::sqrt(sq / float(n));
    std::vector<int> L(std::size_t(nx * ny)), L2(std::size_t(nx * ny), 0);
    auto l = [&](std::vector<int> &v, int x, int y) -> int & { return v[std::size_t(y * nx + x)]; };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // Only gradients above the mean plus one standard deviation survive. For a 20 x 20
            // step of 100 with h = 1, two of the 20 columns have gradient 100, so mu = 10 and
            // sigma = 30: 60 remains there and 0 elsewhere.
            gm(x, y) -= sigma + mu;
            if (gm(x, y) < 0)
                gm(x, y) = 0;
            // 254 marks the high side of an edge, where the drop to the local minimum is at least
            // the rise to the local maximum; 126 marks the low side. A tie goes to 254.
            l(L, x, y) = gm(x, y) < 0.001f ? 0 : ge(x, y) >= gd(x, y) ? 254 : 126;
            // A cleared frame pixel cannot count as an opposite neighbour in the squeeze, and it
            // can gain a label only through the expansion.
            if (x == 0 || y == 0 || x == nx - 1 || y == ny - 1)
                l(L, x, y) = 0;
        }
    // A label survives only while one of its eight neighbours carries the other label, 126 beside
    // 254. A removal can leave a neighbour without its partner, so passes repeat until none falls.
    // Results go to L2, which keeps the visiting order from mattering.
    if (squeeze) {
        int change = 1;
        while (change != 0) {
            for (int y = 1; y <= ny - 2; ++y)
                for (int x = 1; x <= nx - 2; ++x) {
                    if (!processed(bkgr, roi, x, y) || l(L, x, y) == 0)
                        continue;
                    int c = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            // No mask test here: the label of an unprocessed neighbour counts too.
                            const int o = l(L, x + dx, y + dy);
                            if ((dx || dy) && o != 0 && o != l(L, x, y))
                                ++c;
                        }
                    l(L2, x, y) = c > 0 ? l(L, x, y) : 0;
                }
            change = 0;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (processed(bkgr, roi, x, y)) {
                        // Labels can only drop to 0 in this loop, so the differences never cancel
                        // and change is 0 exactly when the pass removed nothing.
                        change += l(L, x, y) - l(L2, x, y);
                        l(L, x, y) = l(L2, x, y);
                    }
        }
    }
    if (expand) {
        L2 = L;
        // Labels spread only to the side neighbours of interior pixels, and a corner is never one
        // of these. Left at 0, a processed corner would keep count above 0 and force all h + 1
        // passes.
        l(L2, 0, 0) = l(L2, nx - 1, 0) = l(L2, 0, ny - 1) = l(L2, nx - 1, ny - 1) = 126;
        int made = 0, count = 0;
        do {
            // Reading L while writing L2 limits the growth to one pixel per pass. If two labels
            // reach the same empty pixel, the later one in row order wins, so the loop order is
            // part of the result.
            for (int y = 1; y <= ny - 2; ++y)
                for (int x = 1; x <= nx - 2; ++x) {
                    if (!processed(bkgr, roi, x, y) || l(L, x, y) == 0)
                        continue;
                    const int nb[4][2] = {{x, y + 1}, {x, y - 1}, {x + 1, y}, {x - 1, y}};
                    for (const auto &q : nb)
                        if (l(L, q[0], q[1]) == 0)
                            l(L2, q[0], q[1]) = l(L, x, y);
                }
            // Only processed pixels without a label call for another pass, although the spreading
            // above may also label unprocessed ones.
            count = 0;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    count += processed(bkgr, roi, x, y) && l(L2, x, y) == 0;
            L = L2;
            ++made;
        } while (made < h + 1 && count > 0);
        // Without expand the caller's counter is left untouched.
        if (passes)
            *passes = made;
    }
    return L;
}

// Reference for the whole filter, in place. Kind 1 takes the median and kind 2 the weighted mean;
// iterations are chained, so labels and values of the second come from the result of the first.
void plain_border_preserving(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             int kind, bool squeeze, bool expand, int iterations, int diameter) {
    const int nx = data.size[0], ny = data.size[1], h = diameter / 2;
    int n = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            n += processed(bkgr, roi, x, y);
    // h = 0 would divide by zero in the weights, and n = 0 would do so in plain_labels.
    if (h < 1 || n == 0 || (kind != 1 && kind != 2))
        return;
    for (int it = 0; it < iterations; ++it) {
        // Windows read this snapshot while data is overwritten, so no result feeds into a
        // neighbour within the same iteration.
        const float_store v = copy_of(data);
        const std::vector<int> L = plain_labels(data, bkgr, roi, squeeze, expand, h);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!processed(bkgr, roi, x, y))
                    continue;
                const int p = L[std::size_t(y * nx + x)];
                std::vector<float> values;
                float s = 0, sw = 0;
                for (int qy = y - h; qy <= y + h; ++qy)
                    for (int qx = x - h; qx <= x + h; ++qx) {
                        if (qx < 0 || qy < 0 || qx >= nx || qy >= ny ||
                            !processed(bkgr, roi, qx, qy))
                            continue;
                        const int q = L[std::size_t(qy * nx + qx)];
                        // A 0 pixel accepts only 0 pixels, 126 accepts 0 and 126, and 254 accepts
                        // 0 and 254. The rule is one-sided: a labelled pixel may use an unlabelled
                        // one, but not the reverse. The centre always matches itself, so values is
                        // never empty and sw is at least 1.
                        if ((p == 0 && q != 0) || (p == 126 && q == 254) || (p == 254 && q == 126))
                            continue;
                        // Offsets are scaled by h, so the weights at the window's rim are the same
                        // for every diameter: exp(-1), about 0.37, in the middle of a side and
                        // exp(-2), about 0.14, in a corner.
                        const float a = float(qx - x) / float(h), b = float(qy - y) / float(h);
                        const float w = float(std::exp(double(-(a * a) - (b * b))));
                        values.push_back(v(qx, qy));
                        s += w * v(qx, qy);
                        sw += w;
                    }
                data(x, y) = kind == 1 ? exchange_sort_pick(values) : s / sw;
            }
    }
}

// Column at is the first one with the high value.
float_store step_image(int nx, int ny, int at, float low, float high) {
    float_store f(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            f(x, y) = x < at ? low : high;
    return f;
}

} // namespace

TEST(MorphBorderPreserving_Median, selection_equals_exchange_sort) {
    // Windows with many repeated values, of every size up to 7 x 7.
    std::mt19937 rng(41);
    // Six possible levels mean that any window of seven or more values must contain a repeat.
    std::uniform_int_distribution<int> level(0, 5);
    for (int k = 1; k <= 49; ++k)
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> v(static_cast<std::size_t>(k));
            for (float &x : v)
                x = float(level(rng)) * 0.5f;
            // The tested function gets its own buffer, so v reaches the plain sort unaltered
            // whatever happens to w.
            std::vector<float> w = v;
            EXPECT_EQ(algo::detail::descending_middle(w.data(), k), exchange_sort_pick(v)) << k;
        }
}

TEST(MorphBorderPreserving_Every, equals_plain_form_on_random_images) {
    struct Case {
        int kind;
        bool squeeze, expand;
        int iterations, diameter;
    };
    const Case cases[] = {{1, false, false, 1, 3}, {2, false, false, 1, 3}, {1, true, false, 2, 3},
                          {2, true, false, 1, 5},  {1, false, true, 1, 4},  {2, false, true, 2, 3},
                          {1, true, true, 1, 5},   {2, true, true, 2, 7}};
    // All shapes and cases draw from this one generator, so inserting a case changes the data of
    // every later one.
    std::mt19937 rng(42);
    // The 9 x 2 image has no interior row: its labels are all 0 apart from the corners set by
    // expand.
    for (const samples::shape s : {samples::shape{17, 11}, {13, 19}, {3, 5}, {9, 2}})
        for (const Case &c : cases) {
            // Two flat regions with noise, so that borders form.
            float_store start = step_image(s.nx, s.ny, s.nx / 2, 10, 60);
            const float_store noise = random_image(s.nx, s.ny, rng, -3, 3);
            for (std::uint64_t k = 0; k < start.count; ++k)
                start.data[k] += noise.data[k];
            bool_store bkgr, roi;
            random_masks(s.nx, s.ny, rng, bkgr, roi);
            float_store fast = copy_of(start), slow = copy_of(start);
            morph_border_preserving(fast, bkgr, roi, c.kind, c.squeeze, c.expand, c.iterations,
                                    c.diameter);
            plain_border_preserving(slow, bkgr, roi, c.kind, c.squeeze, c.expand, c.iterations,
                                    c.diameter);
            EXPECT_TRUE(same_bits(fast, slow))
                << s.nx << "x" << s.ny << " kind " << c.kind << " squeeze " << c.squeeze
                << " expand " << c.expand << " d " << c.diameter;
            // Rows split among threads give the same.
            row_workers_force threads(3);
            // threads lives until the end of the loop body, so the label comparison below runs
            // under it as well.
            float_store split = copy_of(start);
            morph_border_preserving(split, bkgr, roi, c.kind, c.squeeze, c.expand, c.iterations,
                                    c.diameter);
            EXPECT_TRUE(same_bits(split, fast));
            // Both sides label the untouched start image, which corresponds to the first
            // iteration. border_labels takes the diameter, plain_labels the half width.
            const std::vector<int> labels = algo::detail::border_labels(
                start, bkgr, roi, c.squeeze, c.expand, c.diameter);
            EXPECT_EQ(labels,
                      plain_labels(start, bkgr, roi, c.squeeze, c.expand, c.diameter / 2));
        }
}

TEST(MorphBorderPreserving_Every, flat_image_gets_plain_smoothing) {
    // No gradient, so no label: every pixel takes every processed window pixel.
    std::mt19937 rng(43);
    bool_store bkgr, roi;
    random_masks(12, 9, rng, bkgr, roi);
    for (int kind : {1, 2}) {
        // Mean and deviation of a zero gradient are both 0, so the remainder 0 stays below the
        // 0.001 limit and no label appears.
        float_store f = image(12, 9, 7.0f);
        morph_border_preserving(f, bkgr, roi, kind, false, false, 1, 5);
        // Any mix of equal values gives the value back.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_NEAR(f(x, y), 7.0f, kind == 1 ? 0.0f : 1e-5f);
    }
}

TEST(MorphBorderPreserving_Every, step_stays_sharp_inside) {
    // 0 | 100 with diameter 3: the frame's forced 0 labels let the rows next to
    // it mix, everything two pixels from the edge keeps its side's value.
    for (int kind : {1, 2}) {
        const float_store start = step_image(20, 20, 10, 0, 100);
        float_store f = copy_of(start);
        // Pixel (9, 5) is 126 and skips column 10, which is 254, so it sees only zeros. Pixel (9,
        // 1) also reaches (10, 0), whose label is 0 and whose value is 100, and gets mixed.
        morph_border_preserving(f, mask(20, 20, false), mask(20, 20, true), kind, false, false, 1,
                                3);
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x)
                // The Gaussian's weighted mean of equal values may round.
                EXPECT_NEAR(f(x, y), start(x, y), kind == 1 ? 0.0f : 1e-4f)
                    << kind << " at " << x << "," << y;
    }
}

TEST(MorphBorderPreserving_Labels, frame_corners_passes_and_squeeze) {
    const float_store step = step_image(20, 20, 10, 0, 100);
    const bool_store bkgr = mask(20, 20, false), roi = mask(20, 20, true);
    // The row width 20 is fixed here, so this works only for labels of the 20 x 20 images in this
    // test.
    auto at = [](const std::vector<int> &l, int x, int y) { return l[std::size_t(y * 20 + x)]; };
    // The outer frame is never labelled, the step is.
    const std::vector<int> plain = algo::detail::border_labels(step, bkgr, roi, false, false, 3);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(at(plain, k, 0), 0);
        EXPECT_EQ(at(plain, k, 19), 0);
        EXPECT_EQ(at(plain, 0, k), 0);
        EXPECT_EQ(at(plain, 19, k), 0);
    }
    // Column 9 rises by 100 to its maximum and falls by 0 to its minimum, hence 126; column 10 has
    // it the other way round.
    EXPECT_EQ(at(plain, 9, 5), 126);
    EXPECT_EQ(at(plain, 10, 5), 254);
    // Expanding marks the corners 126 and stops after at most h + 1 passes.
    for (int d : {3, 5, 9}) {
        int passes = 0;
        const std::vector<int> grown =
            algo::detail::border_labels(step, bkgr, roi, false, true, d, &passes);
        EXPECT_EQ(at(grown, 0, 0), 126);
        EXPECT_EQ(at(grown, 19, 0), 126);
        EXPECT_EQ(at(grown, 0, 19), 126);
        EXPECT_EQ(at(grown, 19, 19), 126);
        // The band 10 - h .. 9 + h grows one pixel per pass; unlabelled
        // pixels remain, so all h + 1 passes are made.
        const int h = d / 2;
        EXPECT_EQ(passes, h + 1);
        // With d = 9 the band 6 .. 13 grows by 5 passes to column 1, and column 0 stays empty.
        // With d = 3 the band 9 .. 10 grows by 2 to column 7.
        EXPECT_EQ(at(grown, 10 - h - passes, 10), 126);
        EXPECT_EQ(at(grown, 9 - h - passes, 10), 0);
    }
    // A steep ramp between flats: only the ramp passes the threshold, and its
    // erosion and dilation gradients are equal, so every label is 254.
    float_store ramp(20, 20);
    // Values climb by 10 per column from 0 at x = 4 to 100 at x = 14. The gradient is 20 inside
    // and 10 at both ends, which gives mean 10 and deviation about 9.5: 20 just passes, 10 does
    // not.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ramp(x, y) = float(10 * std::clamp(x - 4, 0, 10));
    const std::vector<int> raw = algo::detail::border_labels(ramp, bkgr, roi, false, false, 3);
    const std::vector<int> squeezed =
        algo::detail::border_labels(ramp, bkgr, roi, true, false, 3);
    int labelled = 0;
    for (int v : raw) {
        labelled += v != 0;
        EXPECT_TRUE(v == 0 || v == 254);
    }
    // Without this check, an image with no labels at all would satisfy the loop above and the one
    // below.
    EXPECT_GT(labelled, 0);
    for (int v : squeezed)
        EXPECT_EQ(v, 0);
}

TEST(MorphBorderPreserving_Every, degenerate_calls_change_nothing) {
    std::mt19937 rng(44);
    const float_store start = random_image(9, 8, rng);
    struct Case {
        const char *name;
        int kind, iterations, diameter;
        bool no_processed;
    };
    // Diameter 1 gives h = 0 and -4 gives h = -2; both are below the smallest usable half width of
    // 1.
    const Case cases[] = {{"kind 3", 3, 1, 3, false},      {"kind 0", 0, 1, 3, false},
                          {"zero iterations", 1, 0, 3, false}, {"diameter 1", 2, 1, 1, false},
                          {"diameter -4", 2, 1, -4, false},    {"no processed pixel", 2, 2, 3, true}};
    for (const Case &c : cases) {
        progress_recorder rec;
        float_store f = copy_of(start);
        morph_border_preserving(f, mask(9, 8, c.no_processed), mask(9, 8, true), c.kind, true,
                                true, c.iterations, c.diameter);
        EXPECT_TRUE(same_bits(f, start)) << c.name;
        // Must be an ASSERT, since the next line indexes bars[0].
        ASSERT_EQ(rec.bars.size(), 1u) << c.name;
        EXPECT_EQ(rec.bars[0].destroyed, 1) << c.name;
    }
}

TEST(MorphBorderPreserving_Progress, one_position_per_row_over_all_iterations) {
    std::mt19937 rng(45);
    for (int ny : {1, 7, 13})
        for (int iterations : {1, 3}) {
            progress_recorder rec;
            float_store f = random_image(6, ny, rng);
            morph_border_preserving(f, mask(6, ny, false), mask(6, ny, true), 2, false, false,
                                    iterations, 3);
            ASSERT_EQ(rec.bars.size(), 1u);
            const auto &bar = rec.bars[0];
            EXPECT_TRUE(progress_recorder::filter_bar(bar));
            std::vector<int> expected;
            for (int it = 0; it < iterations; ++it)
                for (int y = 0; y < ny; ++y) {
                    // Rows are numbered through all iterations, and the position is that of the
                    // row about to be done. For ny = 7 and 3 iterations, the second iteration
                    // starts at 7 / 21, which gives 166.67 and rounds to 167. The division is in
                    // float and the scaling in double; changing either can shift a rounded
                    // position.
                    const float q = float(y + it * ny) / float(ny * iterations);
                    expected.push_back(std::min(500, int(double(q) * 500.0 + 0.5)));
                }
            EXPECT_EQ(bar.positions, expected) << ny << " x " << iterations;
        }
}

TEST(MorphBorderPreserving_Every, nan_values_stay_defined) {
    // NaN sorts last in the median and never reads outside the window.
    std::mt19937 rng(46);
    float_store start = random_image(11, 9, rng);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last index is 95, inside the 99 pixels. A step of 5 in rows of 11 moves the NaNs to
    // different columns from row to row.
    for (int k = 0; k < 20; ++k)
        start.data[std::size_t(k * 5)] = nan;
    for (int kind : {1, 2}) {
        float_store f = copy_of(start);
        morph_border_preserving(f, mask(11, 9, false), mask(11, 9, true), kind, true, true, 2, 5);
        EXPECT_EQ(f.size[0], 11);
    }
}

TEST(MorphBorderPreserving_Every, tiny_shapes_equal_plain_form) {
    struct Case {
        int nx, ny;
        bool roi;
    };
    // Diameter 5 makes the window reach past these images on all sides. In the 1 x 5 image with
    // expand, only the two end pixels get 126, so the middle pixel leaves them out of its window.
    // The last case has pixels but none processed.
    const Case cases[] = {{1, 1, true}, {1, 5, true}, {5, 1, true}, {2, 2, true},
                          {0, 0, true}, {4, 3, false}};
    std::mt19937 rng(47);
    for (const Case &c : cases) {
        const float_store start = random_image(c.nx, c.ny, rng);
        const bool_store bkgr = mask(c.nx, c.ny, false), roi = mask(c.nx, c.ny, c.roi);
        for (int kind : {1, 2})
            for (bool change : {false, true}) {
                float_store fast = copy_of(start), slow = copy_of(start);
                morph_border_preserving(fast, bkgr, roi, kind, change, change, 2, 5);
                plain_border_preserving(slow, bkgr, roi, kind, change, change, 2, 5);
                EXPECT_TRUE(same_bits(fast, slow)) << c.nx << "x" << c.ny << " kind " << kind;
            }
    }
}

TEST(MorphBorderPreserving_Every, masks_of_other_sizes_throw_before_any_change) {
    std::mt19937 rng(48);
    const float_store start = random_image(6, 5, rng);
    float_store f = copy_of(start);
    // First the background has the wrong size, then the ROI. Both calls share f, so the final
    // comparison covers them together.
    EXPECT_THROW(morph_border_preserving(f, mask(6, 4, false), mask(6, 5, true), 1, false, false,
                                         1, 3),
                 qor::DimError);
    EXPECT_THROW(morph_border_preserving(f, mask(6, 5, false), mask(7, 5, true), 2, false, false,
                                         1, 3),
                 qor::DimError);
    EXPECT_TRUE(same_bits(f, start));
}
