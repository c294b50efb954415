/*
 * Checks filter_image, which cuts values, smooths an image by one of four methods and repairs
 * background pixels, against hand-worked numbers and against two slower references. One reference
 * writes a pass out over the full window; the other cuts a copy and runs a filter object over it
 * pixel by pixel through apply_filter. Both read one image and write another, so applying a
 * reference to its own result gives the two passes of count = 2. The later cases draw random
 * images with holes and force the number of workers and the lane limit, which outlast a call and
 * are therefore reset at the end.
 */
#include "algorithms/camera/filter_image.h"

#include "../src/filter_window_rows.h"
#include "algorithms/camera/filter_template.h"
#include "algorithms/core/row_workers.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "image_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

qor::image flat_image(int nx, int ny, float v) {
    qor::image img(nx, ny);
    img.fill_data(v);
    img.fill_background(false);
    img.fill_roi(true);
    return img;
}

// Values row by row.
qor::image image_of(int nx, int ny, std::initializer_list<float> values) {
    // The list must hold at least nx * ny values: the iterator is advanced once per pixel and is
    // not tested against the end.
    qor::image img = flat_image(nx, ny, 0);
    auto it = values.begin();
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            img.data()(x, y) = *it++;
    return img;
}

bool same(const qor::image &a, const qor::image &b) {
    return samples::same_pixels(a, b);
}

// Darning is a percentage here, while the filter objects and both reference passes take a
// fraction, so callers divide by 100 for those. Fields not set here keep the defaults of
// filter_options.
qor::filter_options options(int method, int dx, int dy, int darning = 0) {
    qor::filter_options o;
    o.method_id = method;
    o.dx = dx;
    o.dy = dy;
    o.darning = darning;
    return o;
}

// One pass of methods 1, 2 and 4 written out over the full window with bounds
// tests, reading a copy of the image (no threshold cut).
qor::image plain_pass(const qor::image &T, int method, int w, int h, double darning) {
    // Starting from a copy lets a skipped pixel keep its value and flags, and reading only T keeps
    // results already written out of later windows.
    qor::image out(T);
    // Width and height must be odd and at least 3: the loops below visit 2 * hw + 1 columns, and a
    // half width of 0 would divide by zero in the weights.
    const int hw = w / 2, hh = h / 2;
    std::vector<double> weight(std::size_t(w * h));
    for (int ii = 0; ii < h; ++ii)
        for (int jj = 0; jj < w; ++jj) {
            // Offsets are scaled to run from -1 to 1 whatever the window size, so the middle of a
            // side weighs e⁻¹ and a corner e⁻².
            const double a = (jj - hw) / double(hw), b = (ii - hh) / double(hh);
            weight[std::size_t(jj + ii * w)] = std::exp(-a * a - b * b);
        }
    for (int r = 0; r < T.ny; ++r)
        for (int c = 0; c < T.nx; ++c) {
            const bool bg = T.bkgr_const()(c, r);
            // Pixels outside the ROI are left alone, and so are holes when darning is practically
            // 0. Good pixels always go on to be filtered.
            if (!T.roi_mask()(c, r) || (bg && darning <= 0.0005))
                continue;
            std::vector<float> good;
            double n = 0, wsum = 0;
            float fsum = 0;
            int k = 0;
            for (int y = r - hh; y <= r + hh; ++y)
                for (int x = c - hw; x <= c + hw; ++x) {
                    if (x < 0 || y < 0 || x >= T.nx || y >= T.ny)
                        continue;
                    // The index moves on for each position inside the image, holes included, but
                    // not for positions outside it. Near a border the weights are therefore taken
                    // in visiting order and not by place in the window; stepping k before the
                    // bounds test would change every border value of method 2.
                    const double wk = weight[std::size_t(k++)];
                    if (T.bkgr_const()(x, y))
                        continue;
                    const float v = T.data_const()(x, y);
                    good.push_back(v);
                    // Added in float in visiting order, because the flat mean carries the rounding
                    // of exactly that order and the 3 x 3 cases are compared without an error
                    // bound.
                    fsum += v;
                    // For method 2 this is the sum of the weights of good pixels, otherwise their
                    // number. The darning test below uses it in both meanings.
                    n += method == 2 ? wk : 1.0;
                    wsum += wk * v;
                }
            float value = 0;
            if (method == 1 && !good.empty())
                value = fsum / float(good.size());
            if (method == 2 && n > 0)
                value = float(wsum / n);
            if (method == 4 && !good.empty()) {
                // The values must hold no NaN, which would break the ordering std::sort relies on.
                std::sort(good.begin(), good.end());
                value = good[good.size() / 2];
            }
            // The area counts pixels even for method 2, whose weights are at most 1. A Gauss
            // window thus looks partly bad even when every neighbour is good, and needs a higher
            // darning to fill a hole.
            const double area = double(w * h);
            // A window without a good pixel turns even a good pixel into background. In both cases
            // the value in out is not written, so the old one stays under the flag.
            if (n == 0 || (bg && darning <= (area - n) / area)) {
                out.bkgr()(c, r) = true;
                continue;
            }
            out.data()(c, r) = value;
            out.bkgr()(c, r) = false;
        }
    return out;
}

} // namespace

TEST(FilterImage, narrow_windows_change_nothing) {
    for (const auto &[dx, dy] : {std::pair{1, 3}, std::pair{3, 1}, std::pair{0, 0}}) {
        qor::image img = image_of(3, 2, {1, 9, 2, 8, 3, 7});
        qor::filter_options o = options(1, dx, dy);
        // Every one of the six values lies outside 5 to 6, so a cut made before the window size is
        // looked at would show in the comparison.
        o.min_f = 5; // would cut half the pixels
        o.max_f = 6;
        filter_image(img, o);
        EXPECT_TRUE(same(img, image_of(3, 2, {1, 9, 2, 8, 3, 7}))) << dx << ' ' << dy;
    }
}

TEST(FilterImage, even_window_is_raised_to_odd) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(0, 100);
    qor::image img = flat_image(13, 11, 0);
    for (int y = 0; y < img.ny; ++y)
        for (int x = 0; x < img.nx; ++x)
            img.data()(x, y) = value(rng);
    // The 3 x 3 result must differ from the 4 x 4 one; without that check, a filter that ignored
    // its window size would pass as well.
    qor::image four(img), five(img), three(img);
    filter_image(four, options(1, 4, 4));
    filter_image(five, options(1, 5, 5));
    filter_image(three, options(1, 3, 3));
    EXPECT_TRUE(same(four, five));
    EXPECT_FALSE(same(four, three));
    qor::image src(img);
    // The two sides are raised separately: 4 becomes 5 and 3 stays, so the half width is 2 and the
    // area 5 * 3 = 15.
    filter_flat f(src, 4, 3, 0, 0);
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.half_width, 2.0);
    EXPECT_EQ(f.area, 15.0);
}

TEST(FilterImage, threshold_cuts_without_filter) {
    qor::image img = image_of(3, 2, {1, 9, 2, 8, 3, 7});
    img.roi()(0, 0) = false; // outside the ROI: never cut
    qor::filter_options o = options(0, 3, 3);
    o.min_f = 2.5;
    o.max_f = 7.5;
    filter_image(img, o);
    // The two cuts act differently: 9 and 8 are lowered to 7.5 and stay good, while 2 lies below
    // 2.5 and becomes background with its value kept. The 1 would go the same way if it were
    // inside the ROI.
    const float want[] = {1, 7.5f, 2, 7.5f, 3, 7};
    const bool bg[] = {false, false, true, false, false, false};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(img.data()(k % 3, k / 3), want[k]) << k;
        EXPECT_EQ(img.bkgr()(k % 3, k / 3), bg[k]) << k;
    }
}

TEST(FilterImage, darning_rule) {
    struct row {
        int method, darning, neighbours; // good pixels around a hole in a 3 x 3 window
        bool filled;
    };
    // Flat: a share of bad pixels below the darning fills. Gauss: the weight
    // sum 4/e + 4/e² = 2.013 of the eight neighbours against the area 9.
    for (const row r :
         {row{1, 0, 8, false}, row{1, 100, 1, true}, row{1, 100, 0, false}, row{1, 12, 8, true},
          row{1, 11, 8, false}, row{2, 78, 8, true}, row{2, 77, 8, false}, row{4, 100, 1, true}}) {
        qor::image img = flat_image(3, 3, 4);
        img.fill_background(true);
        // Frees the first neighbours in reading order, stepping over the centre k = 4. The loop
        // ends as soon as enough are good.
        for (int k = 0, good = 0; k < 9 && good < r.neighbours; ++k)
            if (k != 4) {
                img.bkgr()(k % 3, k / 3) = false;
                ++good;
            }
        // A value found nowhere else in the image, so that reading -1 afterwards proves the hole
        // was not written.
        img.data()(1, 1) = -1;
        // With eight good neighbours the flat share of bad pixels is 1/9 = 0.111, so 12 fills and
        // 11 does not. For the Gauss it is (9 - 2.013) / 9 = 0.776, so 78 fills and 77 does not.
        filter_image(img, options(r.method, 3, 3, r.darning));
        EXPECT_EQ(!img.bkgr()(1, 1), r.filled) << r.method << ' ' << r.darning;
        EXPECT_FLOAT_EQ(img.data()(1, 1), r.filled ? 4.0f : -1.0f) << r.method << ' ' << r.darning;
    }
}

TEST(FilterImage, window_without_good_pixel_becomes_background) {
    qor::image img = flat_image(5, 1, 2);
    img.bkgr()(0, 0) = img.bkgr()(2, 0) = true;
    qor::filter_options o = options(1, 3, 3);
    // Only the 5 at x = 4 survives the cut. The window of x = 1 reaches from 0 to 2 and finds
    // nothing, so that pixel becomes background but keeps its 2.
    o.min_f = 3; // the cut leaves no good pixel in any window
    img.data()(4, 0) = 5;
    filter_image(img, o);
    EXPECT_TRUE(img.bkgr()(1, 0));
    EXPECT_FLOAT_EQ(img.data()(1, 0), 2.0f);
    EXPECT_FALSE(img.bkgr()(4, 0));
}

TEST(FilterImage, median_takes_the_upper_middle) {
    qor::image img = image_of(2, 2, {4, 1, 3, 2});
    // The 3 x 3 window covers the whole 2 x 2 image from each pixel, so all four sort 1, 2, 3, 4
    // and take index 4 / 2 = 2, which is 3.
    filter_image(img, options(4, 3, 3));
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(img.data()(k % 2, k / 2), 3.0f);
}

TEST(FilterImage, gauss_border_takes_weights_in_visiting_order) {
    qor::image img = image_of(3, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0});
    qor::image src(img);
    filter_gauss g(src, 3, 3, 0, 0);
    float v = 0;
    bool bg = false;
    // At the corner the four visited pixels use the first four weights, which gives about 2.73.
    // Weights taken by place in the window would give the corner itself weight 1 and a result near
    // 1.81.
    g.filtered_value(0, 0, v, bg);
    // (0,0),(1,0),(0,1),(1,1) take w[0..3] = e⁻², e⁻¹, e⁻², e⁻¹.
    const double a = std::exp(-2.0), b = std::exp(-1.0);
    EXPECT_FLOAT_EQ(v, float((a * 1 + b * 2 + a * 3 + b * 4) / (2 * a + 2 * b)));
    EXPECT_FALSE(bg);
}

TEST(FilterImage, fast_gauss_hand_case) {
    // Values 0 .. 8; threshold 50 % gives s = 4, scaled values v / 4.
    qor::image img = image_of(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    qor::filter_options o = options(3, 3, 3);
    o.threshold = 50;
    // Taken before the filter runs, since method 3 works on scaled values and the scaling must not
    // reach another copy of the image.
    qor::image centre(img);
    filter_image(img, o);
    double n = 0, sum = 0;
    int k = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x, ++k) {
            const double w = std::exp(-std::pow(x - 1.0, 2) - std::pow(y - 1.0, 2));
            const double v = (3 * y + x) / 4.0, d = v - 1.0;
            // The weight falls with the scaled difference from the centre, but never below a
            // factor of 1. Here d runs from -1 to 1, so the factor lies between 9 for the corners
            // 0 and 8 and 10 for the centre.
            const double g = w * std::max(1.0, 10 - d * d);
            n += g;
            sum += g * v;
        }
    // The sums are in scaled units, so the factor s = 4 brings the mean back to image values.
    EXPECT_NEAR(img.data()(1, 1), sum * 4 / n, 1e-5);
    // Symmetric window on a plane: the centre keeps its value.
    EXPECT_NEAR(img.data()(1, 1), 4.0, 1e-5);
    EXPECT_EQ(centre.data()(1, 1), 4.0f); // the caller's copies are not scaled
}

TEST(FilterImage, regression_fast_gauss_on_equal_values_keeps_the_cut_copy) {
    // The 3 x 3 pass and the wider ones by rows, on images narrower and wider
    // than the window.
    for (const auto &[nx, ny, w] :
         {std::tuple{4, 3, 3}, std::tuple{4, 3, 5}, std::tuple{9, 7, 5}, std::tuple{4, 3, 9}}) {
        qor::image img = flat_image(nx, ny, 7);
        img.bkgr()(1, 1) = true;
        img.data()(1, 1) = 100;
        img.data()(2, 2) = 1; // cut by min_f
        // After the cut the remaining good values are all 7, which leaves method 3 no range to
        // scale by. The result is then the cut copy itself: both holes stay open with 100 and 1 in
        // them, although darning 100 would otherwise fill them from their neighbours.
        qor::filter_options o = options(3, w, w, 100);
        o.min_f = 5;
        filter_image(img, o);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const bool hole = (x == 1 && y == 1) || (x == 2 && y == 2);
                EXPECT_EQ(img.bkgr()(x, y), hole) << x << ' ' << y << " window " << w;
                EXPECT_EQ(img.data()(x, y), x == 1 && y == 1   ? 100.0f
                                            : x == 2 && y == 2 ? 1.0f
                                                               : 7.0f)
                    << x << ' ' << y << " window " << w;
            }
    }
}

TEST(FilterImage, passes_read_their_copy_and_match_the_plain_form) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-50, 50);
    std::bernoulli_distribution bad(0.2), out(0.1);
    for (const int method : {1, 2, 4})
        for (const auto &[nx, ny, w, h, darning] :
             {std::tuple{17, 13, 3, 3, 0}, std::tuple{9, 21, 5, 3, 60},
              std::tuple{31, 7, 9, 9, 30}}) {
            qor::image img = flat_image(nx, ny, 0);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    img.data()(x, y) = value(rng);
                    img.bkgr()(x, y) = bad(rng);
                    img.roi()(x, y) = !out(rng);
                }
            qor::filter_options o = options(method, w, h, darning);
            o.count = 2;
            // The second pass reads the finished result of the first, including holes already
            // filled. Darning goes in as a fraction here and as a percentage in the options.
            const qor::image want = plain_pass(plain_pass(img, method, w, h, darning / 100.0),
                                               method, w, h, darning / 100.0);
            filter_image(img, o);
            if (method == 4 || w == 3) {
                EXPECT_TRUE(same(img, want)) << method << ' ' << nx << 'x' << ny;
                continue;
            }
            // Wider flat and Gauss windows sum by rows: each pass within
            // (w h + 2) 2^-24 of the largest magnitude, 50.
            const double tol = 2 * (w * h + 2) * 0x1p-24 * 50;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // Stops at the first differing flag, since the value under a wrong flag would
                    // say nothing about the rounding.
                    ASSERT_EQ(img.bkgr()(x, y), want.bkgr_const()(x, y)) << x << ' ' << y;
                    EXPECT_NEAR(img.data()(x, y), want.data_const()(x, y), tol)
                        << method << ' ' << nx << 'x' << ny << " at " << x << ' ' << y;
                }
        }
}

TEST(FilterImage, tiny_images_empty_roi_and_odd_methods) {
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}})
        for (int method = -1; method <= 5; ++method)
            for (const bool empty_roi : {false, true}) {
                qor::image img = flat_image(nx, ny, 3);
                // Gives the 2 x 3 image two different values, and so a range for method 3 to scale
                // by. In the 1 x 1 image this is the only pixel and becomes the hole too.
                img.data()(0, 0) = 1;
                if (empty_roi)
                    img.fill_roi(false);
                img.bkgr()(nx - 1, ny - 1) = true;
                const qor::image before(img);
                filter_image(img, options(method, 9, 9, 100));
                // Methods 0 to 4 with a ROI are only run, under a 9 x 9 window far larger than the
                // image; no result is demanded of them.
                if (empty_roi || method < 0 || method > 4) {
                    EXPECT_TRUE(same(img, before)) << method;
                }
            }
}

TEST(FilterImage, apply_filter_refuses_a_source_of_another_size) {
    qor::image source = flat_image(3, 3, 1), target = flat_image(4, 3, 1);
    // The filter is bound to a source three columns wide, so the fourth column of the target would
    // have no pixel to read.
    filter_flat f(source, 3, 3, 0, 0);
    EXPECT_THROW(apply_filter(target, 0, f), qor::DimError);
}

namespace {

// Bit for bit: values (NaN and the sign of zero included), background and ROI.
bool identical(const qor::image &a, const qor::image &b) {
    // Compares memory row by row, because == would call NaN unequal to itself and -0 equal to 0.
    const auto rows_equal = [&](const auto &p, const auto &q) {
        for (int y = 0; y < a.ny; ++y)
            if (std::memcmp(p.row(y), q.row(y), sizeof(*p.row(y)) * std::size_t(a.nx)) != 0)
                return false;
        return true;
    };
    // The sizes have to be compared first: the row comparison runs over the size of a and would
    // read beyond a smaller b. Likewise both images must have a ROI before the masks are compared.
    return a.nx == b.nx && a.ny == b.ny && rows_equal(a.data_const(), b.data_const()) &&
           rows_equal(a.bkgr_const(), b.bkgr_const()) && a.has_roi() == b.has_roi() &&
           (!a.has_roi() || rows_equal(a.roi_mask(), b.roi_mask()));
}

// One pass the plain way: the image copied and cut, the per-pixel driver
// run with the filter on the copy.
qor::image driver_pass(const qor::image &img, int method, double darning, float lo, float hi) {
    // Only S is cut. The output starts from the uncut image, so pixels the driver skips keep their
    // original values and not the clamped ones.
    qor::image S(img), out(img);
    S.mask_below(lo);
    S.clamp_max(hi);
    std::unique_ptr<filter_template> f;
    if (method == 1)
        f = std::make_unique<filter_flat>(S, 3, 3, darning / 100, 0.1);
    else if (method == 2)
        f = std::make_unique<filter_gauss>(S, 3, 3, darning / 100, 0.1);
    else if (method == 3) {
        // Held by its own type until usable() has been asked, then moved into the base pointer.
        // Without a usable scale the pass returns the cut copy, the same outcome as for equal
        // values above.
        auto g = std::make_unique<filter_gauss3d>(S, 3, 3, darning / 100, 0.1);
        if (!g->usable())
            return S;
        f = std::move(g);
    } else
        f = std::make_unique<filter_median>(S, 3, 3, darning / 100, 0.1);
    apply_filter(out, darning / 100, *f);
    return out;
}

} // namespace

TEST(FilterImage, three_by_three_rows_equal_the_per_pixel_driver) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-50, 50);
    std::uniform_int_distribution<int> special(0, 999);
    constexpr float inf = std::numeric_limits<float>::infinity();
    // sparse: no NaN or -0, many ties (the median's sorted rows); dense: NaN
    // and -0 too (the median's rows that ask the filter); few: rare
    // background and ROI holes, so that long stretches have all-good windows.
    enum family { sparse, dense, few };
    const std::vector<std::pair<int, int>> sizes{{3, 3},   {5, 7},   {33, 17}, {131, 29}, {2, 5},
                                                 {9, 2},   {1, 1},   {1, 6},   {6, 1},    {3, 40},
                                                 {300, 9}, {520, 4}, {259, 3}};
    for (const int workers : {1, 3, 8}) {
        // Stays in force for later calls until it is set again, hence the reset after the loops.
        algo::detail::force_row_workers(workers);
        for (const family fam : {sparse, dense, few})
            for (const int method : {1, 2, 3, 4})
                for (const auto &[nx, ny] : sizes)
                    for (const double darning : {0.0, 40.0, 100.0}) {
                        if (fam != few && nx * ny > 4000)
                            continue;
                        // Rates per thousand, compared with draws from 0 to 999: 3 makes about 0.3
                        // % of the pixels holes, 300 makes 30 %.
                        const int bad = fam == few ? 3 : 300, out = fam == few ? 2 : 150;
                        qor::image img = flat_image(nx, ny, 0);
                        for (int y = 0; y < ny; ++y)
                            for (int x = 0; x < nx; ++x) {
                                const int k = special(rng);
                                // An infinity leaves the fast 3-D Gaussian no scale.
                                const float top = method == 3 ? 7.0f : inf;
                                // One draw k picks the kind of value. Outside the dense family,
                                // 100 to 299 give the integers 0 to 3 (k = 102 gives 2), which
                                // supplies the ties; from 350 on the value is random.
                                img.data()(x, y) = fam != dense ? (k < 50    ? top
                                                                   : k < 100 ? -top
                                                                   : k < 300 ? float(k % 4)
                                                                   : k < 350 ? 0.0f
                                                                             : value(rng))
                                                   : k < 10
                                                       ? std::numeric_limits<float>::quiet_NaN()
                                                   : k < 20 ? inf
                                                   : k < 30 ? -0.0f
                                                            : value(rng);
                                // Rare NaN and infinities in the fast 3-D Gaussian's
                                // all-good stretches too.
                                if (method == 3 && fam == few && k < 6)
                                    img.data()(x, y) = k < 2
                                                           ? std::numeric_limits<float>::quiet_NaN()
                                                       : k < 4 ? inf
                                                               : -inf;
                                img.bkgr()(x, y) = special(rng) < bad;
                                img.roi()(x, y) = special(rng) >= out;
                                // The fast 3-D Gaussian's scale counts the ROI only:
                                // infinities outside it are still taps.
                                if (method == 3 && fam != sparse && std::isinf(img.data()(x, y)))
                                    img.roi()(x, y) = false;
                            }
                        // Only the 33 x 17 size comes here. The pixels are carried over to an
                        // image without a ROI store, and identical() then also checks that the
                        // result still has none.
                        if (nx == 33 && method != 3) { // without an ROI store (min_max needs one)
                            qor::image bare;
                            bare.create(img.size(), true, true, false, 5);
                            bare.data() = img.data_const();
                            bare.bkgr() = img.bkgr_const();
                            img.assign(bare);
                        }
                        // An even image width asks for a window width of 2, which must be raised
                        // to the 3 that driver_pass uses.
                        qor::filter_options o = options(method, nx % 2 ? 3 : 2, 3, darning);
                        // Cuts beyond the float range, which keep the infinities.
                        o.min_f = fam != dense ? -1e39 : -40;
                        o.max_f = fam != dense ? 1e39 : 45;
                        const float lo = fam != dense ? -inf : -40.0f;
                        const float hi = fam != dense ? inf : 45.0f;
                        o.count = 2;
                        // The inner call is the first pass and the outer the second, and each cuts
                        // its own copy again before filtering.
                        const qor::image want = driver_pass(
                            driver_pass(img, method, darning, lo, hi), method, darning, lo, hi);
                        qor::image got(img);
                        filter_image(got, o);
                        EXPECT_TRUE(identical(got, want))
                            << method << ' ' << nx << 'x' << ny << ' ' << darning << ' ' << int(fam)
                            << ' ' << workers;
                    }
    }
    // Ends the forcing, so that cases run later choose their workers as usual.
    algo::detail::force_row_workers(0);
}

// Wide medians: random images of odd sizes with NaN, infinities, -0, ties,
// background and ROI holes, square and oblong windows, two passes; the
// result is the per-pixel filter's, bit for bit.
TEST(FilterImage, wide_medians_equal_the_plain_selection) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> value(-50, 50);
    std::uniform_int_distribution<int> special(0, 999);
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int nx, ny, w, h, bad, out; // bad, out: per thousand
        double darning;
    };
    // Among the shapes are a window as large as the image, one taller than the image (9 rows on
    // 8), an oblong one, and 4 x 4, which is raised to 5 x 5.
    const Case cases[] = {
        {37, 29, 5, 5, 20, 10, 0}, {61, 45, 9, 9, 5, 0, 40},   {23, 41, 7, 7, 100, 50, 100},
        {97, 33, 11, 11, 2, 2, 0}, {19, 27, 9, 5, 20, 10, 30}, {9, 9, 9, 9, 0, 0, 0},
        {13, 8, 9, 9, 10, 0, 0},   {75, 51, 31, 31, 1, 0, 0},  {40, 35, 4, 4, 30, 30, 60},
    };
    for (const Case &c : cases)
        for (const int workers : {1, 3}) {
            algo::detail::force_row_workers(workers);
            qor::image img = flat_image(c.nx, c.ny, 0);
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x) {
                    const int k = special(rng);
                    // Draws below 17 give NaN and the infinities, 17 to 119 the two zeros, and 120
                    // to 399 the integers 0 to 4. More than a third of the values are thus ties or
                    // special, where a selection is most likely to pick another bit pattern.
                    img.data()(x, y) = k < 3     ? std::numeric_limits<float>::quiet_NaN()
                                       : k < 10  ? inf
                                       : k < 17  ? -inf
                                       : k < 60  ? -0.0f
                                       : k < 120 ? 0.0f
                                       : k < 400 ? float(k % 5)
                                                 : value(rng);
                    img.bkgr()(x, y) = special(rng) < c.bad;
                    img.roi()(x, y) = special(rng) >= c.out;
                }
            qor::filter_options o = options(4, c.w, c.h, int(c.darning));
            o.min_f = -1e39; // cuts beyond the float range, which keep the infinities
            o.max_f = 1e39;
            o.count = 2;
            qor::image want(img);
            for (int pass = 0; pass < 2; ++pass) {
                // A fresh copy for each pass: apply_filter writes into want while the filter reads
                // S, so one shared image would mix old and new values.
                qor::image S(want);
                filter_median f(S, c.w, c.h, c.darning / 100, 0);
                apply_filter(want, c.darning / 100, f);
            }
            filter_image(img, o);
            EXPECT_TRUE(identical(img, want)) << c.nx << 'x' << c.ny << ", window " << c.w << 'x'
                                              << c.h << ", workers " << workers;
        }
    algo::detail::force_row_workers(0);
}

// Flat and Gauss windows wider than 3 x 3 sum by rows: against the per-pixel
// filters on random images of odd sizes with background, ROI holes, NaN,
// infinities, -0 and values near the float limit, within the bounds the row
// passes state: the flat mean within (n + 2) * 2^-24 of the window's mean
// magnitude, the Gauss value within a float step plus 2^-40 of the weighted
// mean magnitude; the background verdicts alike, non-finite values alike.
// The 3-D Gauss keeps the per-pixel order of its sums: the same bits. Each
// set of lanes the processor has runs the cases.
TEST(FilterImage, row_passes_stay_within_the_bound_of_the_per_pixel_filters) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> value(-50, 50);
    // Drawn in doubles: the float width of this range overflows to infinity.
    std::uniform_real_distribution<double> huge(-3.3e38, 3.3e38);
    std::uniform_int_distribution<int> special(0, 999);
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int nx, ny, w, h, bad, out, odd; // bad, out, odd (non-finite, -0, huge): per thousand
        double darning;
    };
    // The sizes put the border handling under strain: 5 x 3 lies wholly inside each of its 11 x 11
    // windows, 3 x 57 is wide open in y only, and 1201 x 13 has long rows. Windows 2 x 5 and 4 x 6
    // are raised to 3 x 5 and 5 x 7.
    const Case cases[] = {
        {37, 29, 5, 5, 20, 10, 0, 0},     {61, 45, 9, 9, 5, 0, 3, 40},
        {23, 41, 7, 3, 100, 50, 10, 100}, {97, 33, 31, 31, 2, 2, 0, 0},
        {19, 27, 9, 5, 20, 10, 20, 30},   {9, 9, 9, 9, 0, 0, 0, 0},
        {13, 8, 9, 9, 10, 0, 0, 0},       {5, 3, 11, 11, 0, 0, 0, 0},
        {40, 35, 4, 6, 30, 30, 5, 60},    {3, 57, 3, 11, 50, 0, 5, 0},
        {129, 7, 2, 5, 0, 0, 0, 0},       {51, 49, 15, 7, 1, 0, 0, 10},
        {151, 11, 67, 3, 10, 5, 5, 20},   {83, 21, 11, 7, 0, 3, 8, 0},
        {45, 49, 31, 31, 3, 2, 2, 10},    {1201, 13, 5, 3, 5, 2, 0, 10},
    };
    int checked = 0;
    double worst = 0; // the largest difference as a share of its bound
    for (const int lanes : {2, 1, 0})
        for (const Case &c : cases)
            for (const int method : {1, 2, 3})
                for (const int workers : {1, 3}) {
                    // The limit holds until it is set again, so both settings are made before each
                    // run and put back after the loops.
                    algo::detail::limit_filter_row_lanes(lanes);
                    algo::detail::force_row_workers(workers);
                    qor::image img = flat_image(c.nx, c.ny, 0);
                    for (int y = 0; y < c.ny; ++y)
                        for (int x = 0; x < c.nx; ++x) {
                            const int k = special(rng);
                            // A second draw splits the odd pixels evenly over NaN, the two
                            // infinities, -0 and a huge value; -1 means an ordinary one.
                            const int o = k < c.odd ? special(rng) % 5 : -1;
                            img.data()(x, y) = o == 0   ? std::numeric_limits<float>::quiet_NaN()
                                               : o == 1 ? inf
                                               : o == 2 ? -inf
                                               : o == 3 ? -0.0f
                                               : o == 4 ? float(huge(rng))
                                                        : value(rng);
                            img.bkgr()(x, y) = special(rng) < c.bad;
                            img.roi()(x, y) = special(rng) >= c.out;
                            // A NaN or an infinity inside the ROI leaves the 3-D Gauss
                            // no scale (outside it, windows still read them).
                            if (method == 3 && o >= 0 && o <= 2)
                                img.roi()(x, y) = false;
                        }
                    qor::filter_options o = options(method, c.w, c.h, int(c.darning));
                    // Widths divisible by 3 run with real cuts, the others with limits beyond the
                    // float range, so both ways are covered without another loop.
                    const bool cut = c.nx % 3 == 0;
                    o.min_f = cut ? -40 : -1e39;
                    o.max_f = cut ? 45 : 1e39;
                    qor::image S(img), want(img), got(img);
                    S.mask_below(cut ? -40.0f : -inf);
                    S.clamp_max(cut ? 45.0f : inf);
                    // Stays empty for method 3, which builds its own filter below and leaves the
                    // loop body before f is used. A further method would have to be added here or
                    // leave as early.
                    std::unique_ptr<filter_template> f;
                    if (method == 1)
                        f = std::make_unique<filter_flat>(S, c.w, c.h, c.darning / 100, 0.1);
                    else if (method == 2)
                        f = std::make_unique<filter_gauss>(S, c.w, c.h, c.darning / 100, 0.1);
                    filter_image(got, o);
                    if (method == 3) { // summed in the same order: the same bits
                        filter_gauss3d g(S, c.w, c.h, c.darning / 100, 0.1);
                        // Without a usable scale the expected result is the cut copy, as in
                        // driver_pass.
                        if (g.usable())
                            apply_filter(want, c.darning / 100, g);
                        else
                            want.assign(S);
                        EXPECT_TRUE(identical(got, want)) << c.nx << 'x' << c.ny << ' ' << workers;
                        continue;
                    }
                    apply_filter(want, c.darning / 100, *f);
                    // Taken from the filter and not from the case, because an even side has been
                    // raised by then and the bound must cover the window really used.
                    const int w = f->width, h = f->height;
                    const auto &sd = S.data_const();
                    const auto &sb = S.bkgr_const();
                    for (int y = 0; y < c.ny; ++y)
                        for (int x = 0; x < c.nx; ++x) {
                            const float p = want.data()(x, y), q = got.data()(x, y);
                            ASSERT_EQ(want.bkgr()(x, y), got.bkgr()(x, y)) << x << ' ' << y;
                            // No rounding bound applies to NaN or infinity. Both results must be
                            // NaN, or both the same infinity with the same sign.
                            if (!std::isfinite(p) || !std::isfinite(q)) {
                                EXPECT_TRUE(std::isnan(p) ? std::isnan(q) : p == q)
                                    << p << ' ' << q << " at " << x << ' ' << y;
                                continue;
                            }
                            if (p == q)
                                continue; // also the pixels left alone
                            // The window's mean magnitude, weighted as the filter visits it.
                            double n = 0, m = 0;
                            // Counts positions inside the image in the filter's visiting order, so
                            // that the Gauss weights match near a border. It steps in the loop
                            // head and therefore moves on over background pixels too.
                            std::size_t k = 0;
                            for (int v = std::max(0, y - h / 2); v <= std::min(c.ny - 1, y + h / 2);
                                 ++v)
                                for (int u = std::max(0, x - w / 2);
                                     u <= std::min(c.nx - 1, x + w / 2); ++u, ++k) {
                                    const double g =
                                        method == 1 ? 1.0
                                                    : static_cast<filter_gauss &>(*f).weights()[k];
                                    if (!sb(u, v)) {
                                        n += g;
                                        // Magnitudes are summed because rounding errors grow with
                                        // them. Where positive and negative values cancel, the
                                        // mean may be near 0 while the error is not.
                                        m += g * std::fabs(double(sd(u, v)));
                                    }
                                }
                            const double a = n > 0 ? m / n : 0;
                            // For 25 good pixels of mean magnitude 50 the flat bound is 27 * 50 /
                            // 2^24, about 0.00008. The Gauss bound does not grow with the window:
                            // for a value of 32 its first term is 2^-18, about 0.000004.
                            const double bound =
                                method == 1
                                    ? (n + 2) * 0x1p-24 * a
                                    : 0x1p-23 * std::max(std::fabs(p), std::fabs(q)) + 0x1p-40 * a;
                            const double diff = std::fabs(double(p) - double(q));
                            EXPECT_LE(diff, bound) << method << ' ' << c.nx << 'x' << c.ny << " at "
                                                   << x << ' ' << y << ": " << p << ' ' << q;
                            // A window of zeros has a bound of 0, which would make the share a
                            // division by zero.
                            if (bound > 0)
                                worst = std::max(worst, diff / bound);
                            // Pixels that agree exactly or are not finite have already gone on to
                            // the next, so the printed count covers only finite values that
                            // differ.
                            ++checked;
                        }
                }
    algo::detail::force_row_workers(0);
    algo::detail::limit_filter_row_lanes(2);
    // Where the per-pixel float sum overflows, the row pass gives its infinity.
    qor::image big = flat_image(7, 5, 3e38f), S(big), want(big);
    filter_flat f(S, 5, 5, 0, 0);
    apply_filter(want, 0, f);
    qor::filter_options wide = options(1, 5, 5);
    wide.min_f = -1e39; // no cuts
    wide.max_f = 1e39;
    filter_image(big, wide);
    EXPECT_TRUE(std::isinf(want.data()(3, 2)));
    EXPECT_TRUE(identical(big, want));
    // Only reports how close the row passes come to their bound; the demands themselves are made
    // in the loops above.
    std::printf("row passes: %d values checked, largest difference %.3g of its bound\n", checked,
                worst);
}
