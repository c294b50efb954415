#include "algorithms/markers/poly_map.h"

#include "../src/library_pows.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/markers/markers_stats.h"
#include "image_samples.h"
#include "lane_width_limit.h"
#include "map_state_fixture.h"
#include "message_recorder.h"
#include "plain_warps.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::same_bits;

constexpr poly_map2d identity = {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}};

poly_map2d shift(double dx, double dy) {
    poly_map2d m = identity;
    m.cx[0] = dx;
    m.cy[0] = dy;
    return m;
}

void set_maps(const poly_map2d &forward, const poly_map2d &inverse, int terms) {
    forward_map = forward;
    inverse_map = inverse;
    map_term_count = terms;
}

// The image, its masks and its markers, warped by each form.
struct image {
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers;

    image copy() const {
        image c{copy_of(data), copy_of(bkgr), copy_of(roi), markers};
        return c;
    }
    bool same_as(const image &o) const {
        if (!same_bits(data, o.data) || !same_bits(bkgr, o.bkgr) || !same_bits(roi, o.roi) ||
            markers.size() != o.markers.size())
            return false;
        for (int k = 0; k < markers.size(); ++k) {
            const marker &a = markers.markers[std::size_t(k)],
                         &b = o.markers.markers[std::size_t(k)];
            if (std::memcmp(&a.x, &b.x, sizeof a.x) || std::memcmp(&a.y, &b.y, sizeof a.y))
                return false;
        }
        return true;
    }
};

image random_image(int nx, int ny, std::mt19937 &rng, double roi_p = 0.8) {
    image im{samples::random_image(nx, ny, rng),
             samples::random_mask(nx, ny, rng, 0.2),
             samples::random_mask(nx, ny, rng, roi_p),
             {}};
    return im;
}

void run(image &im, bool macro, plain::warp_kind kind) {
    if (kind.mode < 0)
        apply_poly_map(im.data, im.bkgr, im.roi, im.markers, macro);
    else if (kind.variant)
        apply_poly_map_spline_5x5(im.data, im.bkgr, im.roi, im.markers, macro, kind.mode);
    else
        apply_poly_map_spline(im.data, im.bkgr, im.roi, im.markers, macro, kind.mode);
}

// Stores that own their buffers are given new ones holding the results; stores
// attached to another's buffer are rewritten in place from the warp's copies.
void run(image &im, bool macro, plain::warp_kind kind, bool attached) {
    if (!attached)
        return run(im, macro, kind);
    const int nx = im.data.size[0], ny = im.data.size[1];
    image view{float_store(nx, ny, im.data.data, false), bool_store(nx, ny, im.bkgr.data, false),
               bool_store(nx, ny, im.roi.data, false), im.markers};
    run(view, macro, kind);
    im.markers = view.markers;
}

const plain::warp_kind all_kinds[] = {{-1, false}, {0, false}, {1, false}, {2, false},
                                      {3, false},  {0, true},  {1, true},  {2, true}};

using Algorithms_PolyMap = MapStateTest;

// A map of `terms` terms that keeps most of an nx x ny image inside.
poly_map2d random_map(int terms, int nx, int ny, std::mt19937 &rng) {
    std::uniform_real_distribution<double> u(-1, 1);
    const double s = std::max(nx, ny);
    poly_map2d m = identity;
    m.cx[0] = 2.5 * u(rng), m.cy[0] = 2.5 * u(rng);
    if (terms >= 3)
        m.cx[1] += 0.2 * u(rng), m.cx[2] = 0.2 * u(rng), m.cy[1] = 0.2 * u(rng),
                                 m.cy[2] += 0.2 * u(rng);
    for (int k = 3; k < terms; ++k) {
        const double scale = k < 6 ? 0.3 / s : 0.3 / (s * s);
        m.cx[k] = scale * u(rng);
        m.cy[k] = scale * u(rng);
    }
    return m;
}

TEST_F(Algorithms_PolyMap, fast_forms_equal_the_plain_warps) {
    std::mt19937 rng(11);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    message_recorder quiet; // the refused marker sets' messages
    for (const samples::shape sh : samples::odd_shapes) {
        for (const int terms : {0, 1, 3, 6, 10, 7}) {
            // -45: markers spread so wide that most lie beyond the grid's reach
            for (const int marker_count : {0, 7, 45, -45}) {
                SCOPED_TRACE(testing::Message() << sh.nx << "x" << sh.ny << " terms " << terms
                                                << " markers " << marker_count);
                image im = random_image(sh.nx, sh.ny, rng, marker_count == 7 ? 1.0 : 0.8);
                const double spread = marker_count < 0 ? 4e5 : 0;
                std::uniform_real_distribution<double> px(-2 - spread, sh.nx + 1 + spread),
                    py(-2 - spread, sh.ny + 1 + spread);
                for (int k = 0; k < std::abs(marker_count); ++k)
                    im.markers.add_xy(px(rng), py(rng), k % 3 == 0, 0);
                if (marker_count == 7) // a NaN spreads to the mean distance
                    im.markers.markers[1].x = nan;
                const poly_map2d fwd = random_map(terms, sh.nx, sh.ny, rng);
                const poly_map2d inv = random_map(terms, sh.nx, sh.ny, rng);
                set_maps(fwd, inv, terms);
                cubic_fit = random_map(10, sh.nx, sh.ny, rng);
                quadratic_fit = random_map(6, sh.nx, sh.ny, rng);
                affine_fit = random_map(3, sh.nx, sh.ny, rng);
                for (const plain::warp_kind kind : all_kinds)
                    for (const bool macro : {false, true})
                        for (const bool attached : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << "mode " << kind.mode << " variant " << kind.variant
                                         << " macro " << macro << " attached " << attached);
                            image fast = im.copy(), slow = im.copy();
                            run(fast, macro, kind, attached);
                            plain::warp(slow.data, slow.bkgr, slow.roi, slow.markers, macro, kind);
                            ASSERT_TRUE(fast.same_as(slow));
                        }
            }
        }
    }
}

TEST_F(Algorithms_PolyMap, rows_shared_among_workers_give_the_plain_warps) {
    std::mt19937 rng(12);
    const row_workers_force three_workers(3);
    image im = random_image(37, 29, rng);
    for (int k = 0; k < 9; ++k)
        im.markers.add_xy(3 + 4 * k, 2 + 3 * k, true, 0);
    set_maps(random_map(10, 37, 29, rng), random_map(10, 37, 29, rng), 10);
    cubic_fit = random_map(10, 37, 29, rng);
    quadratic_fit = random_map(6, 37, 29, rng);
    affine_fit = random_map(3, 37, 29, rng);
    for (const plain::warp_kind kind : all_kinds)
        for (const bool macro : {false, true})
            for (const bool attached : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << kind.mode << " variant " << kind.variant << " macro "
                             << macro << " attached " << attached);
                image fast = im.copy(), slow = im.copy();
                run(fast, macro, kind, attached);
                plain::warp(slow.data, slow.bkgr, slow.roi, slow.markers, macro, kind);
                ASSERT_TRUE(fast.same_as(slow));
            }
}

// Mode 2 fits the splines through the source pixels once and the rest in
// lanes: images with NaN, infinities, -0, flat runs (equal chords), steps that
// the chord weighting damps and values near the float limit, on rows short
// and long enough for whole and partial blocks of lanes (and rows valued in
// parts), split or not, on maps that read the source rows in order, from the
// bottom up, or all in the first output row (the pieces are fitted a band of
// rows at a time as they are read, by whichever worker reads them first, the
// others fitting the bands beyond while they wait). Values are compared bit for bit,
// except that a NaN matches any NaN: which sign a NaN keeps where two meet depends on the
// operand order the compiler picks.
TEST_F(Algorithms_PolyMap, shared_splines_in_lanes_equal_the_per_pixel_splines) {
    std::mt19937 rng(21);
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {
        std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.0f, 0.0f, 3e38f, -3e38f, 1e-30f};
    struct shape_case {
        int nx, ny;
    };
    const shape_case shapes[] = {{1, 1},   {2, 9},   {7, 3},    {8, 5},    {13, 11},
                                 {67, 23}, {131, 7}, {203, 19}, {517, 29}, {37, 101}};
    enum map_kind { loose, near, flipped, turned };
    std::uniform_int_distribution<int> pick(0, 99);
    int checked_nans = 0;
    for (const shape_case sh : shapes)
        for (const int terms : {3, 10})
            for (const int workers : {1, 2, 3, 0})
                for (const map_kind kind : {loose, near, flipped, turned}) {
                    // The widest lanes the processor has, eight lanes, and the
                    // portable course; 0: as many workers as the rows ask for.
                    const int width = workers <= 1 ? 16 : workers == 2 ? 8 : 4;
                    SCOPED_TRACE(testing::Message()
                                 << sh.nx << "x" << sh.ny << " terms " << terms << " workers "
                                 << workers << " width " << width << " map " << kind);
                    const row_workers_force split(workers);
                    const lane_width_limit lanes(width);
                    image im = random_image(sh.nx, sh.ny, rng);
                    for (std::uint64_t k = 0; k < im.data.count; ++k) {
                        const int p = pick(rng);
                        if (p < 6) // rare non-numbers and extremes
                            im.data.data[k] = specials[std::size_t(p) % std::size(specials)];
                        else if (p < 30) // runs of equal values
                            im.data.data[k] = k > 0 ? im.data.data[k - 1] : 1.0f;
                        else if (p < 45) // steps far beyond the neighbours' chords
                            im.data.data[k] *= 1e4f;
                    }
                    // Near-identity maps put most blocks of eight points side by
                    // side in one source row; the others mix them with the rest.
                    poly_map2d fwd = random_map(terms, sh.nx, sh.ny, rng);
                    if (kind == near) {
                        std::uniform_real_distribution<double> u(-1, 1);
                        fwd = shift(2.5 * u(rng), 2.5 * u(rng));
                        // Steps across from 0 to 2.4 pixels: blocks of eight
                        // within 8, within 16 and beyond 16 columns.
                        fwd.cx[1] += 1.4 * u(rng);
                        fwd.cx[2] = 0.02 * u(rng), fwd.cy[1] = 0.02 * u(rng);
                    }
                    poly_map2d inv = random_map(terms, sh.nx, sh.ny, rng);
                    if (kind == flipped || kind == turned) {
                        // Upside down, or a quarter turn stretched over the image.
                        const double w = std::max(sh.nx - 1, 1), h = std::max(sh.ny - 1, 1);
                        fwd = identity;
                        fwd.cy[0] = sh.ny - 1, fwd.cy[2] = -1;
                        if (kind == turned)
                            fwd.cx[1] = 0, fwd.cx[2] = w / h, fwd.cy[1] = -h / w, fwd.cy[2] = 0;
                        inv = fwd;
                    }
                    set_maps(fwd, inv, terms);
                    image fast = im.copy(), slow = im.copy();
                    run(fast, false, {2, false});
                    plain::warp(slow.data, slow.bkgr, slow.roi, slow.markers, false, {2, false});
                    ASSERT_TRUE(same_bits(fast.bkgr, slow.bkgr));
                    ASSERT_TRUE(same_bits(fast.roi, slow.roi));
                    int nans = 0;
                    for (std::uint64_t k = 0; k < fast.data.count; ++k) {
                        const float a = fast.data.data[k], b = slow.data.data[k];
                        nans += std::isnan(b);
                        ASSERT_TRUE(std::isnan(a) ? std::isnan(b) : !std::memcmp(&a, &b, sizeof a))
                            << k << ": " << a << " against " << b;
                    }
                    checked_nans += nans;
                }
    EXPECT_GT(checked_nans, 0);
}

// Many workers on a tall image: each band of pieces is fitted by the first
// worker to read it while the others wait or fit the bands beyond, on maps that
// climb, fall or read every band from the first output row. Any split gives the
// one worker's bits. Each image is new, and the many workers go first: the
// pieces left from the image before must not be read.
TEST_F(Algorithms_PolyMap, pieces_fitted_as_read_by_many_workers_equal_one_worker) {
    std::mt19937 rng(44);
    const int nx = 97, ny = 803;
    poly_map2d flipped = identity, turned = identity;
    flipped.cy[0] = ny - 1, flipped.cy[2] = -1;
    turned.cx[1] = 0, turned.cx[2] = double(nx - 1) / (ny - 1);
    turned.cy[0] = ny - 1, turned.cy[1] = -double(ny - 1) / (nx - 1), turned.cy[2] = 0;
    poly_map2d near = shift(1.3, -2.6);
    near.cx[2] = 0.01, near.cy[1] = -0.015;
    for (const poly_map2d &map : {near, flipped, turned, random_map(10, nx, ny, rng)}) {
        set_maps(map, map, 10);
        for (const int workers : {4, 15})
            for (int again = 0; again < 3; ++again) {
                SCOPED_TRACE(testing::Message() << workers << " workers, image " << again);
                image im = random_image(nx, ny, rng);
                for (std::uint64_t k = 0; k < im.data.count; k += 7)
                    im.data.data[k] *= 1e4f; // steps the chord weighting damps
                image many = im.copy(), one = im.copy();
                {
                    const row_workers_force split(workers);
                    run(many, false, {2, false});
                }
                const row_workers_force split(1);
                run(one, false, {2, false});
                ASSERT_TRUE(many.same_as(one));
            }
    }
}

// A flat image with lone steps: a chord ratio of a step over a flat chord is
// damped by its square. For these ratios the library's pow of the square
// rounds unlike q * q, so the lanes must call it as the plain fit does.
TEST_F(Algorithms_PolyMap, damped_splines_in_lanes_take_the_library_pow) {
    const float steps[] = {0x1.6a39e8p+1f, 0x1.6a44b2p+1f, 0x1.6a55ccp+1f, 0x1.6a598p+1f,
                           0x1.6a63b2p+1f};
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 49);
    for (const int width : {16, 8, 4}) {
        SCOPED_TRACE(width);
        const row_workers_force split(width == 16 ? 1 : width == 8 ? 2 : 4);
        const lane_width_limit lanes(width);
        image im = random_image(61, 37, rng, 1.0);
        for (std::uint64_t k = 0; k < im.data.count; ++k) {
            const int p = pick(rng);
            im.data.data[k] = p < 10 ? (p % 2 ? -1.0f : 1.0f) * steps[p / 2] : 0.0f;
        }
        set_maps(random_map(10, 61, 37, rng), random_map(10, 61, 37, rng), 10);
        image fast = im.copy(), slow = im.copy();
        run(fast, false, {2, false});
        plain::warp(slow.data, slow.bkgr, slow.roi, slow.markers, false, {2, false});
        EXPECT_TRUE(fast.same_as(slow));
    }
}

// The damping powers taken in lanes of double: bases over the whole float
// range (below the normal floats too), exponents 2 / (d^2 + 1) for chords d
// from tiny to huge and a few others, and the edge cases, in runs that end in
// partial blocks of lanes. Every value is the library's pow bit for bit (a
// NaN matches any NaN); about one in thirty lies near a halfway point between
// floats and takes the library's pow itself.
TEST_F(Algorithms_PolyMap, damping_powers_in_lanes_equal_the_library_pow) {
    const float inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    const float edge_bases[] = {0.0f,   -0.0f,           inf,   nan,         1.0f,
                                1e-45f, 1.17549435e-38f, 3e38f, 1.0f / 3.0f, 3.0f};
    const float edge_exponents[] = {0.0f, -0.0f, nan, 2.0f, 1.0f, 0.5f, 1e-44f, 5.9e-39f, -2.0f};
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<float> q, e;
    for (const float b : edge_bases)
        for (const float x : edge_exponents)
            q.push_back(b), e.push_back(x);
    for (int k = 0; k < (1 << 19) + 5; ++k) {
        const double base = std::exp(u(rng) * 190 - 100); // 1e-43 .. 1e39
        const float d = float(std::exp(u(rng) * 40 - 20) * (u(rng) < 0.5 ? -1 : 1));
        q.push_back(float(base));
        e.push_back(k % 7 == 0 ? float(4 * u(rng) - 2) : 2.0f / (d * d + 1.0f));
    }
    for (const int width : {16, 8, 4}) {
        SCOPED_TRACE(width);
        const lane_width_limit lanes(width);
        std::vector<float> out(q.size());
        algo::detail::library_pows(q.data(), e.data(), int(q.size()), out.data());
        for (std::size_t k = 0; k < q.size(); ++k) {
            const float want = std::pow(q[k], e[k]);
            ASSERT_TRUE(std::isnan(want) ? std::isnan(out[k])
                                         : !std::memcmp(&want, &out[k], sizeof want))
                << "pow(" << q[k] << ", " << e[k] << ") = " << out[k] << " against " << want;
        }
    }
}

// Every normal float base at a stride (sixteen lanes' subintervals and
// exponents of either sign), under the damping exponents, the missing chord's
// 2 and a few others, large ones among them (powers that overflow or vanish
// are the library's own): the lanes give the library's pow bit for bit.
// Where the processor has sixteen lanes they are taken.
TEST_F(Algorithms_PolyMap, damping_powers_over_every_stretch_of_floats_equal_the_library_pow) {
#if defined(__x86_64__) && !defined(__clang__) // the builds with lanes written by hand
    if (__builtin_cpu_supports("avx512f")) {
        EXPECT_TRUE(algo::detail::library_pows_in_sixteen_lanes());
    }
#endif
    std::vector<float> q;
    for (std::uint32_t bits = 0x00800000; bits < 0x7f800000; bits += 509) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        q.push_back(v);
    }
    std::vector<float> out(q.size());
    for (const float exponent :
         {2.0f, 1.0f, 0.5f, 1.0f / 3.0f, 0.0198f, 1.9999999f, -0.75f, 300.0f, -5e5f}) {
        SCOPED_TRACE(exponent);
        const std::vector<float> e(q.size(), exponent);
        algo::detail::library_pows(q.data(), e.data(), int(q.size()), out.data());
        for (std::size_t k = 0; k < q.size(); ++k) {
            const float want = std::pow(q[k], e[k]);
            ASSERT_TRUE(!std::memcmp(&want, &out[k], sizeof want))
                << "pow(" << q[k] << ", " << e[k] << ") = " << out[k] << " against " << want;
        }
    }
}

TEST_F(Algorithms_PolyMap, positions_that_are_not_numbers_or_huge_count_as_outside) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(3);
    for (const double v : {nan, inf, -inf, 1e30, -1e30, 3e9, -3e9}) {
        SCOPED_TRACE(v);
        for (const plain::warp_kind kind : all_kinds) {
            image im = random_image(5, 3, rng);
            im.markers.add_xy(1, 1, true, 0);
            set_maps(shift(v, 0), shift(v, v), 3);
            run(im, false, kind);
            for (std::uint64_t k = 0; k < im.data.count; ++k) {
                EXPECT_EQ(im.data.data[k], 0.0f);
                EXPECT_TRUE(im.bkgr.data[k]);
            }
        }
    }
}

TEST_F(Algorithms_PolyMap, identity_maps) {
    std::mt19937 rng(7);
    for (const int terms : {0, 3}) {
        SCOPED_TRACE(terms);
        const image im = random_image(9, 7, rng);
        set_maps(terms == 0 ? poly_map2d{} : identity, terms == 0 ? poly_map2d{} : identity, terms);
        // Bilinear: values kept, masks from the pixel and its right, lower and
        // lower-right neighbours.
        image b = im.copy();
        run(b, false, {-1, false});
        EXPECT_TRUE(same_bits(b.data, im.data));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                bool bg = false, in = true;
                for (const auto &[i, j] : {std::pair{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
                    if (i < 9 && j < 7)
                        bg = bg || im.bkgr(i, j), in = in && im.roi(i, j);
                EXPECT_EQ(b.bkgr(x, y), bg) << x << "," << y;
                EXPECT_EQ(b.roi(x, y), in) << x << "," << y;
            }
        for (const plain::warp_kind kind : all_kinds) {
            if (kind.mode < 0 || kind.mode > 2)
                continue;
            SCOPED_TRACE(testing::Message() << "mode " << kind.mode << " variant " << kind.variant);
            image s = im.copy();
            run(s, false, kind);
            EXPECT_TRUE(same_bits(s.data, im.data));
            EXPECT_TRUE(same_bits(s.bkgr, im.bkgr));
            EXPECT_TRUE(same_bits(s.roi, im.roi));
        }
    }
}

TEST_F(Algorithms_PolyMap, half_pixel_shift_takes_the_mean_with_the_right_neighbour) {
    std::mt19937 rng(8);
    const image im = random_image(6, 5, rng);
    image out = im.copy();
    set_maps(shift(0.5, 0), shift(-0.5, 0), 3);
    run(out, false, {-1, false});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const float want =
                x == 5 ? im.data(x, y) : float((double(im.data(x, y)) + im.data(x + 1, y)) / 2);
            EXPECT_EQ(out.data(x, y), want) << x << "," << y;
        }
}

TEST_F(Algorithms_PolyMap, spline_reproduces_a_shifted_ramp_inside_the_border) {
    const int nx = 41, ny = 37;
    image im{samples::plane(nx, ny, 3, 0.5f, 0.25f),
             samples::filled(nx, ny, false),
             samples::filled(nx, ny, true),
             {}};
    set_maps(shift(0.3, 0.7), shift(-0.3, -0.7), 3);
    run(im, false, {2, false});
    for (int y = 3; y < ny - 3; ++y)
        for (int x = 3; x < nx - 3; ++x)
            EXPECT_NEAR(im.data(x, y), 3 + 0.5 * (x + 0.3) + 0.25 * (y + 0.7), 2e-5)
                << x << "," << y;
}

TEST_F(Algorithms_PolyMap, nearest_pixel_rounds_by_truncation) {
    const int nx = 6, ny = 4;
    std::mt19937 rng(9);
    struct Case {
        double sx;
        int column; // -1: outside
    };
    const Case cases[] = {{-1.2, 0}, {-1.6, -1}, {nx - 0.6, nx - 1}, {nx - 0.4, -1}, {2.49, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sx);
        const image im = random_image(nx, ny, rng);
        image out = im.copy();
        poly_map2d fwd = identity;
        fwd.cx[0] = c.sx;
        fwd.cx[1] = 0;
        set_maps(fwd, identity, 3);
        run(out, false, {0, false});
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                EXPECT_EQ(out.data(x, y), c.column < 0 ? 0.0f : im.data(c.column, y));
                EXPECT_EQ(out.bkgr(x, y), c.column < 0 || im.bkgr(c.column, y));
            }
    }
}

TEST_F(Algorithms_PolyMap, all_outside_clears_the_roi_only_when_it_was_not_whole) {
    std::mt19937 rng(4);
    for (const bool whole : {true, false})
        for (const plain::warp_kind kind : all_kinds) {
            SCOPED_TRACE(testing::Message() << whole << " mode " << kind.mode);
            image im = random_image(7, 5, rng, whole ? 1.0 : 0.9);
            if (!whole)
                im.roi(6, 4) = false;
            set_maps(shift(1000, 0), identity, 3);
            run(im, false, kind);
            for (std::uint64_t k = 0; k < im.data.count; ++k) {
                EXPECT_EQ(im.data.data[k], 0.0f);
                EXPECT_TRUE(im.bkgr.data[k]);
                EXPECT_EQ(im.roi.data[k], whole);
            }
        }
}

TEST_F(Algorithms_PolyMap, markers_move_through_the_inverse_map_and_maps_stay) {
    std::mt19937 rng(5);
    for (const plain::warp_kind kind : all_kinds) {
        image im = random_image(8, 8, rng);
        im.markers.add_xy(1.5, 2.25, true, 0);
        im.markers.add_xy(-40, 7, false, 0);
        im.markers.add_xy(6, 100, false, 0);
        set_maps(shift(0.5, 0.5), shift(3, -2), 3);
        cubic_fit = shift(1, 1);
        const poly_map2d before[] = {forward_map, inverse_map, affine_fit, quadratic_fit,
                                     cubic_fit};
        run(im, true, kind);
        const double want[][2] = {{4.5, 0.25}, {-37, 5}, {9, 98}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(im.markers.markers[std::size_t(k)].x, want[k][0]);
            EXPECT_EQ(im.markers.markers[std::size_t(k)].y, want[k][1]);
        }
        const poly_map2d after[] = {forward_map, inverse_map, affine_fit, quadratic_fit, cubic_fit};
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
        EXPECT_EQ(map_term_count, 3);
    }
}

// The blend on a ramp v = x: the value shows the x of the source position.
// cubic_fit shifts by 0.25, quadratic_fit by 0.5, affine_fit by 0.75.
struct blend_ramp {
    image im{samples::plane(61, 61, 0, 1, 0),
             samples::filled(61, 61, false),
             samples::filled(61, 61, true),
             {}};
    blend_ramp() {
        set_maps(identity, identity, 10);
        cubic_fit = shift(0.25, 0);
        quadratic_fit = shift(0.5, 0);
        affine_fit = shift(0.75, 0);
    }
};

TEST_F(Algorithms_PolyMap, blend_follows_the_distance_to_the_nearest_marker) {
    blend_ramp r;
    for (const auto &[x, y] : {std::pair{10, 10}, {30, 10}, {10, 30}, {30, 30}})
        r.im.markers.add_xy(x, y, true, 0);
    markers_stats s;
    markers_geometry(r.im.markers, clear_markers_stats(s));
    const double g = s.min_distance, f = s.mean_distance, F = (g + f) / 2;
    ASSERT_LT(g, 21);
    ASSERT_LT(21, F);
    ASSERT_LT(F, 22);
    ASSERT_LT(22, f);
    run(r.im, true, {-1, false});
    struct Case {
        int x, y;
        double shift;
    };
    const Case cases[] = {
        {10, 10, 0.25},                                         // on a marker: cubic
        {20, 20, 0.25},                                         // below g
        {51, 10, ((F - 21) * 0.25 + (21 - g) * 0.5) / (F - g)}, // cubic to quadratic
        {52, 10, ((f - 22) * 0.5 + (22 - F) * 0.75) / (f - F)}, // quadratic to affine
        {55, 55, 0.75}};                                        // beyond f: affine
    for (const Case &c : cases)
        EXPECT_NEAR(r.im.data(c.x, c.y), c.x + c.shift, 1e-5) << c.x << "," << c.y;
}

TEST_F(Algorithms_PolyMap, blend_over_a_refused_marker_set_stays_finite) {
    struct Case {
        int markers;
        const char *text;
    };
    const Case cases[] = {{0, "Sorry. Markers are Absent."}, {1000, "Sorry. Too Many Markers."}};
    for (const Case &c : cases)
        for (const plain::warp_kind kind : all_kinds) {
            SCOPED_TRACE(testing::Message() << c.markers << " mode " << kind.mode);
            if (kind.mode == 3)
                continue;
            blend_ramp r;
            for (int k = 0; k < c.markers; ++k)
                r.im.markers.add_xy(5 + k % 50, 5 + k / 50, false, 0);
            message_recorder said;
            run(r.im, true, kind);
            ASSERT_EQ(said.texts, std::vector<std::string>{c.text});
            // g = f = F = 0: a pixel on a marker takes the quadratic fit (a band
            // of no width), every other the affine fit.
            for (int y = 0; y < 58; ++y)
                for (int x = 3; x < 55; ++x) {
                    const bool on = c.markers > 0 && x >= 5 && x < 55 && y >= 5 && y < 25;
                    const double want = kind.mode == 0 ? std::trunc(x + (on ? 0.5 : 0.75) + 0.5)
                                                       : x + (on ? 0.5 : 0.75);
                    ASSERT_NEAR(r.im.data(x, y), want, 2e-5) << x << "," << y;
                }
        }
}

TEST_F(Algorithms_PolyMap, background_warp_zeroes_what_touches_the_background) {
    std::mt19937 rng(12);
    for (const samples::shape sh : samples::odd_shapes)
        for (const int terms : {0, 1, 3, 6, 10, 4}) {
            SCOPED_TRACE(testing::Message() << sh.nx << "x" << sh.ny << " terms " << terms);
            float_store data = samples::random_image(sh.nx, sh.ny, rng);
            bool_store bkgr = samples::random_mask(sh.nx, sh.ny, rng, 0.15);
            forward_map = random_map(terms, sh.nx, sh.ny, rng);
            // Plain: the bilinear warp's read set, any background pixel in it
            // making the output background.
            float_store want = copy_of(data);
            bool_store want_b = copy_of(bkgr), roi = samples::filled(sh.nx, sh.ny, true);
            map_term_count = terms;
            qor::markersArray none;
            plain::warp(want, want_b, roi, none, false, {-1, false});
            for (std::uint64_t k = 0; k < want.count; ++k)
                if (want_b.data[k])
                    want.data[k] = 0;
            map_term_count = 3;
            apply_forward_map_bkgr(data, bkgr, terms);
            EXPECT_TRUE(same_bits(data, want));
            EXPECT_TRUE(same_bits(bkgr, want_b));
        }
}

TEST_F(Algorithms_PolyMap, masks_of_another_shape_are_refused_untouched) {
    std::mt19937 rng(1);
    image im = random_image(4, 3, rng);
    bool_store small = samples::filled(3, 3, false);
    const float_store before = copy_of(im.data);
    EXPECT_THROW(apply_poly_map(im.data, small, im.roi, im.markers, false), qor::DimError);
    EXPECT_THROW(apply_poly_map_spline(im.data, im.bkgr, small, im.markers, false, 1),
                 qor::DimError);
    EXPECT_THROW(apply_forward_map_bkgr(im.data, small, 3), qor::DimError);
    EXPECT_TRUE(same_bits(im.data, before));
}

} // namespace
