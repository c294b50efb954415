/*
 * Aligns synthetic image pairs with a known displacement and compares the measured fields with it.
 * An image_pair makes both images from one texture and fills the parameters that the pyramid and
 * multiscale procedures read; these put field, warped image and description into a fenwa_result.
 * Later tests rebuild the expected output from the lower-level steps or from a second run with one
 * setting changed. Since parameters are reused within a test, each change stays in force until it
 * is set again.
 */
#include "fenwa/alignment.h"
#include "fenwa/field_ops.h"
#include "texture_fixtures.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace fenwa_test;
using vec2 = qor::idx<2, float>;

namespace {

// Owns the two images, while p holds bare pointers to them, so p must not be used after the pair
// is gone.
struct image_pair {
    std::unique_ptr<qor::image> reference, distorted;
    fenwa::fenwa_params p;
    image_pair(int nx, int ny, const texture &t, const motion &u, double noise, unsigned seed) {
        reference = image_of(sample_bitmap(nx, ny, t, noise, seed));
        // The next seed gives the second image noise of its own; equal noise in both would itself
        // correlate at zero shift.
        distorted = image_of(distorted_bitmap(nx, ny, t, u, noise, seed + 1));
        // The defaults must come first, since the assignments below replace some of them.
        fenwa::init_fenwa_params(p);
        p.reference = reference.get();
        p.distorted = distorted.get();
        // Compensation subtracts a common shift from the field, which would spoil a comparison
        // with the known motion.
        p.markerCompensation = false;
    }
};

// Root mean square difference over the pixels at least margin away from the border. Background
// flags are not consulted. The margin must be less than half of each side, or n stays 0 and the
// division gives no number.
double image_rms(const qor::image &a, const qor::image &b, int margin) {
    double s = 0;
    int n = 0;
    for (int y = margin; y < a.ny - margin; ++y)
        for (int x = margin; x < a.nx - margin; ++x) {
            s += std::pow(double(a.data_const()(x, y)) - b.data_const()(x, y), 2);
            ++n;
        }
    return std::sqrt(s / n);
}

// Compares values bit by bit, so even a tiny rounding difference counts. The count is tested first
// because both memcmp calls rely on it for their length; the flags are compared as one byte per
// pixel.
bool same_stores(const qor::image &a, const qor::image &b) {
    const auto &da = a.data_const(), &db = b.data_const();
    return da.count == db.count && std::memcmp(da.data, db.data, da.count * sizeof(float)) == 0 &&
           std::memcmp(a.bkgr_const().data, b.bkgr_const().data, da.count) == 0;
}

} // namespace

TEST(Fenwa_Pyramid, recovers_a_smooth_field_of_three_pixels) {
    const int n = 512;
    const texture t(41, 2.0, 150);
    const motion u = wavy(3.0, 700.0);
    image_pair ip(n, n, t, u, 1.0, 41);
    struct run_case {
        int iterations;
        bool phase;
    };
    // Phase correlation (the default) at one level as well: its cells are
    // tapered, so their edges no longer pull the peak to no shift.
    const run_case cases[] = {{1, false}, {1, true}, {3, true}, {3, false}};
    for (const run_case &c : cases) {
        ip.p.iterations = c.iterations;
        ip.p.phaseConvolve = c.phase;
        fenwa::fenwa_result r;
        fenwa::fenwa_pyramid_align(ip.p, r);
        const field_errors e = compare(*r.field, 8, 16, n, n, u);
        const double diff = image_rms(*r.image, *ip.reference, 16);
        // Measured for the printout only; no expectation depends on it.
        const double before = image_rms(*ip.distorted, *ip.reference, 16);
        std::printf("Pyramid iterations %d, %s: %d nodes, rms field error %.4f px, worst %.4f "
                    "px; image rms difference %.3f (%.2f %% of 200), %.3f before\n",
                    c.iterations, c.phase ? "phase" : "plain", e.compared, e.rms, e.worst, diff,
                    diff / 2.0, before);
        // At a step of 8, 512 x 512 pixels give about 64 x 64 = 4096 nodes. The lower limit keeps
        // a small error from being reached by losing most of them.
        EXPECT_GT(e.compared, 3000);
        EXPECT_LT(e.rms, 0.1);
        // The limit is 4 grey levels. The printout shows the same ratio as a percentage: diff / 2
        // equals 100 * diff / 200.
        EXPECT_LT(diff, 0.02 * 200);
    }
}

// The bitmap forms: the field into a maps record, the warp, and the ratio.
TEST(Fenwa_Pyramid, align_bitmaps_and_align_and_warp_on_a_shifted_pair) {
    // Neither side is a multiple of the step or the cell, and both are odd, so the two levels have
    // to cope with remainders.
    const int nx = 133, ny = 119;
    const texture t(43, 2.0, 150);
    const motion u = constant_shift(1.3, -0.6);
    // The offset raises the brightness of the reference, which is the divisor of the ratio checked
    // below.
    const auto bright = [&](double x, double y) { return 300.0 + t(x, y); };
    const masked_map<float> ref = sample_bitmap(nx, ny, bright, 1.0, 43);
    // Sampling at (x - 1.3, y + 0.6) moves the content by (1.3, -0.6), the shift in u: pixel (10,
    // 10) shows what the reference has at (8.7, 10.6).
    const masked_map<float> dis = sample_bitmap(
        nx, ny, [&](double x, double y) { return bright(x - 1.3, y + 0.6); }, 1.0, 44);
    fenwa::fenwa_pyramid py;
    py.init({nx, ny}, 16, 8, 2, true, true, true, true);
    displacement_maps maps;
    py.align_bitmaps(ref, dis, maps);
    const field_errors e = compare(maps.maps[2], 8, 16, nx, ny, u);
    std::printf("align_bitmaps, 2 levels: %d nodes, rms error %.4f px, worst %.4f px\n", e.compared,
                e.rms, e.worst);
    EXPECT_GT(e.compared, 100);
    EXPECT_LT(e.rms, 0.1);
    EXPECT_EQ(maps.x_scale, 8.0f);
    EXPECT_EQ(maps.y_scale, 8.0f);

    masked_map<float> plain, ratio;
    // The two calls differ in the last flag alone, so dividing the plain result by the reference
    // must give the ratio.
    py.align_and_warp(ref, dis, plain, maps, false);
    py.align_and_warp(ref, dis, ratio, maps, true);
    int valid = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!plain.background(x, y) && !ratio.background(x, y)) {
                ++valid;
                EXPECT_FLOAT_EQ(ratio.values(x, y), plain.values(x, y) / ref.values(x, y));
            }
    // Without this the loop would pass with no pixel compared. More than 7913 of the 15827 pixels
    // must be valid in both.
    EXPECT_GT(valid, nx * ny / 2);
    // One column fewer than the size given to init is enough to be refused.
    const masked_map<float> other = blank_bitmap(nx - 1, ny);
    EXPECT_THROW(py.align_bitmaps(other, dis, maps), qor::IndexError);
}

TEST(Fenwa_Procedures, one_level_fields_descriptions_and_maps) {
    const texture t(42, 1.5, 150);
    image_pair ip(131, 101, t, constant_shift(0.4, -0.3), 1.0, 42);
    ip.p.iterations = 1;
    varnok_test::log_capture log;
    fenwa::fenwa_result pr, mr;
    fenwa::fenwa_pyramid_align(ip.p, pr);
    fenwa::fenwa_multiscale_align(ip.p, mr);
    EXPECT_EQ(pr.description, "Pyramid Fenwa stepSize=8 cell=16 iter=1 of=1");
    EXPECT_EQ(mr.description, "Multiscale Fenwa stepSize=8 cell=16 iter=1 of=1");
    EXPECT_TRUE(log.contains("Fenwa Init: step=8 cellSize=16 steps=1"));
    // Pyramid: the measured field as it is; Multiscale: its 5 x 5 fill.
    masked_map<float> ref(ip.reference->data_const(), ip.reference->bkgr_const(), true);
    masked_map<float> dis(ip.distorted->data_const(), ip.distorted->bkgr_const(), true);
    // The procedures correct their inputs before measuring, so the copies used for the expected
    // field need the same step first.
    fenwa::apply_corrections(ip.p, ref, dis); // level 0: the few negative pixels go
    fenwa::cell_aligner al(131, 101, 16, 8);
    masked_vector_map measured, filled;
    al.measure_field(ref, dis, measured, true, true, true);
    fenwa::fill_field_5x5(al, measured, filled);
    // The address tells which result is at hand, and so whether the raw or the filled field is
    // expected.
    for (const auto *pair : {&pr, &mr}) {
        const masked_vector_map &want = pair == &pr ? measured : filled;
        const masked_vector_map &got = *pair->field;
        ASSERT_EQ(got.nx(), want.nx());
        for (int v = 0; v < got.ny(); ++v)
            for (int k = 0; k < got.nx(); ++k) {
                // Pyramid also drops grid points on background pixels.
                const bool dropped = pair == &pr && ref.background(k * 8, v * 8);
                EXPECT_EQ(got.background(k, v), want.background(k, v) || dropped) << k << "," << v;
                // Values are compared at valid nodes only; what is stored under a background flag
                // is not part of the check.
                if (!got.background(k, v))
                    EXPECT_EQ(got.values(k, v), want.values(k, v)) << k << "," << v;
            }
        EXPECT_EQ(pair->step, 8);
        const auto &maps = pair->image->displacement_maps();
        EXPECT_EQ(maps.x_scale, 8.0f);
        EXPECT_EQ(maps.maps[2].nx(), got.nx());
    }
    // Not aligning: the corrected distorted image, an empty map, no Pyramid description.
    ip.p.alignImage = false;
    ip.p.backgroundLevel = 100.0f;
    fenwa::fenwa_result pn, mn;
    fenwa::fenwa_pyramid_align(ip.p, pn);
    fenwa::fenwa_multiscale_align(ip.p, mn);
    EXPECT_EQ(pn.description, "");
    EXPECT_EQ(mn.description, "Multiscale Fenwa stepSize=8 cell=16 iter=1 of=1");
    // Builds the expected image on a copy: pixels below 100 become background but keep their
    // values, and one of exactly 100 stays valid.
    qor::image corrected(*ip.distorted);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 131; ++x)
            if (corrected.data()(x, y) < 100.0f)
                corrected.bkgr()(x, y) = true;
    for (const auto *r : {&pn, &mn}) {
        EXPECT_TRUE(same_stores(*r->image, corrected));
        // The map has no nodes, yet the scale is still set to the step.
        EXPECT_EQ(r->image->displacement_maps().maps[2].nx(), 0);
        EXPECT_EQ(r->image->displacement_maps().y_scale, 8.0f);
    }
}

TEST(Fenwa_Procedures, marker_compensation_logs_subtracts_and_reports) {
    const texture t(43, 1.5, 150);
    image_pair ip(120, 96, t, constant_shift(1.0, 0.5), 0.5, 43);
    ip.p.markerCompensation = true;
    const std::string report = testing::TempDir() + "fenwa_compensation.csv";
    ip.p.compensationFile = report;
    ip.reference->markers.add_xy(40, 40, true, 1);
    ip.reference->markers.add_xy(80, 56, true, 2);
    ip.reference->markers.add_xy(3000, 3000, true, 3); // no cell near it
    ip.p.iterations = 1;
    fenwa::fenwa_result plain;
    // The first run, without compensation, is the baseline from which the subtracted shift is
    // worked out.
    ip.p.markerCompensation = false;
    fenwa::fenwa_pyramid_align(ip.p, plain);
    ip.p.markerCompensation = true;
    varnok_test::log_capture log;
    fenwa::fenwa_result r;
    fenwa::fenwa_pyramid_align(ip.p, r);
    EXPECT_TRUE(log.contains("Calculating compensation"));
    // The number counts cells: two markers with 3 x 3 cells each make 18, and the far one adds
    // none.
    EXPECT_TRUE(log.contains("using 18 markers"));
    EXPECT_TRUE(log.contains("Sx="));
    EXPECT_NE(r.description.find("Pyramid Fenwa stepSize=8 cell=16 iter=1 of=1 sx="),
              std::string::npos);
    // Every valid cell moved by the same (sx, sy), near the common shift.
    float sx = 0, sy = 0;
    bool first = true;
    for (int v = 0; v < r.field->ny(); ++v)
        for (int k = 0; k < r.field->nx(); ++k) {
            if (r.field->background(k, v))
                continue;
            const float ex = plain.field->values(k, v)[0] - r.field->values(k, v)[0];
            const float ey = plain.field->values(k, v)[1] - r.field->values(k, v)[1];
            // The first valid cell supplies the shift, and the cells after it must agree with it.
            if (first) {
                sx = ex;
                sy = ey;
                first = false;
            }
            EXPECT_FLOAT_EQ(ex, sx);
            EXPECT_FLOAT_EQ(ey, sy);
        }
    // (sx, sy) is the mean of the 3 x 3 cells around the two near markers.
    double mx = 0, my = 0;
    // At a step of 8 the markers fall on nodes (5, 5) and (10, 7). Dividing each addend by 18
    // makes the sums means.
    for (auto [x, y] : {std::pair{40, 40}, std::pair{80, 56}})
        for (int l = -1; l <= 1; ++l)
            for (int m = -1; m <= 1; ++m) {
                mx += plain.field->values(x / 8 + m, y / 8 + l)[0] / 18.0;
                my += plain.field->values(x / 8 + m, y / 8 + l)[1] / 18.0;
            }
    EXPECT_NEAR(sx, mx, 1e-5);
    EXPECT_NEAR(sy, my, 1e-5);
    std::ifstream in(report);
    std::string header, line1, line2, line3;
    std::getline(in, header);
    std::getline(in, line1);
    std::getline(in, line2);
    EXPECT_EQ(header, "x,y,dx,dy");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the measured shift open.
    EXPECT_EQ(line1.rfind("40.000000,40.000000,", 0), 0u);
    EXPECT_EQ(line2.rfind("80.000000,56.000000,", 0), 0u);
    // A third row must be missing, as the far marker has no cells to report.
    EXPECT_FALSE(std::getline(in, line3));
    std::filesystem::remove(report);

    // Only a far marker: 0 markers and the field left; an unopenable report is silent.
    ip.reference->markers.clear();
    // With no cell near the marker the mean has nothing to average; the expected shift is zero,
    // and the field must equal the baseline exactly.
    ip.reference->markers.add_xy(3000, 3000, true, 1);
    ip.p.compensationFile = "/nonexistent-dir/fenwa.csv";
    varnok_test::log_capture log2;
    fenwa::fenwa_result far;
    fenwa::fenwa_pyramid_align(ip.p, far);
    EXPECT_TRUE(log2.contains("using 0 markers"));
    EXPECT_TRUE(log2.contains("Sx=0.000000 Sy=0.000000"));
    for (int v = 0; v < far.field->ny(); ++v)
        for (int k = 0; k < far.field->nx(); ++k)
            EXPECT_EQ(far.field->values(k, v), plain.field->values(k, v));
}

TEST(Fenwa_Procedures, failures_and_the_untouched_inputs) {
    const texture t(44, 1.5, 150);
    const motion u = constant_shift(1.6, -0.7);
    image_pair ip(160, 144, t, u, 1.0, 44);
    // A background level above every pixel: nothing measured.
    ip.p.backgroundLevel = 1e6f;
    // Both procedures have the same signature, so one loop runs the same check on each.
    for (auto align : {&fenwa::fenwa_pyramid_align, &fenwa::fenwa_multiscale_align}) {
        fenwa::fenwa_result r;
        align(ip.p, r);
        for (std::uint64_t k = 0; k < r.field->background.count; ++k)
            ASSERT_TRUE(r.field->background.data[k]);
    }
    // Back to zero, or the following runs would again have no pixel to measure.
    ip.p.backgroundLevel = 0.0f;
    // A background image of another size.
    qor::image small(10, 10);
    small.recreate(10, 10);
    ip.p.background = &small;
    for (auto align : {&fenwa::fenwa_pyramid_align, &fenwa::fenwa_multiscale_align}) {
        fenwa::fenwa_result r;
        // Catching by hand allows the error's text to be checked as well; a normal return is
        // reported as a failure.
        try {
            align(ip.p, r);
            ADD_FAILURE() << "no error";
        } catch (const qor::IndexError &e) {
            EXPECT_STREQ(e.what, "Index error!");
        }
    }
    // Multiscale with a background image and 3 iterations leaves the list's
    // images as they were and measures the shift.
    qor::image bg(160, 144);
    bg.recreate(160, 144);
    bg.fill_data(5.0f);
    // Replaces the pointer to the small image before the next run, which needs a background of
    // matching size.
    ip.p.background = &bg;
    ip.p.iterations = 3;
    // Copies taken before the run, to be compared bit by bit afterwards.
    const qor::image ref_before(*ip.reference), dis_before(*ip.distorted);
    fenwa::fenwa_result r;
    fenwa::fenwa_multiscale_align(ip.p, r);
    EXPECT_TRUE(same_stores(*ip.reference, ref_before));
    EXPECT_TRUE(same_stores(*ip.distorted, dis_before));
    const field_errors e = compare(*r.field, 8, 32, 160, 144, u);
    std::printf("Multiscale iterations 3: %d interior nodes, rms error %.4f px\n", e.compared,
                e.rms);
    EXPECT_GT(e.compared, 100);
    EXPECT_LT(e.rms, 0.3);
    // Starting at node 4 leaves out the outer 32 pixels. The grid has about 20 x 18 nodes, and
    // those inside must all be valid.
    for (int v = 4; v < r.field->ny() - 4; ++v)
        for (int k = 4; k < r.field->nx() - 4; ++k)
            EXPECT_FALSE(r.field->background(k, v)) << k << "," << v;
}
