// The single-paint reference regions: the interactive set and confirm, the
// confirmation of the automatic convert, the regions file and the region count.
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/single_paint_references.h"

#include "pipeline_fixtures.h"

#include "algorithms/core/row_workers.h"
#include "api/number_text.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

namespace {

using tarnis::Pipeline;
using strings = std::vector<std::string>;

// The plain form: every pass visits the whole interior.
int plain_count(const bool_store &bkgr, const bool_store &roi) {
    // Serves as the reference for count_closed_regions: slow, but simple enough to check by
    // reading.
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    std::vector<int> s(std::size_t(nx * ny), 0); // 1 candidate, 2 waiting, 3 expanded
    // Border pixels keep the state 0. They never belong to a region, and the four neighbours of an
    // interior pixel are therefore inside the array without a check.
    for (int y = 1; y < ny - 1; ++y)
        for (int x = 1; x < nx - 1; ++x)
            s[std::size_t(y * nx + x)] = !bkgr(x, y) && roi(x, y) ? 1 : 0;
    int count = 0;
    for (;;) {
        auto seed = std::find(s.begin(), s.end(), 1);
        // The count ends at 11, however many regions are left.
        if (seed == s.end() || count == 11)
            return count;
        ++count;
        *seed = 2;
        // A pass runs in row order over the same array it changes. A pixel added to the right or
        // below is reached later in the same pass, while one added to the left or above waits for
        // the next. Long runs to the left or upwards therefore cost one pass per pixel.
        for (int pass = 1;; ++pass) {
            bool added = false;
            for (int y = 1; y < ny - 1; ++y)
                for (int x = 1; x < nx - 1; ++x) {
                    const int p = y * nx + x;
                    if (s[std::size_t(p)] != 2)
                        continue;
                    s[std::size_t(p)] = 3;
                    for (int q : {p - 1, p + 1, p - nx, p + nx})
                        if (s[std::size_t(q)] == 1) {
                            s[std::size_t(q)] = 2;
                            added = true;
                        }
                }
            if (!added)
                break;
            // A region that still grows in pass 8192 ends the whole count. It is counted itself,
            // but the regions after it are not.
            if (pass == 8192)
                return count;
        }
    }
}

// A made-up image for the count: zero data, no background, and an ROI from the given function. The
// function is called only during construction, row by row, so it may refer to locals and may draw
// random numbers in a fixed order.
struct mask_image {
    float_store data;
    bool_store bkgr, roi;
    mask_image(int nx, int ny, std::function<bool(int, int)> in)
        : data(nx, ny), bkgr(nx, ny), roi(nx, ny) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                data(x, y) = 0;
                bkgr(x, y) = false;
                roi(x, y) = in(x, y);
            }
    }
    int count() const { return count_closed_regions(data, bkgr, roi); }
};

// A path down one column and up the next, the columns joined alternately at
// the bottom and the top: every step up costs a pass.
bool serpentine(int x, int y, int ny) {
    if (x < 1 || y < 1 || y > ny - 2)
        return false;
    // Odd columns are full from row 1 to ny - 2. Column 2 joins 1 and 3 at the bottom, column 4
    // joins 3 and 5 at the top, so the path goes down column 1, up 3, down 5 and so on.
    if (x % 2 == 1)
        return true;
    return (x % 4 == 2) ? y == ny - 2 : y == 1;
}

TEST(Tarnis_CountClosedRegions, counts) {
    // Regions join through shared edges and inside the border. The diagonal of the 8 x 8 image
    // thus gives 6 single pixels, those from (1, 1) to (6, 6), and the 1 x 1 image has no interior
    // at all. The fourteen dots stand at the odd x from 1 to 27 and are reported as 11.
    struct {
        const char *what;
        int nx, ny;
        std::function<bool(int, int)> in;
        int regions;
    } cases[] = {
        {"none", 8, 8, [](int, int) { return false; }, 0},
        {"whole image", 8, 8, [](int, int) { return true; }, 1},
        {"two blocks", 12, 8, [](int x, int y) { return y > 1 && y < 6 && (x < 4 || x > 7); }, 2},
        {"fourteen dots", 30, 6, [](int x, int y) { return y == 2 && x % 2 == 1 && x < 29; }, 11},
        {"border rows only", 8, 8, [](int, int y) { return y == 0 || y == 7; }, 0},
        {"touching the border", 8, 8, [](int x, int y) { return x < 3 && y < 3; }, 1},
        {"diagonal pixels", 8, 8, [](int x, int y) { return x == y; }, 6},
        {"1 x 1", 1, 1, [](int, int) { return true; }, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mask_image(c.nx, c.ny, c.in).count(), c.regions) << c.what;
}

// Bands of rows are labelled apart and joined, so the count is compared with
// one worker and with several.
TEST(Tarnis_CountClosedRegions, equals_the_plain_passes) {
    // A fixed seed, so that a failing mask comes up again in the next run.
    std::mt19937 random(5);
    std::vector<mask_image> masks;
    for (int trial = 0; trial < 40; ++trial) {
        // The sides run from 3 to 42 and from 3 to 32, so there is at least one interior pixel.
        const int nx = 3 + int(random() % 40), ny = 3 + int(random() % 30);
        const double density = 0.3 + 0.1 * (trial % 6);
        std::bernoulli_distribution pick(density);
        masks.emplace_back(nx, ny, [&](int, int) { return pick(random); });
        // About one pixel in seven becomes background, which takes it out of the candidates even
        // where the ROI is set.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                masks.back().bkgr(x, y) = random() % 7 == 0;
    }
    // Regions too large to be settled by their size alone.
    for (const auto &[nx, ny] : {std::pair{150, 121}, {121, 150}, {400, 40}}) {
        std::bernoulli_distribution pick(0.8);
        masks.emplace_back(nx, ny, [&](int, int) { return pick(random); });
    }
    // Its climbing columns need many passes, so this mask crosses the bands of rows again and
    // again.
    masks.emplace_back(41, 30, [](int x, int y) { return serpentine(x, y, 30); });
    for (int workers : {1, 3}) {
        algo::detail::force_row_workers(workers);
        for (const auto &m : masks)
            EXPECT_EQ(m.count(), plain_count(m.bkgr, m.roi))
                << m.roi.size[0] << " x " << m.roi.size[1] << ", workers " << workers;
    }
    // The forced number of workers is global and would otherwise reach the tests that follow.
    algo::detail::force_row_workers(0);
}

TEST(Tarnis_CountClosedRegions, stops_at_a_region_growing_in_its_8192nd_pass) {
    // About 40 columns climbing 250 rows each, then a separate dot: the count
    // stops at the serpentine.
    const int nx = 170, ny = 254;
    // The climbing columns are 3, 7 and so on up to 163, 41 in all, with 251 steps up in each.
    // That makes about 10291 passes, beyond the limit of 8192, so the dot at x = 168 is not
    // reached.
    mask_image s(nx, ny, [&](int x, int y) {
        return (x < nx - 4 && serpentine(x, y, ny)) || (x == nx - 2 && y == ny / 2);
    });
    EXPECT_EQ(s.count(), 1);
    // Here 9 columns climb, from 3 to 35, for about 2259 passes. The path is finished within the
    // limit and the dot counts as the second region.
    mask_image short_one(40, ny, [&](int x, int y) {
        return (x < 36 && serpentine(x, y, ny)) || (x == 38 && y == ny / 2);
    });
    EXPECT_EQ(short_one.count(), 2);
    // A row run leftwards from the end of the first one: its pixel x of the
    // lower row is added in pass nx - 2 - x, the last in pass nx - 3. A dot
    // below is the second region.
    for (const auto &[nx, regions] : {std::pair{8194, 2}, {8195, 1}}) {
        const int w = nx;
        mask_image hook(w, 7, [&](int x, int y) {
            return x > 0 && x < w - 1 &&
                   (y == 1 || y == 3 || (y == 2 && x == w - 2) || (y == 5 && x == 3));
        });
        EXPECT_EQ(hook.count(), regions) << nx;
    }
}

class Tarnis_SinglePaintReferences : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    void SetUp() override {
        pipeline_test::SetUp();
        // The regions file takes its name from this one: point7.kel gives point7_reference.imp in
        // the same folder.
        get_kel().file = (home / "point7.kel");
        Pipeline.PaintMode = "single";
        add("wind_off_sens", 4);
        add("wind_on_sens", 2);
    }
    qor::image &add(const char *name, float value) {
        auto im = std::make_unique<qor::image>(12, 10);
        im->data().name = name;
        // The right half holds twice the value of the left, so wind_off_sens is 4 and 8,
        // wind_on_sens 2 and 4. A mean then shows which pixels went into it.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                im->data()(x, y) = value + (x >= 6 ? value : 0);
        return *list.add(im.release(), true);
    }
    // Looked up by name at each call, so no reference is kept across an action that may change the
    // list.
    qor::image &off() { return *tarnis::project_image(list, "wind_off_sens"); }
    qor::image &on() { return *tarnis::project_image(list, "wind_on_sens"); }
    // Regions (ROI true) of 2 x 2 at x = 1, 4, 7 ... on rows 2 and 3.
    void mark(int blocks) {
        // Blocks are three columns apart and two wide, which leaves one free column between them
        // so that they count as separate regions. Three blocks end at x = 8; a fourth would run
        // into the border column 11.
        off().fill_roi(false);
        for (int k = 0; k < blocks; ++k)
            for (int y = 2; y < 4; ++y)
                for (int x = 0; x < 2; ++x)
                    off().roi()(1 + 3 * k + x, y) = true;
    }
    strings for_single() { return stored_lines("ForSingle"); }
};

// Nothing is marked here, so the user is asked to mark regions. NO settles the matter with all
// references at 1, and the step returns true so that work can go on.
TEST_F(Tarnis_SinglePaintReferences, no_means_equal_references) {
    script->answer(ui::IDNO);
    EXPECT_TRUE(bconvert_set_references(list));
    EXPECT_EQ(for_single(), (strings{"key_unit_value=1", "wind_on_refe_value=1",
                                     "wind_off_refe_value=1", "plane_approximation=0"}));
    EXPECT_EQ(messages(),
              (strings{"Set reference regions\non WIND_OFF_SENS bitmap\nusing ROI "
                       "Tool\nand then Confirm the operation with the current "
                       "tool\nNegative answer NO means equal Reference Factors",
                       "Reference Coefficients Values are equal to each other! (=1.0)"}));
    EXPECT_EQ(script.shown()[0].type, ui::MB_YESNO | ui::MB_ICONINFORMATION);
    // The name is set even though the user marked no regions.
    EXPECT_EQ(get_kel().wind_off_sens_reference_file, (home / "point7_reference.imp"));
    EXPECT_EQ(Pipeline.SinglePaintReference.wind_off_refe_value, 1.0f);
}

// YES means the user is going to mark regions, so the step returns false and is to be called
// again. Until then the stored values are placeholders of 0.01, written with a decimal comma, and
// no regions file is named.
TEST_F(Tarnis_SinglePaintReferences, yes_stores_placeholders_and_waits) {
    script->answer(ui::IDYES);
    EXPECT_FALSE(bconvert_set_references(list));
    EXPECT_EQ(for_single(), (strings{"key_unit_value=0", "wind_on_refe_value=0,01",
                                     "wind_off_refe_value=0,01", "plane_approximation=0"}));
    EXPECT_EQ(get_kel().wind_off_sens_reference_file, "");
}

// Two regions cannot fix a plane, so they bring a plain OK box; from three on the box asks whether
// to use the plane approximation.
TEST_F(Tarnis_SinglePaintReferences, region_count_decides_the_question) {
    for (int blocks : {2, 3, 14}) {
        SCOPED_TRACE(blocks);
        script->clear_shown();
        mark(std::min(blocks, 3));
        if (blocks == 14) {
            off().fill_roi(false);
            // Fourteen single pixels in rows of five at x = 1, 3, 5, 7, 9 and y = 1, 3, 5, each
            // with a gap around it. The box reports them as 11, where the count ends.
            for (int k = 0; k < 14; ++k)
                off().roi()(1 + (k % 5) * 2, 1 + (k / 5) * 2) = true;
        }
        // Set before each round, so that the false expected with two regions proves the step
        // switches it off.
        Pipeline.SinglePaintReference.plane_approximation = true;
        script->answer(blocks == 2 ? ui::IDOK : ui::IDYES);
        EXPECT_TRUE(bconvert_set_references(list));
        ASSERT_EQ(messages().size(), 1u);
        const std::string number = blocks == 2 ? "2" : blocks == 3 ? "3" : "11";
        const ui::shown_record &box = script.shown().back();
        EXPECT_EQ(box.text.find(" Wind Off Reference Regions Number = " + number + "\n") !=
                      std::string::npos,
                  true)
            << box.text;
        if (blocks == 2) {
            EXPECT_EQ(box.type, ui::MB_OK | ui::MB_ICONINFORMATION);
            EXPECT_FALSE(Pipeline.SinglePaintReference.plane_approximation);
        } else {
            EXPECT_EQ(box.type, ui::MB_YESNO | ui::MB_ICONINFORMATION);
            EXPECT_TRUE(box.text.ends_with(
                "Initial Value = " +
                to_string<float>(Pipeline.SinglePaintReference.wind_off_refe_value) +
                "Do You Want to use Plane Approximation of Reference Regions?"));
            EXPECT_TRUE(Pipeline.SinglePaintReference.plane_approximation);
        }
        // The regions moved into ReferenceRegions; both ROIs are the whole image.
        EXPECT_TRUE(Pipeline.ReferenceRegionsMarked);
        EXPECT_FALSE(mask_any_clear(off().roi_mask()));
        EXPECT_FALSE(mask_any_clear(on().roi_mask()));
    }
}

TEST_F(Tarnis_SinglePaintReferences, means_over_the_regions) {
    // Two blocks at x 1..2 and 4..5 (value 4) and one at 7..8 (value 8).
    mark(3);
    // With three regions found, this NO turns down the plane approximation only; the references
    // still come from the regions.
    script->answer(ui::IDNO);
    EXPECT_TRUE(bconvert_set_references(list));
    // Each block has four pixels, so the mean is (4 * 4 + 4 * 4 + 4 * 8) / 12 = 64 / 12 = 16 / 3.
    // The wind-on image has half the values and gives 8 / 3 over the same pixels, although only
    // the wind-off image was marked.
    EXPECT_FLOAT_EQ(Pipeline.SinglePaintReference.wind_off_refe_value, 16.0f / 3);
    EXPECT_FLOAT_EQ(Pipeline.SinglePaintReference.wind_on_refe_value, 8.0f / 3);
}

TEST_F(Tarnis_SinglePaintReferences, regression_regions_survive_in_the_project_file) {
    mark(2);
    script->answer(ui::IDOK);
    ASSERT_TRUE(bconvert_set_references(list));
    ASSERT_TRUE(std::filesystem::exists(home / "point7_reference.imp"));
    // A copy of the mask, since the reset below clears the pipeline's own state.
    const std::vector<bool> kept(Pipeline.ReferenceRegions.data,
                                 Pipeline.ReferenceRegions.data + Pipeline.ReferenceRegions.count);

    // The project saved (names relative to it) and read again: the regions come
    // back from the file without a question.
    const std::string project = get_kel().file;
    qor::alt_path(get_kel());
    get_kel().version = "2.51";
    qor::write_kel_strings(project, get_kel());
    tarnis::reset_pipeline_state();
    // Emptied so that the name can only come back from the project file.
    get_kel().wind_off_sens_reference_file.clear();
    qor::read_kel_strings(project, get_kel());
    ASSERT_EQ(get_kel().wind_off_sens_reference_file, (home / "point7_reference.imp"));
    // The reset covers the pipeline's state, so the mode has to be given again.
    Pipeline.PaintMode = "single";
    script->clear_shown();
    script->answer(ui::IDOK);
    // The earlier call left the ROI whole, so the marks can no longer be found there and have to
    // come from the regions file.
    ASSERT_TRUE(bconvert_set_references(list));
    // Back at 0, the file has been taken in and is not waiting for a later step.
    EXPECT_EQ(Pipeline.ReferenceRegionsPending, 0);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), Pipeline.ReferenceRegions.data));
    EXPECT_EQ(messages().size(), 1u);

    // The automatic convert's confirmation keeps them although the ROI is whole now.
    ASSERT_TRUE(bconvert_confirm_references(list, false, false));
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), Pipeline.ReferenceRegions.data));
    EXPECT_TRUE(Pipeline.ReferenceRegionsMarked);
    // Both blocks lie left of x = 6, so the means are the plain values 4 and 2.
    EXPECT_FLOAT_EQ(Pipeline.SinglePaintReference.wind_off_refe_value, 4);
    EXPECT_FLOAT_EQ(Pipeline.SinglePaintReference.wind_on_refe_value, 2);
    EXPECT_EQ(for_single()[0], "key_unit_value=0");
}

// A missing file and one of 3 x 3 for a 12 x 10 image are both passed over with a log entry. The
// step then goes on as if no regions were stored, which is why NO is scripted as the answer.
TEST_F(Tarnis_SinglePaintReferences, regression_bad_regions_file_is_ignored) {
    for (const char *file : {"absent.imp", "small.imp"}) {
        SCOPED_TRACE(file);
        if (file == std::string("small.imp")) {
            bool_store small(3, 3);
            std::fill_n(small.data, small.count, true);
            // One pixel outside, so that the small mask is not whole and its size is what rules it
            // out.
            small(1, 1) = false;
            write_array((home / file), small);
        }
        tarnis::reset_pipeline_state();
        Pipeline.PaintMode = "single";
        get_kel().wind_off_sens_reference_file = file;
        varnok_test::log_capture log;
        script->answer(ui::IDNO);
        EXPECT_TRUE(bconvert_set_references(list));
        EXPECT_EQ(Pipeline.ReferenceRegionsPending, 0);
        EXPECT_TRUE(log.contains("Reference regions file"));
    }
}

// Either marks in the ROI or the ReferenceRegionsMarked flag will do, the flag even when the ROI
// is whole again. In double mode the answer is no although the mark from the step before is still
// there.
TEST_F(Tarnis_SinglePaintReferences, has_reference_regions) {
    EXPECT_FALSE(has_reference_regions(list));
    mark(1);
    EXPECT_TRUE(has_reference_regions(list));
    Pipeline.PaintMode = "double";
    EXPECT_FALSE(has_reference_regions(list));
    Pipeline.PaintMode = "Tsingle";
    off().fill_roi(true);
    Pipeline.ReferenceRegionsMarked = true;
    EXPECT_TRUE(has_reference_regions(list));
}

} // namespace
