/*
 * Checks how markers are mapped to pixels and how the marker routines built on that mapping behave
 * at the edges of their input. One test pins the rounding and the inside flag in a table; another
 * runs the search and fill-up routines in sequence on tiny, empty and fully masked images. The
 * last compares the banded zone fill, bit for bit, with a plain loop that draws one disc after
 * another. Random input comes from generators with fixed seeds, so a failing case can be repeated.
 */
#include "algorithms/core/marker_cell.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/filters/median_filter_fast.h"
#include "algorithms/markers/automark_driver.h"
#include "algorithms/markers/fill_up_8connected.h"
#include "algorithms/markers/fill_up_markers.h"
#include "algorithms/markers/revise_markers.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

TEST(Algorithms_MarkerCell, table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        int cx, cy;
        bool inside;
    } const cases[] = {
        {0.0, 0.0, 0, 0, true},    {0.49, 0.5, 0, 1, true},  {-0.5, -0.9, 0, 0, true},
        {-1.6, 2.0, -1, 2, false}, {9.49, 6.49, 9, 6, true}, {9.5, 3, 10, 3, false},
        {3, 6.5, 3, 7, false},     {nan, 1, 0, 0, false},    {1, inf, 0, 0, false},
        {-inf, 1, 0, 0, false},    {1e12, 1, 0, 0, false},   {1, -1e12, 0, 0, false},
    };
    for (const Case &c : cases) {
        // The expected cells fit adding 0.5 and dropping the fraction towards zero: -0.9 becomes
        // -0.4 and so cell 0, still inside, while -1.6 becomes -1.1 and cell -1. On this 10 by 7
        // image 9.5 gives column 10, one past the last. Values that are not finite or are too
        // large for an int must give cell (0, 0) with inside false.
        const algo::marker_cell_t m = algo::marker_cell(marker(c.x, c.y, 0, 0, true, 1), 10, 7);
        EXPECT_EQ(m.inside, c.inside) << c.x << "," << c.y;
        EXPECT_EQ(m.x, c.cx) << c.x << "," << c.y;
        EXPECT_EQ(m.y, c.cy) << c.x << "," << c.y;
    }
}

// Every routine of the marker search and fill-ups on degenerate images and
// marker sets: no crash and, under the sanitizer build, no access outside a store.
TEST(Algorithms_MarkerRoutines, degenerate_inputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        int nx, ny;
        int masks; // 0 all processed, 1 empty ROI, 2 all background
    } const cases[] = {
        {"1x1", 1, 1, 0}, {"1x9", 1, 9, 0},       {"9x1", 9, 1, 0},
        {"2x3", 2, 3, 0}, {"empty ROI", 7, 6, 1}, {"all background", 7, 6, 2},
        {"0x0", 0, 0, 0},
    };
    std::mt19937 rng(1);
    message_recorder messages;
    for (const Case &c : cases) {
        float_store data = samples::random_image(c.nx, c.ny, rng);
        bool_store bkgr = samples::filled(c.nx, c.ny, c.masks == 2);
        bool_store roi = samples::filled(c.nx, c.ny, c.masks != 1);
        // The first pass leaves the list empty, so every routine also runs with no markers at all.
        for (int with_markers = 0; with_markers < 2; ++with_markers) {
            qor::markersArray m;
            if (with_markers) {
                // 8.7 rounds to column 9, which is outside even the widest image here, and
                // converting 1e12 or a NaN straight to int would be undefined behaviour.
                for (double v : {0.0, 0.4, -0.4, 1.0, 2.6, 8.7, nan, inf, -inf, 1e12, -1e12})
                    m.add_xy(v, 0.2, true, 0);
                m.add_xy(0.0, nan, true, 0);
                m.add_xy(0.0, 1e12, false, 0);
            }
            float_store d;
            // Each pass starts again from the unmodified image; within a pass, d goes from one
            // routine to the next, so later calls see what earlier ones left in it.
            d = data;
            qor::markersArray w = m;
            revise_markers(d, bkgr, roi, w, 1, 5);
            revise_markers(d, bkgr, roi, w, -1, 12);
            fill_up_markers(d, bkgr, roi, m, 10);
            fill_up_markers_plain(d, bkgr, roi, m, 10);
            recentre_markers_by_contrast(d, bkgr, roi, w, 1, 3);
            draw_markers(d, bkgr, roi, m, 1, 2);
            bool_store b2;
            // The masks are copied before the calls that take b2, b3 and r3, so bkgr and roi stay
            // as built for the next pass.
            b2 = bkgr;
            fill_up_8connected(d, b2, roi, 1, 3, 2);
            float_store out;
            out = d;
            flat_field_correction_into(d, data, out);
            for (float bmr : {1.0f, 3.0f, 5.0f})
                automark_driver(d, bkgr, roi, w, bmr, 0, 1, 0.1f, 1, 0, 1000);
            bool_store b3, r3;
            b3 = bkgr;
            r3 = roi;
            median_filter_fast(d, b3, r3, 1, 11);
        }
        SUCCEED() << c.name;
    }
}

TEST(Algorithms_MarkerCell, zone_in_bands_equals_the_discs_one_by_one) {
    // Random markers (some inactive, off the image or at NaN), random masks,
    // windows cut by the disc test; one, three and eight workers.
    std::mt19937 rng(17);
    struct Case {
        int nx, ny, h;
        float r;
    } const cases[] = {{1, 1, 2, 2.0f}, {9, 1, 3, 2.5f}, {97, 61, 7, 6.5f}, {301, 157, 12, 12.0f}};
    for (const Case &c : cases) {
        const bool_store bkgr = samples::random_mask(c.nx, c.ny, rng, 0.1),
                         roi = samples::random_mask(c.nx, c.ny, rng, 0.9);
        qor::markersArray markers;
        for (int k = 0; k < 40; ++k) {
            const double x = double(rng() % unsigned(c.nx + 20)) - 10 + 0.3,
                         y = double(rng() % unsigned(c.ny + 20)) - 10 - 0.2;
            // Markers 0, 13, 26 and 39 get a NaN x, and every seventh from 0 on is inactive; y is
            // drawn either way, so the random sequence does not depend on k.
            markers.add_xy(k % 13 == 0 ? std::numeric_limits<double>::quiet_NaN() : x, y,
                           k % 7 != 0, 0);
        }
        bool_store plain(c.nx, c.ny);
        plain.fill(false);
        for (const marker &m : markers.markers) {
            algo::marker_cell_t cell;
            // The cell is read only after usable_marker has accepted the marker.
            if (algo::usable_marker(m, bkgr, roi, cell))
                algo::for_disc_pixels(bkgr, roi, cell.x, cell.y, c.h, c.r * c.r,
                                      [&](int x, int y) { plain(x, y) = true; });
        }
        for (int workers : {1, 3, 8}) {
            const row_workers_force force(workers);
            bool_store zone(c.nx, c.ny);
            // Starting from all true means the fill must also clear the pixels outside the discs,
            // not just set those inside.
            zone.fill(true);
            algo::fill_marker_zone(zone, bkgr, roi, markers, c.h, c.r);
            EXPECT_TRUE(samples::same_bits(zone, plain)) << c.nx << "x" << c.ny << " " << workers;
        }
    }
}

} // namespace
