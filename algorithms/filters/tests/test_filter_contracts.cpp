// What the smoothing and noise-removal filters share: fast forms equal to the
// plain transcriptions, the masks, flat regions, degenerate images.
#include "algorithms/core/gauss_filter.h"

#include "api/generic_error.h"
#include "filter_table.h"
#include "image_samples.h"
#include "lane_width_limit.h"
#include "plain_smoothing.h"
#include "row_workers_force.h"
#include "skipped_pixels_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// A filter and its plain transcription, bound to the same arguments, so that a test can run both
// on equal copies of an image and compare the results.
struct pair_case {
    const char *name;
    filters::run_fn fast, plain;
    bool positive = false; // needs positive values
};

// Builds 52 pairs from small argument lists. Each lambda captures by value, because the loop
// variables are gone when the tests call it. Names repeat among the argument sets of a filter, and
// the tests select pairs by these names.
std::vector<pair_case> pairs() {
    std::vector<pair_case> p;
    struct rg {
        int it;
        float d, h;
    };
    // Three argument sets, each with rational on and off, give six pairs. The first element names
    // rg so that the others can be bare braces.
    for (rg a : {rg{2, 1.001f, 10}, rg{1, 5.001f, 30}, rg{1, 31, 50}})
        for (bool rational : {true, false})
            p.push_back({"round_gauss_filter_3d",
                         [=](auto &d, auto &b, auto &r) {
                             round_gauss_filter_3d(d, b, r, a.it, a.d, a.h, rational);
                         },
                         [=](auto &d, auto &b, auto &r) {
                             plain::round_gauss_3d(d, b, r, a.it, a.d, a.h, rational);
                         }});
    // The first tuple fixes the element types for the whole list, here int, double and int.
    for (auto [size_, k_, it_] : {std::tuple{3, 1.5, 2}, {5, 2.0, 1}, {9, 0.7, 2}}) {
        // Copies: clang cannot capture structured bindings.
        const auto size = size_;
        const auto k = k_;
        const auto it = it_;
        p.push_back({"r_sigma_filter",
                     [=](auto &d, auto &b, auto &r) { r_sigma_filter(d, b, r, size, k, it); },
                     [=](auto &d, auto &b, auto &r) { plain::r_sigma(d, b, r, size, k, it); }});
    }
    // The last diameter, 0.2, is smaller than one pixel, while 31 reaches past the edges of the
    // small test images.
    for (auto [dia_, it_] : {std::pair{3.001f, 2}, {7.0f, 1}, {31.0f, 1}, {0.2f, 1}}) {
        const auto dia = dia_;
        const auto it = it_;
        p.push_back({"speckle_cell_filter",
                     [=](auto &d, auto &b, auto &r) { speckle_cell_filter(d, b, r, dia, it); },
                     [=](auto &d, auto &b, auto &r) { plain::speckle_cell(d, b, r, dia, it); }});
    }
    for (auto [dia_, noise_] : {std::pair{3.001f, 0.5f}, {5.001f, 1.2f}}) {
        const auto dia = dia_;
        const auto noise = noise_;
        p.push_back(
            {"speckle_variance_filter",
             [=](auto &d, auto &b, auto &r) { speckle_variance_filter(d, b, r, dia, noise); },
             [=](auto &d, auto &b, auto &r) {
                 // gauss_filter is passed in, so the plain form uses the library's own routine for
                 // that step. A match here is therefore no independent proof of gauss_filter
                 // itself.
                 plain::speckle_variance(d, b, r, dia, noise, gauss_filter);
             }});
    }
    // The lengths include an even one, 4, and the last step, 7, divides neither 90 nor 180.
    for (auto [it_, len_, step_] :
         {std::tuple{2, 5, 90}, {1, 5, 45}, {1, 15, 10}, {1, 7, 1}, {1, 4, 7}}) {
        const auto it = it_;
        const auto len = len_;
        const auto step = step_;
        p.push_back(
            {"min_dispersion_filter",
             [=](auto &d, auto &b, auto &r) { min_dispersion_filter(d, b, r, it, len, step); },
             [=](auto &d, auto &b, auto &r) { plain::min_dispersion(d, b, r, it, len, step); }});
    }
    // Covers the stop argument both as 0 and as 1, the latter with a small and a large criterion.
    for (auto [it_, dia_, stop_, crit_] :
         {std::tuple{3, 3.001f, 0, 0.0f}, {4, 5.001f, 1, 0.001f}, {2, 8.0f, 1, 0.5f}}) {
        const auto it = it_;
        const auto dia = dia_;
        const auto stop = stop_;
        const auto crit = crit_;
        p.push_back(
            {"subdivided_filter",
             [=](auto &d, auto &b, auto &r) { subdivided_filter(d, b, r, it, dia, stop, crit); },
             [=](auto &d, auto &b, auto &r) {
                 // As with the speckle variance pair, the Gaussian step is borrowed and not
                 // transcribed.
                 plain::subdivided(d, b, r, it, dia, stop, crit, gauss_filter);
             }});
    }
    for (auto [it_, size_, sigma_] : {std::tuple{2, 3, 5.0f}, {1, 7, 20.0f}}) {
        const auto it = it_;
        const auto size = size_;
        const auto sigma = sigma_;
        p.push_back({"llmms_filter",
                     [=](auto &d, auto &b, auto &r) { llmms_filter(d, b, r, it, size, sigma); },
                     [=](auto &d, auto &b, auto &r) { plain::llmms(d, b, r, it, size, sigma); }});
    }
    // Five kinds with three argument sets each make 15 pairs, the largest group. The sets vary the
    // pass count, K and the diameter together, so each kind meets an even diameter as well as odd
    // ones.
    for (int kind = 1; kind <= 5; ++kind)
        for (auto [it_, K_, dia_] : {std::tuple{1, 2.0f, 3}, {2, 0.7f, 5}, {1, 6.0f, 8}}) {
            const auto it = it_;
            const auto K = K_;
            const auto dia = dia_;
            p.push_back(
                {"diffusion_filter",
                 [=](auto &d, auto &b, auto &r) { diffusion_filter(d, b, r, it, K, kind, dia); },
                 [=](auto &d, auto &b, auto &r) { plain::diffusion(d, b, r, it, K, kind, dia); }});
        }
    for (auto [it_, dia_] : {std::pair{2, 3.001f}, {1, 7.001f}, {1, 2.4f}}) {
        const auto it = it_;
        const auto dia = dia_;
        p.push_back({"flat_round_filter",
                     [=](auto &d, auto &b, auto &r) { flat_round_filter(d, b, r, it, dia); },
                     [=](auto &d, auto &b, auto &r) { plain::flat_round(d, b, r, it, dia); }});
    }
    // The trailing true in these pairs sets positive, which makes the first test draw values from
    // 1 to 500 in place of the default range.
    for (auto [it_, h_, soft_] : {std::tuple{1, 3, 0.7f}, {2, 10, 1.0f}, {1, 1, 0.3f}}) {
        const auto it = it_;
        const auto h = h_;
        const auto soft = soft_;
        p.push_back({"soft_focus_filter",
                     [=](auto &d, auto &b, auto &r) { soft_focus_filter(d, b, r, it, h, soft); },
                     [=](auto &d, auto &b, auto &r) { plain::soft_focus(d, b, r, it, h, soft); },
                     true});
    }
    // The first set has dy 0, so the case with no extent in the second direction is covered.
    for (auto [it_, dx_, dy_] :
         {std::tuple{2, 3.001f, 0.0f}, {1, 5.001f, 2.5f}, {1, 20.0f, 0.6f}}) {
        const auto it = it_;
        const auto dx = dx_;
        const auto dy = dy_;
        p.push_back(
            {"directional_gauss_core",
             [=](auto &d, auto &b, auto &r) { directional_gauss_core(d, b, r, it, dx, dy); },
             [=](auto &d, auto &b, auto &r) { plain::directional_gauss(d, b, r, it, dx, dy); }});
    }
    // Width 0 is the smallest case, and the others pair an even and an odd width with odd lengths.
    for (auto [it_, len_, width_] : {std::tuple{1, 3, 0}, {2, 5, 2}, {1, 7, 3}}) {
        const auto it = it_;
        const auto len = len_;
        const auto width = width_;
        p.push_back(
            {"directional_median_core",
             [=](auto &d, auto &b, auto &r) { directional_median_core(d, b, r, it, len, width); },
             [=](auto &d, auto &b, auto &r) {
                 plain::directional_median(d, b, r, it, len, width);
             }});
    }
    return p;
}

// Gives the fast and the plain form equal copies of an image and asks for identical bits. Any
// change to a fast form must keep the order of its floating-point operations, since a sum taken in
// another order may differ in the last bit.
TEST(Algorithms_FilterContracts, fast_forms_equal_the_plain_transcriptions) {
    // Odd shapes (the degenerate ones included), masks that leave every pixel
    // processed, most of them or about half, at every lane width.
    std::mt19937 rng(17);
    const std::vector<pair_case> cases = pairs();
    for (int width : {4, 8, 16}) {
        // Holds the limit for one turn of the loop, so each width is tried under its own.
        const lane_width_limit limit(width);
        for (auto [nx, ny] : samples::shapes_with_long_rows())
            for (double p : {1.0, 0.93, 0.55})
                for (const pair_case &c : cases) {
                    // Both are prefix tests. "speckle_cell" does not match
                    // speckle_variance_filter, so ten of the 52 pairs run at all three widths and
                    // the other 42 at 16 only.
                    const bool lanes = std::string(c.name).find("round_gauss") == 0 ||
                                       std::string(c.name).find("speckle_cell") == 0;
                    // Skipping comes before any random draw, so the images at widths 4 and 8 are
                    // not those at 16. Each comparison is still fair, as both forms share one
                    // image.
                    if (width != 16 && !lanes)
                        continue; // only the lane kernels depend on the width
                    const float_store d0 = c.positive ? samples::random_image(nx, ny, rng, 1, 500)
                                                      : samples::random_image(nx, ny, rng);
                    // A pixel must pass both masks, so the share processed is about p * p: all at
                    // 1.0, 86 % at 0.93 and 30 % at 0.55.
                    bool_store b = samples::random_mask(nx, ny, rng, 1 - p);
                    bool_store r = samples::random_mask(nx, ny, rng, p);
                    float_store fast = copy_of(d0), ref = copy_of(d0);
                    // Both forms get the same mask objects, so a fast form that altered them would
                    // give the plain one other input.
                    c.fast(fast, b, r);
                    c.plain(ref, b, r);
                    ASSERT_TRUE(same_bits(fast, ref))
                        << c.name << " " << nx << "x" << ny << " p " << p << " lanes " << width;
                }
    }
}

// Repeats the comparison with the number of row workers forced, for three filters. A result that
// depended on how the rows are split, or on one thread reading what another has written, would
// differ from the plain form.
TEST(Algorithms_FilterContracts, rows_shared_among_threads_give_the_same_results) {
    std::mt19937 rng(19);
    const std::vector<pair_case> cases = pairs();
    for (int workers : {2, 3, 7}) {
        const row_workers_force force(workers);
        // 41 rows do not divide evenly among 2, 3 or 7 workers. The 5 x 3 image has fewer rows
        // than seven workers, so some get none, and the 1 x 9 image has rows of a single pixel.
        for (auto [nx, ny] : {std::pair{67, 41}, {5, 3}, {1, 9}})
            for (const pair_case &c : cases) {
                const std::string name = c.name;
                // Compares whole names, unlike the prefix test above, so a renamed pair would
                // silently drop out of this test.
                if (name != "round_gauss_filter_3d" && name != "speckle_cell_filter" &&
                    name != "min_dispersion_filter")
                    continue;
                const float_store d0 = samples::random_image(nx, ny, rng);
                bool_store b = samples::random_mask(nx, ny, rng, 0.1);
                bool_store r = samples::random_mask(nx, ny, rng, 0.9);
                float_store fast = copy_of(d0), ref = copy_of(d0);
                c.fast(fast, b, r);
                c.plain(ref, b, r);
                ASSERT_TRUE(same_bits(fast, ref))
                    << name << " " << nx << "x" << ny << " " << workers;
            }
    }
}

// Applies the skipped-pixel check to the shared filter table and also requires that the masks come
// back unchanged.
TEST(Algorithms_FilterContracts, skipped_pixels_never_change_nor_steer_the_processed_ones) {
    std::mt19937 rng(23);
    const int nx = 23, ny = 19;
    const bool_store b0 = samples::random_mask(nx, ny, rng, 0.15);
    const bool_store r0 = samples::random_mask(nx, ny, rng, 0.85);
    for (const filters::entry &f : filters::table) {
        if (std::string(f.name) == "quad_warp")
            continue; // it resamples the masks too
        const float_store d0 = samples::random_image(nx, ny, rng, 10, 100);
        // These filters can write to their masks, so they get copies, and b0 and r0 stay as the
        // reference for the comparison below.
        bool_store b = copy_of(b0), r = copy_of(r0);
        expect_skipped_pixels_kept(
            f.name, d0, b0, r0, [&](float_store &d) { f.run(d, b, r); }, f.reads_skipped);
        EXPECT_TRUE(same_bits(b, b0) && same_bits(r, r0)) << f.name;
    }
}

// A weighted mean of equal values is that value, so a flat region shows whether the weights are
// normalised and whether skipped pixels leak in. Only entries marked flat are held to it.
TEST(Algorithms_FilterContracts, a_flat_processed_region_stays_flat) {
    std::mt19937 rng(29);
    const int nx = 31, ny = 27;
    const bool_store b0 = samples::random_mask(nx, ny, rng, 0.1);
    // With this mask all true, a pixel is processed exactly where b0 is false, which is the test
    // used in both loops below.
    const bool_store r0 = filled(nx, ny, true);
    for (const filters::entry &f : filters::table) {
        if (!f.flat)
            continue;
        // Skipped pixels keep these random values from 10 to 100, so reading even one with a
        // noticeable weight would pull a neighbour away from 61.25.
        float_store d = samples::random_image(nx, ny, rng, 10, 100);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!b0(x, y))
                    d(x, y) = 61.25f;
        bool_store b = copy_of(b0), r = copy_of(r0);
        f.run(d, b, r);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!b0(x, y)) {
                    // The tolerance is 61.25 * 2e-6, about 0.00012 or some 32 steps of a float of
                    // this size. It leaves room for rounding in long sums but not for a skipped
                    // neighbour.
                    ASSERT_NEAR(d(x, y), 61.25f, 61.25 * 2e-6) << f.name << " " << x << "," << y;
                }
    }
}

// Runs the whole table on odd shapes with all, about half and none of the pixels processed,
// quad_warp included.
TEST(Algorithms_FilterContracts, degenerate_images_stay_inside_their_stores) {
    // Run under the sanitizers: nothing outside a store is read or written.
    std::mt19937 rng(31);
    for (auto [nx, ny] : samples::odd_shapes)
        for (double p : {1.0, 0.5, 0.0})
            for (const filters::entry &f : filters::table) {
                const float_store d0 = samples::random_image(nx, ny, rng, 1, 100);
                // A share of 0.0 gives a mask with nothing set, so the second mask alone decides
                // what is processed.
                bool_store b = samples::random_mask(nx, ny, rng, 0.0);
                bool_store r = samples::random_mask(nx, ny, rng, p);
                float_store d = copy_of(d0);
                f.run(d, b, r);
                // quad_warp is left out because it resamples the masks along with the image, so an
                // empty mask does not promise an unchanged image.
                if (p == 0.0 && std::string(f.name) != "quad_warp") {
                    EXPECT_TRUE(same_bits(d, d0)) << f.name << " " << nx << "x" << ny;
                }
                // Only NaN is rejected here. As an expectation, it reports every bad value and
                // lets the remaining filters run.
                for (std::uint64_t k = 0; k < d.count; ++k)
                    EXPECT_FALSE(std::isnan(d.data[k])) << f.name << " " << nx << "x" << ny;
            }
}

// The shape check must come before the first write, so a refused call leaves the image bit for bit
// as it was.
TEST(Algorithms_FilterContracts, masks_of_another_shape_are_refused_first) {
    std::mt19937 rng(37);
    const float_store d0 = samples::random_image(6, 5, rng, 1, 100);
    for (const filters::entry &f : filters::table)
        for (auto [bx, by, rx, ry] : {std::tuple{5, 6, 6, 5}, {6, 5, 6, 4}, {0, 0, 6, 5}}) {
            float_store d = copy_of(d0);
            // Named objects rather than temporaries, since the filters in this table take masks
            // that they may change.
            bool_store b = filled(bx, by, false), r = filled(rx, ry, true);
            EXPECT_THROW(f.run(d, b, r), qor::DimError) << f.name;
            EXPECT_TRUE(same_bits(d, d0)) << f.name;
        }
}

} // namespace
