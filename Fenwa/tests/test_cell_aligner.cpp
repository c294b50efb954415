#include "api/generic_error.h"
#include "fenwa/cell_aligner.h"
#include "fenwa/field_ops.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

using namespace fenwa_test;

namespace {

// Plain DFT of store A (forward sign), to read back the product spectrum.
std::vector<std::complex<double>> spectrum_of(const fenwa::complex_store &s) {
    const int n0 = s.size[0], n1 = s.size[1];
    std::vector<std::complex<double>> out(std::size_t(n0 * n1));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n0; ++j) {
            std::complex<double> sum = 0;
            for (int y = 0; y < n1; ++y)
                for (int x = 0; x < n0; ++x)
                    sum += std::complex<double>(s(x, y).re, s(x, y).im) *
                           std::polar(1.0, -2 * M_PI * (double(j * x) / n0 + double(i * y) / n1));
            out[std::size_t(i * n0 + j)] = sum;
        }
    return out;
}

void set_surface(fenwa::fft_correlator &c, int j, int i, float v) {
    const int w = c.width(), h = c.height();
    c.store_a((w + w / 2 + j) % (2 * w), (h + h / 2 + i) % (2 * h)).re = v;
}

} // namespace

TEST(Fenwa_FftCorrelator, identical_images_peak_at_the_surface_centre) {
    const texture t(3);
    const auto a = sample_bitmap(61, 45, t);
    fenwa::fft_correlator c(16, 16);
    ASSERT_TRUE(c.load_cell(a, a, 30, 22, 0, 0));
    c.correlate(0, false);
    int px = -1, py = -1;
    ASSERT_TRUE(c.find_peak(px, py));
    EXPECT_EQ(px, 8);
    EXPECT_EQ(py, 8);
    fenwa::float_store s;
    c.extract_surface(s);
    EXPECT_EQ(s(8, 8), c.surface(8, 8));
    EXPECT_EQ(s.size[0], 16);
}

TEST(Fenwa_FftCorrelator, refuses_cells_near_the_border_flat_or_background) {
    const texture t(4);
    auto a = sample_bitmap(40, 40, t);
    auto flat = sample_bitmap(40, 40, [](double, double) { return 7.0; });
    auto hollow = sample_bitmap(40, 40, t);
    hollow.background.fill(true);
    fenwa::fft_correlator c(16, 16);
    EXPECT_FALSE(c.load_cell(a, a, 7, 20, 0, 0));  // closer than half a cell
    EXPECT_FALSE(c.load_cell(a, a, 20, 32, 0, 0)); // y >= ny - H/2
    EXPECT_TRUE(c.load_cell(a, a, 8, 8, 0, 0));
    EXPECT_FALSE(c.load_cell(hollow, a, 20, 20, 0, 0));
    // A flat window is loaded but its values are not finite: no peak.
    fenwa::cell_aligner al(40, 40, 16, 8);
    double dx, dy;
    for (bool of : {false, true}) {
        EXPECT_FALSE(al.measure_cell(flat, a, 20, 20, dx, dy, true, true, of));
        EXPECT_FALSE(al.measure_cell(a, flat, 20, 20, dx, dy, false, false, of));
        EXPECT_FALSE(al.measure_cell(hollow, a, 20, 20, dx, dy, true, true, of));
        EXPECT_TRUE(al.measure_cell(a, a, 20, 20, dx, dy, true, true, of));
    }
}

TEST(Fenwa_FftCorrelator, product_spectrum_removes_the_low_frequencies) {
    // Unit impulses give flat spectra; the spectrum of the correlation then
    // shows which elements were kept (value kept_value: 1 for the scaled product, 2W x 2H for unit
    // phases) and which zeroed.
    struct spectrum_case {
        int width;
        bool phase;
        float b_scale;
        float kept_value;
    };
    const spectrum_case cases[] = {
        {0, false, 1.0f, 1.0f},
        {2, false, 1.0f, 1.0f},
        {2, true, 2.0f, 64.0f},
        {0, true, 0.0f, 0.0f} // modulus below 1e-10: zero, never NaN
    };
    const int W = 4, N = 2 * W;
    for (const auto &k : cases) {
        fenwa::fft_correlator c(W, W);
        fenwa::float_store a, b;
        a.resize(W, W);
        b.resize(W, W);
        a.fill(0);
        b.fill(0);
        a(0, 0) = 1;
        b(0, 0) = k.b_scale;
        c.load_window(c.store_a, a, 0, 0, false);
        c.load_window(c.store_b, b, 0, 0, false);
        c.correlate(k.width, k.phase);
        const auto f = spectrum_of(c.store_a);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                const bool low =
                    (i <= k.width && j <= k.width) || (i >= N - k.width && j >= N - k.width);
                const double want = low ? 0.0 : k.kept_value;
                EXPECT_NEAR(std::abs(f[std::size_t(i * N + j)]), want, 1e-5)
                    << "width " << k.width << " phase " << k.phase << " at " << j << "," << i;
            }
        for (std::uint64_t q = 0; q < c.store_a.count; ++q)
            ASSERT_TRUE(std::isfinite(c.store_a.data[q].re));
    }
}

TEST(Fenwa_FftCorrelator, peak_search_start_ties_and_flat_surfaces) {
    fenwa::fft_correlator c(4, 4);
    struct peak_case {
        std::vector<std::tuple<int, int, float>> raised;
        bool found;
        int px, py;
    };
    const peak_case cases[] = {
        {{{0, 0, 5.0f}}, true, 0, 0},               // strict maximum at (0, 0)
        {{{1, 2, 3.0f}, {3, 2, 3.0f}}, true, 1, 2}, // the earlier of a tie
        {{{2, 3, 3.0f}, {0, 1, 3.0f}}, true, 0, 1}, // rows first
        {{}, false, 0, 0},                          // constant
    };
    for (const auto &k : cases) {
        c.store_a.fill({1.0f, 0.0f});
        for (const auto &[j, i, v] : k.raised)
            set_surface(c, j, i, v);
        int px = -1, py = -1;
        EXPECT_EQ(c.find_peak(px, py), k.found);
        if (k.found) {
            EXPECT_EQ(px, k.px);
            EXPECT_EQ(py, k.py);
        }
    }
    c.store_a.fill({std::nanf(""), 0.0f});
    int px, py;
    EXPECT_FALSE(c.find_peak(px, py));
}

TEST(Fenwa_CellAligner, an_integer_shift_of_a_speckle_is_found_with_optical_flow) {
    // Independent pixel values; every correlation mode with the optical-flow
    // refinement. (The signed 7 x 7 centroid sums noise of both signs around
    // such a peak and is not held to this bound.)
    for (unsigned seed : {11u, 12u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 200);
        std::vector<double> noise(101 * 87);
        for (double &v : noise)
            v = u(rng);
        const auto at = [&](int x, int y) {
            x = std::clamp(x, 0, 100);
            return noise[std::size_t(std::clamp(y, 0, 86) * 101 + x)];
        };
        const auto ref =
            sample_bitmap(101, 87, [&](double x, double y) { return at(int(x), int(y)); });
        const auto dis =
            sample_bitmap(101, 87, [&](double x, double y) { return at(int(x) - 3, int(y)); });
        fenwa::cell_aligner al(101, 87, 16, 8);
        for (int mode = 0; mode < 4; ++mode) {
            const bool hp = mode & 1, ph = mode & 2, of = true;
            double worst = 0;
            for (int y = 16; y < 72; y += 8)
                for (int x = 16; x < 80; x += 8) {
                    double dx = 0, dy = 0;
                    ASSERT_TRUE(al.measure_cell(ref, dis, x, y, dx, dy, hp, ph, of));
                    worst = std::max(worst, std::hypot(dx - 3, dy));
                }
            std::printf("seed %u high pass %d phase %d flow %d: worst error %.4f px\n", seed, hp,
                        ph, of, worst);
            EXPECT_LT(worst, 0.05);
        }
    }
}

TEST(Fenwa_CellAligner, a_sub_pixel_shift_under_noise_has_the_right_sign) {
    // Both images are the texture evaluated at the (shifted) pixel centres, no
    // resampling; five seeds, noise 1 % of the range. The shift found is the
    // mean over the cells; a wrong sign would put it 0.6 to 0.8 px off. Each
    // cell's error is the single linearised step's: its 3 x 3 gradients
    // answer high frequencies weakly, and with a smooth paint the padded
    // cells' overlap pulls the integer peak to (1, 0), a larger residual.
    struct paint_case {
        const char *name;
        double sigma, kmax; // a Gaussian spectrum of correlation length sigma, or a disc
        double mean_bound, rms_bound;
    };
    // Bounds are what the fit reaches here: the found shift within 0.03 px
    // only on the 1.2 rad/px band, up to 0.08 px (speckle, 1.6 rad/px) and
    // 0.16 px (0.8 rad/px) otherwise.
    const paint_case cases[] = {{"speckle 1.5 px", 1.5, 0, 0.1, 0.15},
                                {"band 1.6 rad/px", 0, 1.6, 0.1, 0.15},
                                {"band 1.2 rad/px", 0, 1.2, 0.05, 0.1},
                                {"band 0.8 rad/px", 0, 0.8, 0.2, 0.35}};
    for (const paint_case &c : cases)
        for (unsigned seed : {11u, 12u, 13u, 14u, 15u}) {
            const texture t =
                c.kmax > 0 ? texture::band_limited(seed, c.kmax) : texture(seed, c.sigma, 150);
            const auto ref = sample_bitmap(97, 83, t, 2.0, seed);
            const auto dis =
                distorted_bitmap(97, 83, t, constant_shift(1.3, -0.6), 2.0, seed + 100);
            fenwa::cell_aligner al(97, 83, 16, 8);
            double worst = 0, sum = 0, mx = 0, my = 0;
            int n = 0;
            for (int y = 16; y < 70; y += 8)
                for (int x = 16; x < 80; x += 8) {
                    double dx = 0, dy = 0;
                    ASSERT_TRUE(al.measure_cell(ref, dis, x, y, dx, dy, true, false, true));
                    const double e = std::hypot(dx - 1.3, dy + 0.6);
                    worst = std::max(worst, e);
                    sum += e * e;
                    mx += dx;
                    my += dy;
                    ++n;
                }
            mx /= n;
            my /= n;
            const double rms = std::sqrt(sum / n);
            std::printf("%s, seed %u, shift (1.3, -0.6): found (%.3f, %.3f), %.3f px off; per "
                        "cell rms %.4f, worst %.4f px over %d cells\n",
                        c.name, seed, mx, my, std::hypot(mx - 1.3, my + 0.6), rms, worst, n);
            EXPECT_LT(std::hypot(mx - 1.3, my + 0.6), c.mean_bound) << c.name << " " << seed;
            EXPECT_LT(rms, c.rms_bound) << c.name << " " << seed;
        }
}

TEST(Fenwa_CellAligner, a_sub_pixel_shift_is_found_within_five_hundredths_at_every_point) {
    // A cell of 64 on a band-limited paint of at most 0.7 rad/px: the integer
    // peak is the nearest integer shift and the linearised step holds over the
    // residual, so each point, not only the mean, finds the shift. Three seeds,
    // both orientations, with and without noise (1 % of the range).
    struct shift_case {
        double sx, sy;
    };
    const int nx = 321, ny = 289, cell = 64;
    for (const shift_case c : {shift_case{1.3, -0.6}, shift_case{-0.6, 1.3}})
        for (double noise : {0.0, 2.0}) {
            double worst = 0, sum = 0;
            int n = 0;
            for (unsigned seed : {41u, 42u, 43u}) {
                const texture t = texture::band_limited(seed, 0.7);
                const auto ref = sample_bitmap(nx, ny, t, noise, seed);
                const auto dis =
                    distorted_bitmap(nx, ny, t, constant_shift(c.sx, c.sy), noise, seed + 100);
                fenwa::cell_aligner al(nx, ny, cell, cell / 2);
                for (int y = cell; y < ny - cell; y += cell / 2)
                    for (int x = cell; x < nx - cell; x += cell / 2) {
                        double dx = 0, dy = 0;
                        ASSERT_TRUE(al.measure_cell(ref, dis, x, y, dx, dy, true, false, true));
                        const double e = std::hypot(dx - c.sx, dy - c.sy);
                        EXPECT_LT(e, 0.05) << c.sx << "," << c.sy << " noise " << noise
                                           << " seed " << seed << " at " << x << "," << y
                                           << ": (" << dx << ", " << dy << ")";
                        worst = std::max(worst, e);
                        sum += e * e;
                        ++n;
                    }
            }
            std::printf("cell 64, band 0.7 rad/px, noise %.0f, shift (%.1f, %.1f): %d points, "
                        "rms %.4f px, worst %.4f px\n",
                        noise, c.sx, c.sy, n, std::sqrt(sum / n), worst);
        }
}

// With the window's defaults (phase, high pass, optical flow) on the paint of
// the program run: untapered, the whitened spectra of the padded cells peak at
// no shift, and the one linearised step from there cannot make up a shift of
// pixels. Tapered, the integer peak lies within a pixel of the shift and the
// step holds at every cell; a Hann window down to 0 (no pedestal), whose own
// correlation falls faster, left cells of 2.4 px up to 1 px off.
TEST(Fenwa_CellAligner, phase_correlation_of_cells_finds_a_shift_of_pixels) {
    struct shift_case {
        double sx, sy;
    };
    const int nx = 131, ny = 117, cell = 16;
    for (const shift_case c : {shift_case{0.4, -0.3}, shift_case{1.3, -0.6}, shift_case{2.4, 1.7},
                               shift_case{-2.7, 0.8}})
        for (bool phase : {true, false}) {
            double sum = 0, worst = 0;
            int n = 0, far = 0, near = 0;
            for (unsigned seed : {3u, 4u, 5u}) {
                const texture t(seed, 2.0, 150);
                const auto paint = [&](double x, double y) {
                    return 600.0 + 2.5 * (t(x, y) - 100.0);
                };
                const auto ref = sample_bitmap(nx, ny, paint, 4.0, seed);
                const auto dis = sample_bitmap(
                    nx, ny, [&](double x, double y) { return paint(x - c.sx, y - c.sy); }, 4.0,
                    seed + 100);
                fenwa::cell_aligner al(nx, ny, cell, cell / 2);
                for (int y = cell; y < ny - cell; y += cell / 2)
                    for (int x = cell; x < nx - cell; x += cell / 2) {
                        double dx = 0, dy = 0;
                        ASSERT_TRUE(al.measure_cell(ref, dis, x, y, dx, dy, true, phase, true));
                        int px = 0, py = 0;
                        ASSERT_TRUE(al.correlator.find_peak(px, py));
                        near += std::fabs(px - cell / 2 - c.sx) < 1 &&
                                std::fabs(py - cell / 2 - c.sy) < 1;
                        const double e = std::hypot(dx - c.sx, dy - c.sy);
                        worst = std::max(worst, e);
                        far += e > 0.3;
                        sum += e * e;
                        ++n;
                    }
            }
            const double rms = std::sqrt(sum / n);
            std::printf(
                "%s, shift (%.1f, %.1f): %d cells, integer peak within a pixel at %d, rms %.4f "
                "px, worst %.4f px, %d over 0.3 px\n",
                phase ? "phase" : "plain", c.sx, c.sy, n, near, rms, worst, far);
            if (!phase)
                continue; // for comparison only
            EXPECT_GE(near, n * 19 / 20) << c.sx << "," << c.sy;
            EXPECT_LT(rms, 0.15) << c.sx << "," << c.sy;
            EXPECT_EQ(far, 0) << c.sx << "," << c.sy;
        }
}

TEST(Fenwa_OpticalFlowFit, too_few_positions_or_a_flat_window_fail) {
    fenwa::optical_flow_fit f(5, 3); // 3 inner positions
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            f.reference_window(x, y) = float(x * x + 2 * y);
            f.distorted_window(x, y) = float(x * x + 2 * y) + 0.01f;
        }
    float c1 = 9, c2 = 9;
    EXPECT_FALSE(f.estimate(c1, c2));
    EXPECT_EQ(c1, 0.0f);
    EXPECT_EQ(c2, 0.0f);
    // Standard deviation 5e-7 (below 10 x 2^-23) fails, 5e-6 passes.
    for (double a : {1e-6, 1e-5}) {
        auto b = sample_bitmap(32, 32,
                               [a](double x, double y) { return (int(x) + int(y)) % 2 ? a : 0.0; });
        fenwa::optical_flow_fit g(8, 8);
        EXPECT_EQ(g.load_cell(b, b, 16, 16, 0, 0), a > 1e-5 / 2) << a;
    }
}

TEST(Fenwa_MeasureField, grid_size_borders_and_plans_once) {
    // 96 is a multiple of the step: the last column's pixel is never visited.
    // Identical images: every interior point measures (0, 0); the 3-sigma
    // rejection of the level may still drop a few cells of rounding-sized spread.
    const texture t(5, 1.5, 150);
    const auto a = sample_bitmap(96, 75, t);
    fenwa::cell_aligner al(96, 75, 16, 8);
    masked_vector_map f;
    for (int mode = 0; mode < 8; ++mode) {
        const bool hp = mode & 1, ph = mode & 2, of = mode & 4;
        al.measure_field(a, a, f, hp, ph, of);
        EXPECT_EQ(al.correlator.plan_builds(), 1);
        ASSERT_EQ(f.nx(), 13);
        ASSERT_EQ(f.ny(), 10);
        int interior_cells = 0, valid = 0;
        for (int v = 0; v < f.ny(); ++v)
            for (int k = 0; k < f.nx(); ++k) {
                const int x = k * 8, y = v * 8;
                const bool interior = x >= 8 && y >= 8 && x < 96 - 8 && y < 75 - 8;
                interior_cells += interior;
                if (!interior) {
                    EXPECT_TRUE(f.background(k, v)) << k << "," << v;
                    continue;
                }
                double dx = 9, dy = 9;
                ASSERT_TRUE(al.measure_cell(a, a, x, y, dx, dy, hp, ph, of));
                EXPECT_NEAR(dx, 0.0, 1e-4);
                EXPECT_NEAR(dy, 0.0, 1e-4);
                if (!f.background(k, v)) {
                    ++valid;
                    EXPECT_NEAR(f.values(k, v)[0], 0.0f, 1e-4);
                    EXPECT_NEAR(f.values(k, v)[1], 0.0f, 1e-4);
                }
            }
        EXPECT_GE(valid, interior_cells * 9 / 10) << "mode " << mode;
    }
}

TEST(Fenwa_MeasureField, recovers_a_smooth_varying_motion_under_noise) {
    for (unsigned seed : {21u, 22u, 31u}) {
        const int nx = 211, ny = 173;
        const texture t(seed, 1.5, 150);
        const motion u = wavy(1.4, 260.0);
        const auto ref = sample_bitmap(nx, ny, t, 1.5, seed);
        const auto dis = distorted_bitmap(nx, ny, t, u, 1.5, seed + 7);
        for (bool flow : {true, false}) {
            fenwa::cell_aligner al(nx, ny, 16, 8);
            masked_vector_map f;
            al.measure_field(ref, dis, f, true, true, flow);
            const field_errors e = compare(f, 8, 16, nx, ny, u);
            std::printf("seed %u %s: %d valid cells, %d compared, rms %.4f px, worst %.4f px\n",
                        seed, flow ? "optical flow" : "centroid", e.valid, e.compared, e.rms,
                        e.worst);
            EXPECT_GT(e.compared, 300);
            // One linearised step per level: the motion (rms about 1 px) varies
            // by up to half a pixel across a cell.
            EXPECT_LT(e.rms, 0.45);
        }
    }
}

// One level refines the integer peak by one linearised step (3 x 3
// gradients), so its error grows with the peak's residual: near 0.05 px
// when that residual is a tenth of a pixel, 0.08 px for (0.3, 0.4).
// Several seeds, odd sizes, noise 1 % of the range.
TEST(Fenwa_CellAligner, sub_pixel_accuracy_against_the_residual_of_the_integer_peak) {
    struct shift_case {
        double sx, sy, rms_bound;
    };
    const shift_case cases[] = {
        {1.3, -0.6, 0.15}, {1.1, -0.9, 0.06}, {2.05, 0.1, 0.06}, {-0.93, 3.04, 0.06}};
    for (const shift_case &c : cases) {
        double sum = 0, worst = 0, mx = 0, my = 0;
        int n = 0;
        for (unsigned seed : {21u, 22u, 23u}) {
            const texture t(seed, 1.5, 150);
            const auto ref = sample_bitmap(111, 97, t, 2.0, seed);
            const auto dis =
                distorted_bitmap(111, 97, t, constant_shift(c.sx, c.sy), 2.0, seed + 100);
            fenwa::cell_aligner al(111, 97, 16, 8);
            for (int y = 16; y < 82; y += 8)
                for (int x = 16; x < 96; x += 8) {
                    double dx = 0, dy = 0;
                    if (!al.measure_cell(ref, dis, x, y, dx, dy, true, false, true))
                        continue;
                    const double e = std::hypot(dx - c.sx, dy - c.sy);
                    worst = std::max(worst, e);
                    sum += e * e;
                    mx += dx;
                    my += dy;
                    ++n;
                }
        }
        const double rms = std::sqrt(sum / n);
        std::printf("one level, shift (%.2f, %.2f): %d points, mean (%.3f, %.3f), rms error "
                    "%.4f px, worst %.4f px\n",
                    c.sx, c.sy, n, mx / n, my / n, rms, worst);
        EXPECT_GT(n, 200);
        EXPECT_LT(rms, c.rms_bound) << c.sx << "," << c.sy;
    }
}

TEST(Fenwa_BlockCorrelationMap, each_tile_holds_its_surface_and_failed_tiles_are_flagged) {
    // 70 x 53 in tiles of 16: the last column and row of tiles are cut.
    const int nx = 70, ny = 53, block = 16;
    const texture t(5, 1.5, 150);
    masked_map<float> a = sample_bitmap(nx, ny, t);
    masked_map<float> b = distorted_bitmap(nx, ny, t, constant_shift(2, -1), 0.0, 1);
    // A tile at or below the level in image 1, one pixel exactly at it in image 2.
    for (int y = 16; y < 32; ++y)
        for (int x = 32; x < 48; ++x)
            a.values(x, y) = -5.0f;
    b.values(3, 3) = -5.0f;
    masked_map<float> truth_a(a.values, a.background, true), truth_b(b.values, b.background, true);
    for (bool phase : {false, true}) {
        masked_map<float> m1(a.values, a.background, true), m2(b.values, b.background, true);
        fenwa::block_correlation_map(m1, m2, block, -5.0f, false, phase);
        EXPECT_TRUE(m2.background(3, 3));
        // The surface of each tile, as the window pair gives it on the masked images.
        fenwa::cell_aligner al(nx, ny, block, block);
        masked_map<float> r1(a.values, a.background, true), r2(b.values, b.background, true);
        for (masked_map<float> *r : {&r1, &r2})
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (r->values(x, y) <= -5.0f)
                        r->background(x, y) = true;
        int peaks_found = 0, interior = 0;
        for (int y0 = 0; y0 < ny; y0 += block)
            for (int x0 = 0; x0 < nx; x0 += block) {
                const bool empty = x0 == 32 && y0 == 16;
                ASSERT_EQ(al.load_windows_equalised(r1.values, r1.background, r2.values,
                                                    r2.background, x0 + 8, y0 + 8, 0, 0),
                          !empty);
                if (empty) {
                    for (int i = 0; i < block; ++i)
                        for (int j = 0; j < block; ++j)
                            ASSERT_TRUE(m1.background(x0 + j, y0 + i));
                    continue;
                }
                if (phase)
                    fenwa::phase_surface_high_pass(al.correlator, al.surface, al.window1,
                                                   al.window2, false);
                else
                    fenwa::correlation_surface(al.correlator, al.surface, al.window1,
                                               al.window2, false, true);
                float best = -1e30f;
                int bx = 0, by = 0;
                for (int i = 0; i < block && y0 + i < ny; ++i)
                    for (int j = 0; j < block && x0 + j < nx; ++j) {
                        ASSERT_EQ(m1.values(x0 + j, y0 + i), al.surface(j, i));
                        ASSERT_FALSE(m1.background(x0 + j, y0 + i));
                        if (m1.values(x0 + j, y0 + i) > best) {
                            best = m1.values(x0 + j, y0 + i);
                            bx = j;
                            by = i;
                        }
                    }
                if (x0 + block <= nx && y0 + block <= ny) {
                    ++interior;
                    peaks_found += bx == 8 + 2 && by == 8 - 1;
                }
            }
        // Whole tiles of the plain correlation peak at the shift (the phase
        // surfaces of unnormalised padded windows peak near zero).
        if (!phase) {
            EXPECT_GE(peaks_found, interior - 1);
        }
    }
    // Image 1 and 2 of other sizes, and no block.
    masked_map<float> small = blank_bitmap(nx - 1, ny);
    masked_map<float> m1(a.values, a.background, true);
    EXPECT_THROW(fenwa::block_correlation_map(m1, small, block, 0, false, false), qor::IndexError);
    EXPECT_THROW(fenwa::block_correlation_map(m1, m1, 0, 0, false, false), qor::AlgoError);
}
