/*
 * Exercises align_by_triangles, markers_copy_selected and sample_mapped_pixel on synthetic images.
 * A scene holds the image, its reference, their masks and both marker lists; a test calls its
 * align() and compares the result with a snapshot taken before, with a second scene passed through
 * align_images alone, or with a known field. message_recorder collects the message boxes and
 * answers them, while quiet_guard sets whether quiet mode is on. The sampling tests set the shared
 * forward_map before they call, so they and the alignment tests run on the MapStateTest fixture.
 */
#include "algorithms/markers/align_by_triangles.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/triangle_search.h"
#include "algorithms/markers/image_alignment.h"
#include "image_samples.h"
#include "map_state_fixture.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using samples::copy_of;
using samples::same_bits;

// Compared as a whole string, so it has to match the message of the sampling code character for
// character.
const std::string outside_text = "Nu i Granycy!";

// An image with its masks and markers, and the reference it is aligned onto.
struct scene {
    float_store data, ref_data;
    bool_store bkgr, roi, ref_bkgr, ref_roi;
    qor::markersArray markers, ref_markers;

    // One generator feeds the four random stores in turn, so changing the order or number of draws
    // changes each later store. Two scenes of equal size and seed start with equal images, which
    // the test of different counts relies on.
    scene(int nx, int ny, unsigned seed = 3) {
        std::mt19937 rng(seed);
        data = samples::random_image(nx, ny, rng);
        bkgr = samples::random_mask(nx, ny, rng, 0.05);
        roi = samples::random_mask(nx, ny, rng, 0.95);
        ref_data = samples::random_image(nx, ny, rng);
        ref_bkgr = samples::filled(nx, ny, false);
        ref_roi = samples::filled(nx, ny, true);
    }

    bool align(int window = 6, int *terminated = nullptr, int show_errors = 0) {
        return align_by_triangles(data, bkgr, roi, markers, ref_data, ref_bkgr, ref_roi,
                                  ref_markers, window, terminated, "image", "reference",
                                  show_errors);
    }
};

// Coordinates are compared exactly, with no tolerance. A list holding a NaN therefore never equals
// even itself. The sizes are compared first, which keeps the index into b valid in the loop.
bool same_markers(const qor::markersArray &a, const qor::markersArray &b) {
    if (a.size() != b.size() || a.function_name != b.function_name ||
        a.length_unit != b.length_unit || a.x_present != b.x_present ||
        a.y_present != b.y_present || a.z_present != b.z_present || a.f_present != b.f_present)
        return false;
    for (int k = 0; k < a.size(); ++k) {
        const marker &p = a.markers[std::size_t(k)], &q = b.markers[std::size_t(k)];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.f != q.f || p.active != q.active ||
            p.id != q.id)
            return false;
    }
    return true;
}

// The image's and the reference's stores and markers as they were.
struct snapshot {
    // Of the reference only the markers are kept; ref_data and its masks are not part of the
    // comparison.
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers, ref_markers;
    explicit snapshot(const scene &s)
        : data(copy_of(s.data)), bkgr(copy_of(s.bkgr)), roi(copy_of(s.roi)), markers(s.markers),
          ref_markers(s.ref_markers) {}
};

// Markers with ids, z, f, flags and names that a rewrite would lose.
qor::markersArray marked_list(const std::vector<std::pair<double, double>> &p) {
    qor::markersArray m;
    // Marker k gets z = 1.5 k, f = -2 and id 40 - k, and each third one from the first is
    // inactive. For k = 3 that is z = 4.5, inactive, id 37, so no marker looks like a freshly
    // numbered one.
    for (std::size_t k = 0; k < p.size(); ++k)
        m.add_full(p[k].first, p[k].second, 1.5 * double(k), -2.0, k % 3 != 0, int(40 - k));
    m.function_name = "Cp";
    m.length_unit = "mm";
    return m;
}

// The points depend on n, the range and the seed alone. No least distance is kept between them.
std::vector<std::pair<double, double>> spread_points(int n, double lo, double hi, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<std::pair<double, double>> p;
    for (int k = 0; k < n; ++k)
        p.emplace_back(u(rng), u(rng));
    return p;
}

// Ids 1..n in order, z = f = 0, active, at the given positions.
void expect_numbered_at(const qor::markersArray &m, const qor::markersArray &positions) {
    // The ASSERT leaves only this function, before the loop could index past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(m.size(), positions.size());
    for (int k = 0; k < m.size(); ++k) {
        const marker &p = m.markers[std::size_t(k)];
        // Exact equality is meant: the positions must be copied over, not computed anew.
        EXPECT_EQ(p.x, positions.markers[std::size_t(k)].x);
        EXPECT_EQ(p.y, positions.markers[std::size_t(k)].y);
        EXPECT_EQ(p.id, k + 1);
        EXPECT_EQ(p.z, 0.0);
        EXPECT_EQ(p.f, 0.0);
        EXPECT_TRUE(p.active);
    }
    EXPECT_TRUE(m.x_present && m.y_present && !m.z_present && !m.f_present);
}

} // namespace

using Algorithms_AlignByTriangles = MapStateTest;
using Algorithms_SampleMappedPixel = MapStateTest;

// The first source marker is inactive, yet all three are expected in the result and active, so the
// copy takes inactive markers too. The marker already in the destination must be gone.
TEST(Algorithms_MarkersCopySelected, numbers_and_activates) {
    qor::markersArray source = marked_list({{1, 2}, {3, 4}, {5, 6}});
    qor::markersArray destination = marked_list({{9, 9}});
    markers_copy_selected(source, destination);
    expect_numbered_at(destination, source);
    EXPECT_TRUE(destination.function_name.empty() && destination.length_unit.empty());
    // Source and destination are the same object here, so the function must not empty its
    // destination before it has read the source. The earlier copy then serves as the record of the
    // positions.
    markers_copy_selected(source, source);
    expect_numbered_at(source, destination);
}

TEST_F(Algorithms_AlignByTriangles, refusals_change_nothing) {
    // Nine markers are the fewest that pass the count check, so the list of eight fails by just
    // one.
    const auto nine = spread_points(9, 5, 55, 1);
    auto eight = nine;
    eight.pop_back();
    struct {
        const char *text;
        int ref_nx;
        std::vector<std::pair<double, double>> image, ref;
    } const cases[] = {
        {"Alignment Initial Images Have Different Dimensions", 61, nine, nine},
        {"Aligned Image Markers Number < 9", 60, eight, nine},
        {"Reference Image Markers Number < 9", 60, nine, eight},
    };
    for (const auto &c : cases) {
        scene s(60, 60);
        // Only ref_data changes its width; the reference masks stay 60 wide. In the first case 61
        // against 60 must be refused although both lists have enough markers.
        s.ref_data = samples::filled(c.ref_nx, 60, 1.0f);
        s.markers = marked_list(c.image);
        s.ref_markers = marked_list(c.ref);
        const snapshot before(s);
        // The refusal is reported in quiet mode as well. The scene can serve both passes because a
        // refused call leaves it unchanged.
        for (int quiet : {0, 1}) {
            algo::quiet_guard q(quiet);
            message_recorder rec;
            EXPECT_FALSE(s.align());
            EXPECT_EQ(rec.texts, std::vector<std::string>{c.text});
        }
        EXPECT_TRUE(same_bits(s.data, before.data) && same_bits(s.bkgr, before.bkgr) &&
                    same_bits(s.roi, before.roi))
            << c.text;
        EXPECT_TRUE(same_markers(s.markers, before.markers)) << c.text;
        EXPECT_TRUE(same_markers(s.ref_markers, before.ref_markers)) << c.text;
    }
}

TEST_F(Algorithms_AlignByTriangles, termination_leaves_everything_as_it_was) {
    scene s(80, 80);
    const auto ref = spread_points(12, 8, 72, 5);
    auto image = ref;
    // A plain shift by (1.5, -0.5) gives the alignment something to change, so a missing restore
    // would show in the comparisons below.
    for (auto &p : image)
        p = {p.first + 1.5, p.second - 0.5};
    s.markers = marked_list(image);
    s.ref_markers = marked_list(ref);
    const snapshot before(s);
    message_recorder rec;
    // The answers are used up in the order of the boxes, so this list depends on the report being
    // asked about before the termination.
    rec.answers = {false, true}; // No to the report, Yes to terminating
    int terminated = 0;
    EXPECT_FALSE(s.align(6, &terminated, 1));
    EXPECT_EQ(terminated, 1);
    // Exactly two boxes: nothing further may be shown once the user has chosen to terminate.
    EXPECT_EQ(rec.texts.size(), 2u);
    EXPECT_TRUE(same_bits(s.data, before.data) && same_bits(s.bkgr, before.bkgr) &&
                same_bits(s.roi, before.roi));
    EXPECT_TRUE(same_markers(s.markers, before.markers));
    EXPECT_TRUE(same_markers(s.ref_markers, before.ref_markers));
}

TEST_F(Algorithms_AlignByTriangles, different_counts_keep_the_first_stage) {
    // The first nine markers coincide, so neither numbering changes a list and
    // the counts stay 12 and 9.
    const auto ref = spread_points(9, 8, 72, 7);
    // Nine shared markers plus three more make 12 against 9, both enough to pass the count check.
    auto image = ref;
    for (const auto &p : spread_points(3, 8, 72, 8))
        image.push_back(p);
    for (int quiet : {0, 1}) {
        scene s(80, 80);
        s.markers = marked_list(image);
        s.ref_markers = marked_list(ref);
        // Same size and seed as s, hence the same images. It goes through align_images alone and
        // so yields the stores that s must end up with.
        scene first(80, 80);
        first.markers = s.markers;
        first.ref_markers = s.ref_markers;
        qor::markersArray moved;
        markers_copy_selected(first.markers, moved);
        {
            // The block ends this guard before the tested call sets its own quiet mode.
            algo::quiet_guard q;
            align_images(first.data, first.bkgr, first.roi, moved, first.ref_data, first.ref_bkgr,
                         first.ref_roi, first.ref_markers, 0, 1, 6, 10, 0, 0, nullptr, "image",
                         "reference", true);
        }
        const qor::markersArray ref_before = s.ref_markers;
        algo::quiet_guard q(quiet);
        message_recorder rec;
        s.align();
        const std::string text = "Original      Image Markers Number  12\nReference Image Markers "
                                 "Number  9\n\nDIFFERENT Number of Markers on Images After "
                                 "Renumeration\n\nNO ALIGNMENT !";
        // Without quiet mode only the last box is fixed, so earlier ones may appear. With it there
        // must be none, unlike the refusals, which are reported in both modes.
        if (quiet)
            EXPECT_TRUE(rec.texts.empty());
        else
            EXPECT_EQ(rec.texts.back(), text);
        EXPECT_TRUE(same_bits(s.data, first.data) && same_bits(s.bkgr, first.bkgr) &&
                    same_bits(s.roi, first.roi));
        // The two lists are treated differently: the image's markers come back numbered afresh,
        // while the reference's keep their old ids, z, f and names.
        EXPECT_TRUE(same_markers(s.markers, moved));
        EXPECT_TRUE(same_markers(s.ref_markers, ref_before));
    }
}

TEST_F(Algorithms_AlignByTriangles, markers_on_one_line_keep_the_first_stage) {
    std::vector<std::pair<double, double>> line;
    // Nine points at x = 5, 12, ... 61 and y = 30 pass the count check but span no triangle with
    // any area.
    for (int k = 0; k < 9; ++k)
        line.emplace_back(5 + 7 * k, 30);
    scene s(80, 80);
    // Both lists hold the same positions, so the first stage has nothing to move and the image
    // must stay the same bit for bit.
    s.markers = marked_list(line);
    s.ref_markers = marked_list(line);
    const snapshot before(s);
    algo::quiet_guard q;
    EXPECT_FALSE(s.align());
    EXPECT_TRUE(same_bits(s.data, before.data) && same_bits(s.bkgr, before.bkgr) &&
                same_bits(s.roi, before.roi));
    // Unlike with differing counts, both lists are numbered afresh here, although the call returns
    // false.
    expect_numbered_at(s.markers, before.ref_markers);
    expect_numbered_at(s.ref_markers, before.ref_markers);
}

namespace {

// Affine map (u, v) = (a0 + a1 x + a2 y, a3 + a4 x + a5 y) carrying p onto q.
struct affine {
    double a[6];
    static affine between(const xyVec<double> p[3], const xyVec<double> q[3]) {
        // Twice the signed area of triangle p. It is zero when the three points lie on one line,
        // so p must be a real triangle; either orientation works, as the sign cancels in b and c.
        const double det =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        affine m{};
        for (int axis = 0; axis < 2; ++axis) {
            const double t0 = axis ? q[0].y : q[0].x, t1 = axis ? q[1].y : q[1].x,
                         t2 = axis ? q[2].y : q[2].x;
            // Cramer's rule on the differences from corner 0. With p = (0,0), (2,0), (0,1) and
            // targets 5, 9, 8, det is 2, b = (4 * 1 - 3 * 0) / 2 = 2 and c = (2 * 3 - 0 * 4) / 2 =
            // 3.
            const double b = ((t1 - t0) * (p[2].y - p[0].y) - (t2 - t0) * (p[1].y - p[0].y)) / det;
            const double c = ((p[1].x - p[0].x) * (t2 - t0) - (p[2].x - p[0].x) * (t1 - t0)) / det;
            // The offset is chosen so that p[0] lands exactly on t0, up to rounding.
            m.a[3 * axis] = t0 - b * p[0].x - c * p[0].y;
            m.a[3 * axis + 1] = b;
            m.a[3 * axis + 2] = c;
        }
        return m;
    }
    xyVec<double> operator()(double x, double y) const {
        return {a[0] + a[1] * x + a[2] * y, a[3] + a[4] * x + a[5] * y};
    }
};

// Barycentric weights of (x, y) in the triangle; all >= -eps inside.
void barycentric(const xyVec<double> t[3], double x, double y, double w[3]) {
    // The sign of det cancels, so the corners may run either way round, but they must not lie on
    // one line. For (0,0), (4,0), (0,4) and the point (1,1), det is 16 and the weights are 0.5,
    // 0.25 and 0.25.
    const double det =
        (t[1].y - t[2].y) * (t[0].x - t[2].x) + (t[2].x - t[1].x) * (t[0].y - t[2].y);
    w[0] = ((t[1].y - t[2].y) * (x - t[2].x) + (t[2].x - t[1].x) * (y - t[2].y)) / det;
    w[1] = ((t[2].y - t[0].y) * (x - t[2].x) + (t[0].x - t[2].x) * (y - t[2].y)) / det;
    w[2] = 1.0 - w[0] - w[1];
}

double distance_to_line(const xyVec<double> &a, const xyVec<double> &b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Cross product over length, measured to the endless line and not to the segment; a and b must
    // differ. For (0,0), (3,4) and the point (5,0) it is |4 * 5| / 5 = 4.
    return std::fabs(dy * (x - a.x) - dx * (y - a.y)) / std::hypot(dx, dy);
}

// Smooth and gently sloped, at most 1.25 per pixel along x and about 0.9 along y, so interpolation
// between pixels adds little error.
double field(double x, double y) {
    return 100.0 + 30.0 * std::sin(x / 25.0 + 0.3) * std::cos(y / 33.0) + 0.05 * x;
}

} // namespace

TEST_F(Algorithms_AlignByTriangles, undoes_a_piecewise_affine_distortion) {
    const int n = 512;
    std::mt19937 rng(11);
    // The jitter breaks up the square cells of the grid, which could otherwise be split along
    // either diagonal. The shove moves each point on its own, so no single affine map undoes the
    // distortion.
    std::uniform_real_distribution<double> jitter(-3.0, 3.0), shove(-4.0, 4.0);
    std::vector<xyVec<double>> ref, img;
    const double turn = 1.5 * 3.14159265358979 / 180.0, c = std::cos(turn), s = std::sin(turn);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            const xyVec<double> p(56 + 100 * i + jitter(rng), 56 + 100 * j + jitter(rng));
            // The shove comes first, then the turn by 1.5 degrees about (256, 256).
            const double x = p.x + shove(rng) - 256, y = p.y + shove(rng) - 256;
            ref.push_back(p);
            img.emplace_back(256 + c * x - s * y, 256 + s * x + c * y);
        }
    std::vector<xyPolygon<double>> tri;
    // The triangles are built on the reference points and carried over to the image by matching
    // corners, so both sides share one set of triangles.
    TriAngleSearch(ref, 1e-10, tri);
    ASSERT_GT(tri.size(), 20u);
    // Image triangles and the maps from image back to reference.
    struct piece {
        xyVec<double> ref[3], img[3];
        affine back;
    };
    std::vector<piece> pieces;
    for (const auto &t : tri) {
        piece p;
        for (int v = 0; v < 3; ++v) {
            p.ref[v] = t[v];
            // A triangle gives only coordinates, no index, so the point is found again by exact
            // equality. That needs TriAngleSearch to return its input coordinates unchanged.
            for (std::size_t k = 0; k < ref.size(); ++k)
                if (ref[k] == t[v])
                    p.img[v] = img[k];
        }
        p.back = affine::between(p.img, p.ref);
        pieces.push_back(p);
    }
    scene sc(n, n);
    // Replaces the random masks, so that no background or excluded pixel takes part.
    sc.bkgr = samples::filled(n, n, false);
    sc.roi = samples::filled(n, n, true);
    float lo = 1e30f, hi = -1e30f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Outside the triangles the turn alone.
            xyVec<double> p(256 + c * (x - 256) + s * (y - 256),
                            256 - s * (x - 256) + c * (y - 256));
            // The first triangle that holds the pixel wins. On a shared edge both maps agree, so
            // the order of the pieces does not matter there.
            for (const piece &q : pieces) {
                double w[3];
                barycentric(q.img, x, y, w);
                // The small slack keeps a pixel on a shared edge from being missed by both
                // neighbours through rounding.
                if (w[0] >= -1e-12 && w[1] >= -1e-12 && w[2] >= -1e-12) {
                    p = q.back(x, y);
                    break;
                }
            }
            // The image shows at (x, y) what the reference shows at the mapped-back position, so a
            // correct alignment turns data into ref_data.
            sc.data(x, y) = float(field(p.x, p.y));
            sc.ref_data(x, y) = float(field(x, y));
            lo = std::min(lo, sc.ref_data(x, y));
            hi = std::max(hi, sc.ref_data(x, y));
        }
    for (std::size_t k = 0; k < ref.size(); ++k) {
        // Inactive flags, z, f and ids differ from what numbering gives, so the final checks
        // notice a list that was left as it was.
        sc.markers.add_full(img[k].x, img[k].y, 3.0, 4.0, false, int(100 - k));
        sc.ref_markers.add_full(ref[k].x, ref[k].y, 1.0, 2.0, k % 2 == 0, int(50 + k));
    }
    qor::markersArray start;
    // Taken before the call, because align() rewrites the lists and both must end at these
    // positions.
    start.copy_markers(sc.ref_markers);
    message_recorder rec;
    EXPECT_TRUE(sc.align(10));
    // front() on an empty list would be invalid, but gtest evaluates the streamed part only when
    // the expectation fails.
    EXPECT_TRUE(rec.texts.empty()) << rec.texts.front();

    int checked = 0;
    double worst = 0.0;
    for (const piece &q : pieces)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                double w[3];
                barycentric(q.ref, x, y, w);
                // Pixels within 2 px of an edge line are left out, because interpolation there can
                // mix pixels that belong to two different maps.
                if (w[0] < 0 || w[1] < 0 || w[2] < 0 ||
                    distance_to_line(q.ref[0], q.ref[1], x, y) < 2 ||
                    distance_to_line(q.ref[1], q.ref[2], x, y) < 2 ||
                    distance_to_line(q.ref[2], q.ref[0], x, y) < 2)
                    continue;
                ++checked;
                worst = std::max(worst, double(std::fabs(sc.data(x, y) - sc.ref_data(x, y))));
            }
    // Keeps the test from passing with few or no pixels compared, when worst would stay near 0.
    EXPECT_GT(checked, 100000);
    // The field spans roughly 83 levels over the image, so the largest error allowed is about 0.8.
    EXPECT_LT(worst, 0.01 * (hi - lo));
    RecordProperty("largest_error_share_of_range", std::to_string(worst / (hi - lo)));
    expect_numbered_at(sc.markers, start);
    expect_numbered_at(sc.ref_markers, start);
}

// The map is the identity plus an offset, so pixel (x, y) samples the image at (x + u0, y + v0).
// Each case lists the pixels that may affect the result; on the last column or row the missing
// neighbour is not read.
TEST_F(Algorithms_SampleMappedPixel, positions_values_and_counted_flags) {
    const int nx = 4, ny = 3;
    float_store d(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            d(x, y) = float(10 * x + y + 1);
    // The case "inside" samples (1.25, 0.5): columns 1 and 2 average to 11.5 and 21.5, giving 14.
    // "Just inside, left" samples (-0.5, 2), still accepted, and extends the line through pixels 0
    // and 1: 1.5 * 3 - 0.5 * 13 = -2.
    struct {
        const char *name;
        int x, y;
        double u0, v0;
        float value;
        std::vector<std::pair<int, int>> counted;
    } const cases[] = {
        {"inside",
         1,
         0,
         0.25,
         0.5,
         0.75f * 11.5f + 0.25f * 21.5f,
         {{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
        {"last column", 3, 0, 0.0, 0.5, 31.5f, {{3, 0}, {3, 1}}},
        {"last row", 1, 2, 0.5, 0.0, 18.0f, {{1, 2}, {2, 2}}},
        {"last corner", 3, 2, 0.0, 0.0, 33.0f, {{3, 2}}},
        {"just inside, left", 0, 2, -0.5, 0.0, -2.0f, {{0, 2}, {1, 2}}},
    };
    // Clears all coefficients first, as the map is shared state; cx[1] and cy[2] then carry x and
    // y through unchanged.
    forward_map = poly_map2d{};
    forward_map.cx[1] = 1.0;
    forward_map.cy[2] = 1.0;
    for (const auto &c : cases) {
        forward_map.cx[0] = c.u0;
        forward_map.cy[0] = c.v0;
        auto counts = [&](int x, int y) {
            for (const auto &p : c.counted)
                if (p == std::pair{x, y})
                    return true;
            return false;
        };
        // Start values opposite to the expected ones, so an output that is never written shows up.
        float value = -1;
        bool bg = true, in = false;
        // Every pixel outside the counted ones is background and outside the ROI.
        bool_store bkgr(nx, ny), roi(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // Reading the flags of one pixel too many would turn bg on or in off.
                bkgr(x, y) = !counts(x, y);
                roi(x, y) = counts(x, y);
            }
        sample_mapped_pixel(d, bkgr, roi, value, bg, in, 5, c.x, c.y);
        EXPECT_FLOAT_EQ(value, c.value) << c.name;
        EXPECT_FALSE(bg) << c.name;
        EXPECT_TRUE(in) << c.name;
        // One counted pixel is spoilt at a time: a single background pixel makes the result
        // background, and a single one outside the ROI takes the result out of it. The two flags
        // do not affect each other.
        for (const auto &p : c.counted) {
            bkgr(p.first, p.second) = true;
            sample_mapped_pixel(d, bkgr, roi, value, bg, in, 5, c.x, c.y);
            EXPECT_TRUE(bg && in) << c.name;
            // Restored before the next check, so that each one sees just one changed flag.
            bkgr(p.first, p.second) = false;
            roi(p.first, p.second) = false;
            sample_mapped_pixel(d, bkgr, roi, value, bg, in, 5, c.x, c.y);
            EXPECT_TRUE(!bg && !in) << c.name;
            roi(p.first, p.second) = true;
        }
    }
}

TEST_F(Algorithms_SampleMappedPixel, outside_the_image) {
    const float_store d = samples::filled(4, 3, 2.0f);
    const bool_store bkgr = samples::filled(4, 3, false), roi = samples::filled(4, 3, true);
    forward_map = poly_map2d{};
    forward_map.cx[1] = 1.0;
    forward_map.cy[2] = 1.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // On a 4 x 3 store, 4 and -1 along x and 3 and -1 along y are the first whole positions
    // outside. NaN fails every ordered comparison, and 1e300 does not fit an int, so the range has
    // to be tested before any conversion to an index.
    for (const auto &[u0, v0] :
         {std::pair{4.0, 0.0}, std::pair{-1.0, 0.0}, std::pair{0.0, 3.0}, std::pair{0.0, -1.0},
          std::pair{nan, 0.0}, std::pair{1e300, 0.0}}) {
        forward_map.cx[0] = u0;
        forward_map.cy[0] = v0;
        for (int outside_count : {0, 1}) {
            message_recorder rec;
            float value = -1;
            bool bg = false, in = false;
            sample_mapped_pixel(d, bkgr, roi, value, bg, in, outside_count, 0, 0);
            EXPECT_EQ(value, 0.0f);
            EXPECT_TRUE(bg);
            // The ROI flag depends on the count passed in: 0 leaves the pixel inside the ROI, 1
            // puts it outside. The value, the background flag and the message are the same for
            // both.
            EXPECT_EQ(in, outside_count == 0);
            EXPECT_EQ(rec.texts, std::vector<std::string>{outside_text});
        }
    }
    // Quiet mode suppresses this message, even with a count of 0.
    algo::quiet_guard q;
    message_recorder rec;
    float value = -1;
    bool bg = false, in = false;
    sample_mapped_pixel(d, bkgr, roi, value, bg, in, 0, 0, 0);
    EXPECT_TRUE(rec.texts.empty());
}

TEST_F(Algorithms_AlignByTriangles, samples_outside_show_one_box) {
    // The image markers sit far to the right of the reference ones, so most of
    // the reference triangles map beyond the image.
    const auto ref = spread_points(12, 5, 35, 21);
    auto image = ref;
    // Puts the image markers at x from 55 to 85 in an image 70 wide.
    for (auto &p : image)
        p.first += 50;
    scene s(70, 40);
    s.markers = marked_list(image);
    s.ref_markers = marked_list(ref);
    message_recorder rec;
    s.align(6);
    // Many samples may fall outside, but a whole alignment shows this box exactly once. Other
    // messages are allowed, and the return value is not checked.
    EXPECT_EQ(std::count(rec.texts.begin(), rec.texts.end(), outside_text), 1) << rec.texts.size();
}

// Holds no expectations: it passes when each call returns, so a stray access shows only as a crash
// or under a memory checker.
TEST_F(Algorithms_AlignByTriangles, degenerate_inputs_stay_inside_the_stores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto points = spread_points(10, -2, 4, 31);
    // One NaN and one huge coordinate among points partly outside the image. Ten markers are
    // enough to get past the count check.
    points[3] = {nan, 1};
    points[6] = {1e12, -1e12};
    // In a 1 x 1 image no pixel has a right or lower neighbour, the hardest case for
    // interpolation.
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}}) {
        scene s(nx, ny);
        s.markers = marked_list(points);
        s.ref_markers = marked_list(spread_points(11, -2, 4, 32));
        algo::quiet_guard q;
        message_recorder rec;
        s.align(3);
        // The same bad points now stand on the reference side, this time with equal counts of ten
        // in both lists.
        scene t(nx, ny);
        t.markers = marked_list(spread_points(10, 0, 1, 33));
        t.ref_markers = marked_list(points);
        t.align(3);
    }
}
