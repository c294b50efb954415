/*
 * Checks align_image_to_standard, which resamples a picture so that its markers fall on a standard
 * set. Two kinds of evidence are used: a synthetic scene whose warp and brightness are known
 * formulas, and plain_align, a direct pixel-by-pixel form that the tested function must equal bit
 * for bit in its pixel data. The remaining tests cover refusals that must leave the picture alone,
 * tiny images, and calls from several threads. Random input comes from fixed seeds, so a failing
 * case can be repeated.
 */
#include "algorithms/camera/align_image_to_standard.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/spline_image.h"
#include "message_recorder.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Standard -> image: a mild quadratic map.
void warp(double k, double j, double &u, double &v) {
    // The point (100, 50) goes to u = 3 + 101 + 1 + 0.2 = 105.2 and v = -2 + 1.5 + 49.5 + 0.025 =
    // 49.025. The squared terms make order 2 the lowest that can reproduce the map.
    u = 3 + 1.01 * k + 0.02 * j + 2e-5 * k * k;
    v = -2 + 0.015 * k + 0.99 * j + 1e-5 * j * j;
}

// Brightness at an image point, between 65 and 135. It varies slowly, so interpolation between
// pixels stays close to the formula, and it stays well above zero, so a relative tolerance works.
double g(double u, double v) {
    return 100 + 20 * std::sin(u / 23) + 15 * std::cos(v / 31);
}

// A 200 by 160 picture with 30 markers in 5 rows of 6, each standard marker having its warped
// partner at the same index. Pixels follow g in image coordinates, so after alignment the standard
// pixel (k, j) should show g at warp(k, j).
struct scene {
    qor::markersArray standard;
    qor::image img{200, 160};
    scene() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(-4, 4);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 6; ++i) {
                const double x = 20 + 30 * i + jitter(rng), y = 20 + 28 * j + jitter(rng);
                standard.add_xy(x, y, true, 0);
                double u, v;
                warp(x, y, u, v);
                img.markers.add_xy(u, v, true, 0);
            }
        img.name = "picture";
        img.data().name = "wind_on_sens";
        img.fill_background(false);
        img.fill_roi(true);
        for (int y = 0; y < img.ny; ++y)
            for (int x = 0; x < img.nx; ++x)
                img.data()(x, y) = float(g(x, y));
        // A single background pixel off the diagonal, so that a shifted mask or swapped axes would
        // show.
        img.bkgr()(5, 7) = true;
    }
};

// The tests differ only in the order of the polynomial map. Orders outside 0 to 3 are allowed here
// and stand for no map at all.
qor::connect_options order(int o) {
    qor::connect_options c;
    c.connect_method = 1;
    c.alignment_order = o;
    return c;
}

// The alignment written plainly, pixel by pixel through a full copy of the
// image: the reference of the faster form.
bool plain_align(qor::image &img, const qor::markersArray &standard,
                 const qor::connect_options &options) {
    // Coefficients per coordinate of a polynomial in two variables: (n + 1)(n + 2) / 2, which is
    // 10 for order 3. Any other order gives t = 0, the case that identity_order_copies_masks tests
    // with order 7.
    static constexpr int order_terms[] = {1, 3, 6, 10};
    const int t = (options.alignment_order >= 0 && options.alignment_order <= 3)
                      ? order_terms[options.alignment_order]
                      : 0;
    qor::markersArray matched;
    matching::match_result result;
    if (!matching::match_markers(standard, img.markers, options, matched, result))
        return false;
    const int nr = standard.size();
    std::vector<double> sx, sy, ix, iy;
    // Slot r of matched belongs to standard marker r. Both must be active for the pair to enter
    // the fits.
    for (int r = 0; r < nr; ++r)
        if (matched.markers[r].active && standard.markers[r].active) {
            sx.push_back(standard.markers[r].x);
            sy.push_back(standard.markers[r].y);
            ix.push_back(matched.markers[r].x);
            iy.push_back(matched.markers[r].y);
        }
    const int m = int(sx.size());
    // ax and ay lead from standard to image and find the source of each output pixel; bx and by
    // lead back and move the markers. Both are fitted before img is touched, so a false return
    // leaves it unchanged.
    double ax[10], ay[10], bx[10], by[10];
    if (!matching::fit_poly_map(sx, sy, ix, iy, m, t, ax, ay) ||
        !matching::fit_poly_map(ix, iy, sx, sy, m, t, bx, by))
        return false;
    const qor::image copy(img);
    // Both names are taken before recreate_dims and put back after it, so the result carries them
    // whatever that call does to them.
    const std::string image_name = img.get_name(), data_name = img.data().get_name();
    img.recreate_dims(copy.dim_list);
    img.name = image_name;
    img.data().name = data_name;
    spline_image spline;
    spline.assign(copy.data_const(), 2);
    const qor::arrayStore<bool, 2> *cb = copy.has_bkgr() ? &copy.bkgr_const() : nullptr;
    const qor::arrayStore<bool, 2> *cr = copy.has_roi() ? &copy.roi_mask() : nullptr;
    auto at = [&copy](const qor::arrayStore<bool, 2> *mask, bool absent, float fu, float fv,
                      bool &value) {
        // The bounds are the mask's own, which may differ from the image's. A mask 64 wide on an
        // image 69 wide has no value at fu = 66, and the pixel counts as outside.
        const int w = mask ? mask->size[0] : copy.nx, h = mask ? mask->size[1] : copy.ny;
        // The range is tested before the conversion, because turning a float that does not fit
        // into an int is undefined. Truncation goes towards zero, so -0.5 still reads column 0,
        // while -1 is outside.
        if (!(fu > -1.0f && fv > -1.0f && fu < float(w) && fv < float(h)))
            return false;
        const int iu = int(fu), iv = int(fv);
        if (iu >= w || iv >= h)
            return false;
        value = mask ? (*mask)(iu, iv) : absent;
        return true;
    };
    for (int j = 0; j < img.ny; ++j)
        for (int k = 0; k < img.nx; ++k) {
            double u, v;
            matching::poly_map_apply(k, j, ax, ay, t, u, v);
            // The masks are looked up with coordinates rounded to float, the spline with the
            // doubles. The rounding can change the pixel: 4.99999999 becomes 5 as a float and
            // reads column 5, not 4.
            const float fu = float(u), fv = float(v);
            bool value = false;
            // A pixel from outside the source becomes background and leaves the ROI. Inside, a
            // missing background mask counts as clear and a missing ROI as full.
            img.bkgr()(k, j) = at(cb, false, fu, fv, value) ? value : true;
            img.data()(k, j) = float(spline.interpolated_value(u, v));
            img.roi()(k, j) = at(cr, true, fu, fv, value) ? value : false;
        }
    img.markers.clear();
    // The result has one marker per standard marker, in the same order. A slot without an active
    // pair keeps its matched coordinates, unmapped.
    for (int r = 0; r < nr; ++r) {
        double x = matched.markers[r].x, y = matched.markers[r].y;
        if (matched.markers[r].active && standard.markers[r].active)
            matching::poly_map_apply(x, y, bx, by, t, x, y);
        img.markers.add(marker(x, y, 0, 0, true, 0));
    }
    return true;
}

} // namespace

TEST(AlignImageToStandard, equals_the_plain_form) {
    // One generator runs through all the cases, so adding or moving a case changes the random
    // input of those after it.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    // A background mask of another size than the image (mask_dx, mask_dy)
    // has bounds of its own and is not reused for the result. The largest
    // image is read after the matching, the others beside it.
    const struct {
        int nx, ny, order, workers;
        bool masks;
        int mask_dx, mask_dy;
    } cases[] = {
        {97, 61, 3, 1, true, 0, 0},   {97, 61, 3, 3, true, 0, 0},  {131, 77, 2, 3, true, 0, 0},
        {45, 133, 1, 3, true, 0, 0},  {63, 41, 0, 3, true, 0, 0},  {71, 55, 5, 3, true, 0, 0},
        {83, 59, 3, 3, false, 0, 0},  {1, 1, 0, 3, true, 0, 0},    {3, 90, 1, 2, true, 0, 0},
        {77, 2, 1, 3, true, 0, 0},    {69, 53, 3, 3, true, -5, 4}, {69, 53, 2, 1, true, 6, -3},
        {1100, 960, 3, 3, true, 0, 0}};
    for (const auto &c : cases) {
        qor::image img;
        img.create({c.nx, c.ny}, true, c.masks, c.masks, 5);
        img.data().name = "random";
        if (c.mask_dx != 0 || c.mask_dy != 0)
            img.bkgr().init({c.nx + c.mask_dx, c.ny + c.mask_dy});
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x) {
                img.data()(x, y) = float(unit(rng) * 200 - 50);
                if (c.masks)
                    img.roi()(x, y) = unit(rng) < 0.8;
            }
        // Runs over the mask's own size, which differs from the image's in the cases with mask_dx
        // and mask_dy.
        if (c.masks)
            for (int y = 0; y < img.bkgr().size[1]; ++y)
                for (int x = 0; x < img.bkgr().size[0]; ++x)
                    img.bkgr()(x, y) = unit(rng) < 0.2;
        qor::markersArray standard;
        // Fourteen pairs are more than the 10 coefficients of a cubic need. The noise in u keeps
        // the markers from fitting the map exactly.
        for (int r = 0; r < 14; ++r) {
            const double x = unit(rng) * c.nx, y = unit(rng) * c.ny;
            standard.add_xy(x, y, true, 0);
            double u, v;
            warp(x, y, u, v);
            img.markers.add_xy(u + unit(rng) * 0.2, v, true, 0);
        }
        // Copied before the call below changes img, so both forms start from the same input.
        qor::image plain(img);
        plain.data().name = "random";
        const qor::connect_options options = order(c.order);
        algo::detail::force_row_workers(c.workers);
        const bool fast = align_image_to_standard(img, standard, options, false);
        // Set back before the first assertion, which could otherwise leave the test with the
        // forced number of workers still in place for later tests.
        algo::detail::force_row_workers(0);
        ASSERT_EQ(fast, plain_align(plain, standard, options)) << c.nx << " " << c.ny;
        // Both forms refused, so there is no result to compare.
        if (!fast)
            continue;
        ASSERT_EQ(img.nx, plain.nx);
        ASSERT_EQ(img.ny, plain.ny);
        ASSERT_EQ(img.bkgr().size[0], c.nx);
        ASSERT_EQ(img.bkgr().size[1], c.ny);
        EXPECT_EQ(img.data().name, plain.data().name);
        EXPECT_EQ(img.bkgr().name, plain.bkgr().name);
        EXPECT_EQ(img.roi().name, plain.roi().name);
        for (int y = 0; y < c.ny; ++y) {
            // Compares bytes, not values: 0.0 and -0.0 would differ, while NaNs with the same bits
            // are equal.
            ASSERT_EQ(std::memcmp(img.data().row(y), plain.data().row(y), sizeof(float) * c.nx), 0)
                << c.nx << " " << y;
            for (int x = 0; x < c.nx; ++x) {
                ASSERT_EQ(img.bkgr()(x, y), plain.bkgr()(x, y)) << c.nx << " " << x << " " << y;
                ASSERT_EQ(img.roi()(x, y), plain.roi()(x, y)) << c.nx << " " << x << " " << y;
            }
        }
        ASSERT_EQ(img.markers.size(), plain.markers.size());
        for (int r = 0; r < img.markers.size(); ++r) {
            EXPECT_EQ(img.markers.markers[r].x, plain.markers.markers[r].x);
            EXPECT_EQ(img.markers.markers[r].y, plain.markers.markers[r].y);
        }
    }
}

TEST(AlignImageToStandard, quadratic_warp_is_undone) {
    scene s;
    varnok_test::log_capture log;
    ASSERT_TRUE(align_image_to_standard(s.img, s.standard, order(2), false));
    EXPECT_EQ(log.texts(4),
              (std::vector<std::string>{"Markers Connection:wind_on_sens", "Number of markers:30",
                                        "Number of standard markers = 30"}));
    EXPECT_EQ(s.img.get_name(), "picture");
    EXPECT_EQ(s.img.data().get_name(), "wind_on_sens");
    ASSERT_EQ(s.img.markers.size(), 30);
    // The inverse of a quadratic map is not itself quadratic, so the fitted way back brings
    // markers near the standard ones, not exactly onto them.
    for (int r = 0; r < 30; ++r) {
        EXPECT_NEAR(s.img.markers.markers[r].x, s.standard.markers[r].x, 0.01);
        EXPECT_NEAR(s.img.markers.markers[r].y, s.standard.markers[r].y, 0.01);
        EXPECT_EQ(s.img.markers.markers[r].id, r + 1);
    }
    // The border is left out so that each source point lies inside the picture: (5, 5) reads about
    // (8.2, 3.0) and (179, 139) about (187.2, 138.5).
    for (int j = 5; j < 140; ++j)
        for (int k = 5; k < 180; ++k) {
            double u, v;
            warp(k, j, u, v);
            ASSERT_NEAR(s.img.data()(k, j), g(u, v), 0.01 * g(u, v)) << k << " " << j;
        }
    // Pixels mapped outside the copy are background and outside the ROI.
    double u, v;
    // Gives u of about 208, past the 200 columns, and v of about 158.6, still inside. The
    // assertion on u keeps the check meaningful if warp is changed.
    warp(199, 159, u, v);
    ASSERT_GT(u, 200);
    EXPECT_TRUE(s.img.bkgr()(199, 159));
    EXPECT_FALSE(s.img.roi()(199, 159));
}

TEST(AlignImageToStandard, identity_order_copies_masks) {
    scene s;
    const qor::image before(s.img);
    // Order 7 has no polynomial, so each pixel reads its own place. The values pass through the
    // spline and get a small tolerance; the masks must be equal.
    ASSERT_TRUE(align_image_to_standard(s.img, s.standard, order(7), false));
    for (int j = 0; j < s.img.ny; ++j)
        for (int k = 0; k < s.img.nx; ++k) {
            ASSERT_NEAR(s.img.data()(k, j), before.data_const()(k, j), 1e-3);
            ASSERT_EQ(s.img.bkgr()(k, j), before.bkgr_const()(k, j));
            ASSERT_TRUE(s.img.roi()(k, j));
        }
    EXPECT_EQ(s.img.markers.markers[4].x, before.markers.markers[4].x);
}

TEST(AlignImageToStandard, unchanged_cases) {
    {
        scene s;
        message_recorder shown;
        // Answers No to the dialog, which must return false and leave pixels and markers as they
        // were.
        shown.answer = false;
        const float value = s.img.data()(50, 50);
        EXPECT_FALSE(align_image_to_standard(s.img, s.standard, order(1), true));
        ASSERT_EQ(shown.texts.size(), 1u);
        // rfind from position 0 tests for a prefix; the error value that follows is left open.
        EXPECT_EQ(shown.texts[0].rfind("Markers Connection:    wind_on_sens\n\nNumber of standard "
                                       "markers = 30\nNumber of pairs = 30\n\nMean-square error = ",
                                       0),
                  0u)
            << shown.texts[0];
        EXPECT_EQ(s.img.data()(50, 50), value);
        // A new scene has the same markers, because its generator starts from a fixed seed.
        EXPECT_EQ(s.img.markers.markers[0].x, scene().img.markers.markers[0].x);
    }
    {
        // Cubic maps from 9 pairs (mended): unchanged, false, a W entry. The
        // matching fits 12 pairs; three standard markers are inactive.
        scene s;
        qor::markersArray nine, image_nine;
        // Takes every second marker, 0 to 22. Nine of the twelve stay active in the standard set,
        // one fewer than the 10 coefficients of a cubic map.
        for (int r = 0; r < 12; ++r) {
            nine.markers.push_back(s.standard.markers[r * 2]);
            nine.markers.back().active = r >= 3;
            image_nine.markers.push_back(s.img.markers.markers[r * 2]);
        }
        s.img.markers = image_nine;
        const float value = s.img.data()(50, 50);
        varnok_test::log_capture log;
        EXPECT_FALSE(align_image_to_standard(s.img, nine, order(3), false));
        EXPECT_EQ(s.img.data()(50, 50), value);
        EXPECT_EQ(log.texts(2).size(), 1u);
    }
    for (auto [nx, ny] : {std::pair{1, 1}, std::pair{2, 3}}) {
        qor::image tiny(nx, ny);
        tiny.fill_data(1);
        tiny.fill_background(false);
        EXPECT_FALSE(align_image_to_standard(tiny, qor::markersArray{}, order(1), false));
        tiny.markers.add_xy(0, 0, true, 0);
        tiny.markers.add_xy(1, 2, true, 0);
        qor::markersArray two;
        two.add_xy(0, 0, true, 0);
        two.add_xy(1, 2, true, 0);
        // The result is not checked: the call only has to come through with two markers, one of
        // which lies outside the 1 by 1 image.
        align_image_to_standard(tiny, two, order(0), false);
    }
}

// Calls from several threads at once: the source of each is read beside its
// matching on the kept thread, or on a thread of its own while another call
// holds that one, and each result equals the plain form.
TEST(AlignImageToStandard, concurrent_calls_equal_the_plain_form) {
    const int sizes[][2] = {{97, 61}, {131, 77}, {45, 133}, {63, 41}};
    constexpr int count = 4, rounds = 3;
    std::vector<qor::image> inputs(count);
    std::vector<qor::markersArray> standards(count);
    for (int c = 0; c < count; ++c) {
        // A seed and a size for each input, so a result mixed up between threads would not match
        // its plain form.
        std::mt19937 rng(unsigned(c + 21));
        std::uniform_real_distribution<double> unit(0, 1);
        const int nx = sizes[c][0], ny = sizes[c][1];
        qor::image &img = inputs[std::size_t(c)];
        img.create({nx, ny}, true, true, true, 5);
        img.data().name = "random";
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                img.data()(x, y) = float(unit(rng) * 200 - 50);
                img.roi()(x, y) = unit(rng) < 0.8;
                img.bkgr()(x, y) = unit(rng) < 0.2;
            }
        for (int r = 0; r < 14; ++r) {
            const double x = unit(rng) * nx, y = unit(rng) * ny;
            standards[std::size_t(c)].add_xy(x, y, true, 0);
            double u, v;
            warp(x, y, u, v);
            img.markers.add_xy(u + unit(rng) * 0.2, v, true, 0);
        }
    }
    const qor::connect_options options = order(3);
    std::vector<std::vector<qor::image>> results(count);
    std::vector<int> aligned(count, 0);
    {
        // The threads share inputs and standards for reading, and each writes only to its own slot
        // of aligned and results, so no lock is needed. The jthreads join at the end of this
        // block, before anything is checked.
        std::vector<std::jthread> threads;
        for (int c = 0; c < count; ++c)
            threads.emplace_back([&, c] {
                for (int k = 0; k < rounds; ++k) {
                    // Each round starts from a new copy, since the alignment changes the picture
                    // it is given.
                    qor::image img(inputs[std::size_t(c)]);
                    img.data().name = "random";
                    aligned[std::size_t(c)] +=
                        align_image_to_standard(img, standards[std::size_t(c)], options, false);
                    results[std::size_t(c)].push_back(std::move(img));
                }
            });
    }
    for (int c = 0; c < count; ++c) {
        qor::image plain(inputs[std::size_t(c)]);
        plain.data().name = "random";
        // Unlike the single-threaded comparison, a refusal is not accepted here: the plain form
        // and all three rounds must succeed.
        ASSERT_TRUE(plain_align(plain, standards[std::size_t(c)], options));
        ASSERT_EQ(aligned[std::size_t(c)], rounds);
        for (const qor::image &img : results[std::size_t(c)]) {
            ASSERT_EQ(img.nx, plain.nx);
            ASSERT_EQ(img.ny, plain.ny);
            for (int y = 0; y < plain.ny; ++y) {
                ASSERT_EQ(std::memcmp(img.data_const().row(y), plain.data().row(y),
                                      sizeof(float) * plain.nx),
                          0)
                    << c << " " << y;
                for (int x = 0; x < plain.nx; ++x) {
                    ASSERT_EQ(img.bkgr_const()(x, y), plain.bkgr()(x, y))
                        << c << " " << x << " " << y;
                    ASSERT_EQ(img.roi_mask()(x, y), plain.roi()(x, y)) << c << " " << x << " " << y;
                }
            }
        }
    }
}
