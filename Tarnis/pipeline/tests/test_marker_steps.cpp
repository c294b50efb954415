/*
 * Checks the steps that copy, find, refine, number and fill markers and align images by them,
 * first on small hand-made lists and then on a project of spotted source images. Most of the later
 * tests build a source_project, which keeps copies of its images, run a step and compare the
 * images with those copies. The steps also read and write global state, namely the marker buffer,
 * the paint mode and the four primary marker entries, so a test sets what it needs before the step
 * runs. Remembered dialog values steer a step that is called without its dialog.
 */
#include "tarnis/pipeline/marker_steps.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/source_alignment.h"
#include "tarnis/pipeline/two_camera_calibration.h"

#include "algorithms/markers/fill_up_markers.h"
#include "api/marker_files.h"
#include "pipeline_fixtures.h"
#include "spot_fixtures.h"
#include "two_camera_fixtures.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The copy buffer is global, so it is cleared on both sides of a test to keep markers from leaking
// into the next one.
class Tarnis_MarkerSteps : public testing::Test {
  protected:
    void SetUp() override { MarkersBuffer.clear(); }
    void TearDown() override { MarkersBuffer.clear(); }
};

} // namespace

TEST_F(Tarnis_MarkerSteps, copy_then_paste_carries_everything) {
    qor::imagesList list;
    tarnis_test::fill_list(list, {{5, 4}, {5, 4}});
    qor::markersArray &m = list.at(0)->markers;
    m.clear();
    // The arguments are x, y, z, f, the active flag and the id. The odd id and the inactive flag
    // show that paste neither renumbers nor reactivates.
    m.add_full(1.5, 2.5, 3, 4, false, 17);
    m.add_xy(3, 1, true, 9);
    m.function_name = "Cp";
    m.length_unit = "mm";
    list.select(0);
    bconvert_markers_copy(list);
    list.select(1);
    bconvert_markers_paste(list);
    const qor::markersArray &got = list.at(1)->markers;
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).id, 17);
    EXPECT_EQ(got.at(1).id, 9);
    EXPECT_EQ(got.at(0).f, 4);
    EXPECT_FALSE(got.at(0).active);
    EXPECT_EQ(got.function_name, "Cp");
    EXPECT_EQ(got.length_unit, "mm");
    // The second marker was given only x and y, yet the array still counts z and f as present
    // because the first one has them.
    EXPECT_TRUE(got.z_present && got.f_present && got.x_present && got.y_present);
    // Paste changes an image, so it must leave a snapshot for undo.
    EXPECT_FALSE(list.snapshot.empty());
}

TEST_F(Tarnis_MarkerSteps, buffer_sizes) {
    // Both edges of the accepted range are tried: 1 and 1000 markers are pasted, while 0 and 1001
    // are refused.
    for (const int n : {0, 1, 1000, 1001}) {
        SCOPED_TRACE(n);
        MarkersBuffer.clear();
        for (int k = 0; k < n; ++k)
            MarkersBuffer.add_xy(k, 1, true, k + 1);
        qor::imagesList list;
        tarnis_test::fill_list(list, {{5, 4}});
        const int before = list.current()->markers.size();
        bconvert_markers_paste(list);
        const bool pasted = n >= 1 && n <= 1000;
        EXPECT_EQ(list.current()->markers.size(), pasted ? n : before);
        // A refused paste must not take a snapshot, or undo would have a step that changed
        // nothing.
        EXPECT_EQ(list.snapshot.empty(), !pasted);
    }
}

// The entries are indexed 0 wind_off_refe, 1 wind_on_refe, 2 wind_off_sens, 3 wind_on_sens. An
// entry is replaced only if its image is present and has markers; entries 0 and 3 miss one of
// these and keep the marker planted in them.
TEST_F(Tarnis_MarkerSteps, store_primary_markers_takes_position_copies) {
    tarnis::reset_pipeline_state();
    tarnis::Pipeline.PrimaryMarkers[0].add_xy(9, 9, true, 5); // wind_off_refe: absent, kept
    qor::imagesList list;
    tarnis_test::add_images(list, {"wind_on_refe", "wind_off_sens"}, 2);
    tarnis_test::add_images(list, {"wind_on_sens"}, 0);
    tarnis::Pipeline.PrimaryMarkers[3].add_xy(4, 4, true, 1); // no markers on the image: kept
    qor::markersArray &m = tarnis::project_image(list, "wind_off_sens")->markers;
    // These values differ from what a position copy gives, so the checks below can tell that only
    // x and y were taken: id 40 becomes 1, the inactive marker becomes active, z 7 becomes 0 and
    // the function name stays empty.
    m.markers[0].id = 40;
    m.markers[0].active = false;
    m.markers[0].z = 7;
    m.function_name = "Cp";
    bconvert_store_primary_markers(list);
    const auto &P = tarnis::Pipeline.PrimaryMarkers;
    EXPECT_EQ(P[0].size(), 1);
    EXPECT_EQ(P[0].at(0).id, 5);
    EXPECT_EQ(P[1].size(), 2);
    ASSERT_EQ(P[2].size(), 2);
    EXPECT_EQ(P[2].at(0).id, 1);
    EXPECT_EQ(P[2].at(1).id, 2);
    EXPECT_TRUE(P[2].at(0).active);
    EXPECT_EQ(P[2].at(0).z, 0);
    EXPECT_EQ(P[2].at(0).x, m.at(0).x);
    EXPECT_EQ(P[2].function_name, "");
    EXPECT_EQ(P[3].size(), 1);
    // Storing touches the entries and not the images, so there is nothing to undo.
    EXPECT_TRUE(list.snapshot.empty());
    tarnis::reset_pipeline_state();
}

namespace {

using tarnis::Pipeline;
using tarnis_test::same_markers;
using tarnis_test::same_pixels;
using step_fn = bool (*)(qor::imagesList &, bool);

// The order matches the indices of PrimaryMarkers, since filled_primary_entries looks a name up by
// entry number.
const char *const primary_names[] = {"wind_off_refe", "wind_on_refe", "wind_off_sens",
                                     "wind_on_sens"};

// The source images of a paint mode, each spotted with its own shift; the
// markers of all but wind_off_sens in reverse order (numbering puts them
// back), and an image no marker step may touch.
struct source_project {
    qor::imagesList list;
    std::vector<qor::image> before;
    explicit source_project(bool refe = true) {
        add("wind_off_sens", 0, 0);
        add("wind_on_sens", 1, 0);
        if (refe) {
            add("wind_off_refe", 0, 1);
            add("wind_on_refe", 1, 1);
        }
        // Shares the sens suffix with real sources but is not one, so a step that matched names
        // loosely would show up in changed().
        add("flat_sens", 0, 0);
        for (int k = 0; k < list.count(); ++k) {
            // Unlisting the images and selecting the first one lets a test see whether a step
            // listed an image or moved the selection.
            list.at(k)->listed = false;
            before.emplace_back(*list.at(k));
        }
        list.select(0);
    }
    void add(const char *name, double dx, double dy) {
        auto im = tarnis_test::spotted(name, dx, dy);
        if (std::string(name) != "wind_off_sens")
            std::reverse(im->markers.markers.begin(), im->markers.markers.end());
        list.add(im.release(), true);
    }
    qor::image &operator[](const char *name) { return *tarnis::project_image(list, name); }
    // The names of the images whose values, masks or markers changed.
    std::string changed() const {
        std::string out;
        // Walks the saved copies, so the names come out in the order they were added, separated by
        // blanks, and the result is empty if nothing changed. Expected strings must use that same
        // order.
        for (const qor::image &b : before) {
            const qor::image &now = *tarnis::project_image(list, b.data_const().name.c_str());
            if (!same_pixels(now, b) || !same_markers(now.markers, b.markers))
                out += (out.empty() ? "" : " ") + b.data_const().name;
        }
        return out;
    }
};

// Names the entries that hold markers in entry order, which puts the refe images first, unlike the
// list order used by changed().
std::string filled_primary_entries() {
    std::string out;
    for (std::size_t k = 0; k < 4; ++k)
        if (Pipeline.PrimaryMarkers[k].size() > 0)
            out += (out.empty() ? "" : " ") + std::string(primary_names[k]);
    return out;
}

// Puts one dummy marker in each entry, so a test can tell an entry that a step emptied from one it
// left alone.
void fill_primary_entries() {
    for (qor::markersArray &m : Pipeline.PrimaryMarkers) {
        m.clear();
        m.add_xy(1, 2, true, 3);
    }
}

// Stores one value of a dialog's settings.
template <class Dialog, class Owner, class T>
std::function<void()> storing(T Owner::*member, T value) {
    // Owner is deduced apart from Dialog because a pointer to an inherited member has the type of
    // the base class. Nothing is stored until the returned function is called.
    return [member, value] {
        Dialog d;
        d.*member = value;
        d.write_settings();
    };
}

// Stores alignment settings that let bconvert_align_images run without its dialog on the one-pixel
// shifts of source_project.
class Tarnis_MarkerSourceSteps : public tarnis_test::two_camera_test {
  protected:
    void SetUp() override {
        two_camera_test::SetUp();
        CAlignment a; // shifts of one pixel, no questions
        a.m_no_trans = 1;
        a.m_immediate = 0;
        a.pnumber = 3;
        a.write_settings();
    }
};

} // namespace

TEST_F(Tarnis_MarkerSourceSteps, images_touched_per_paint_mode) {
    // Images in list order, primary entries in theirs.
    const std::string all = "wind_off_sens wind_on_sens wind_off_refe wind_on_refe";
    const std::string sens = "wind_off_sens wind_on_sens";
    const std::string others = "wind_on_sens wind_off_refe wind_on_refe";
    const std::string all_entries = "wind_off_refe wind_on_refe wind_off_sens wind_on_sens";
    struct row {
        const char *what;
        step_fn step;
        // The first two hold the images expected to change for double and single paint, the last
        // three the entries expected to be filled for double, single and any other mode.
        std::string dbl, single, dbl_primary, single_primary, unknown_primary;
    };
    const row rows[] = {
        {"automatic marking", bconvert_automatic_marking, all, sens, all_entries, sens, ""},
        {"precise positioning", bconvert_revise_markers, all, sens, all_entries, sens, ""},
        // The pattern's entry is taken whatever the mode.
        {"numbering", bconvert_numerate_markers, others, "wind_on_sens", all_entries, sens,
         "wind_off_sens"},
        {"fill-up", bconvert_fill_up_markers, all, sens, "", "", ""},
        {"alignment", bconvert_align_images, others, "wind_on_sens", "", "", ""},
    };
    for (const row &r : rows)
        for (const char *mode : {"double", "single", "Tsingle", "", "Double"}) {
            // "Tsingle" counts as single because only the ending is compared, while "Double"
            // matches neither form, as case matters. It behaves like the empty mode: the step
            // succeeds and changes no image.
            SCOPED_TRACE(std::string(r.what) + " / " + mode);
            Pipeline.PaintMode = mode;
            Pipeline.PrimaryMarkers = {};
            const bool dbl = Pipeline.PaintMode == "double";
            const bool single = Pipeline.PaintMode.ends_with("single");
            // The refe images are left out for the single modes alone. An unknown mode gets all
            // four sources, so their staying unchanged means something.
            source_project p(dbl || !single);
            EXPECT_TRUE(r.step(p.list, false));
            EXPECT_EQ(p.changed(), dbl ? r.dbl : single ? r.single : "");
            EXPECT_EQ(filled_primary_entries(), dbl      ? r.dbl_primary
                                                : single ? r.single_primary
                                                         : r.unknown_primary);
            EXPECT_TRUE(p["wind_off_sens"].listed);
            EXPECT_FALSE(p["flat_sens"].listed);
            // The last image is selected and wind_off_sens listed even when the mode gave the step
            // nothing to change.
            EXPECT_EQ(p.list.current_index(), p.list.count() - 1);
        }
}

// The four images are filled side by side: each as fill_up_markers alone
// fills it. With one image without markers they go one by one, and that
// image's message still comes once.
TEST_F(Tarnis_MarkerSourceSteps, fill_up_side_by_side_fills_each_as_alone) {
    Pipeline.PaintMode = "double";
    for (const bool one_bare : {false, true}) {
        SCOPED_TRACE(one_bare);
        source_project p;
        if (one_bare)
            p["wind_on_refe"].markers.clear();
        // The reference results are computed on copies before the step runs, since afterwards the
        // project's images are already filled.
        std::vector<qor::image> alone;
        for (const char *name :
             {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe"}) {
            alone.emplace_back(p[name]);
            qor::image &a = alone.back();
            // An image without markers is not filled here, so the step is expected to leave its
            // pixels as they were.
            if (a.markers.size() > 0)
                fill_up_markers(a.data(), a.bkgr_const(), a.roi_mask(), a.markers,
                                CFillMark{}.m_diameter);
        }
        varnok_test::log_capture log;
        EXPECT_TRUE(bconvert_fill_up_markers(p.list, false));
        for (const qor::image &a : alone) {
            SCOPED_TRACE(a.data_const().name);
            EXPECT_TRUE(same_pixels(p[a.data_const().name.c_str()], a));
        }
        // The message must come when one image is bare and stay away when none is.
        EXPECT_EQ(log.contains("No markers in active zone"), one_bare);
    }
}

TEST_F(Tarnis_MarkerSourceSteps, cancel_per_step) {
    Pipeline.PaintMode = "double";
    const struct {
        step_fn step;
        const char *dialog;
        // Whether a cancelled step still clears the primary entries. The two searching steps do,
        // while the others leave them filled.
        bool empties;
    } rows[] = {{bconvert_automatic_marking, "Auto Marker Search With Enumeration", true},
                {bconvert_revise_markers, "Revise/Draw Markers", true},
                {bconvert_numerate_markers, "Numerate Markers (BConvert Source)", false},
                {bconvert_fill_up_markers, "Fill Up Markers", false},
                {bconvert_align_images, "Image Alignment", false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.dialog);
        source_project p;
        fill_primary_entries();
        save_undo_snapshot(p.list);
        // The snapshot is the earlier one only if this value is still there after the cancel; a
        // step that saved its own before asking would overwrite it.
        p.list.snapshot.front()->data()(0, 0) = -7; // marks the earlier snapshot
        script->dialog(r.dialog).cancel();
        EXPECT_FALSE(r.step(p.list, true));
        EXPECT_EQ(p.changed(), "");
        EXPECT_EQ(filled_primary_entries(), r.empties ? ""
                                                      : "wind_off_refe wind_on_refe "
                                                        "wind_off_sens wind_on_sens");
        EXPECT_EQ(p.list.snapshot.front()->data()(0, 0), -7.0f);
        EXPECT_FALSE(p["wind_off_sens"].listed);
        EXPECT_EQ(p.list.current_index(), 0);
    }
}

TEST_F(Tarnis_MarkerSourceSteps, remembered_values_out_of_range_refuse) {
    Pipeline.PaintMode = "double";
    const struct {
        step_fn step;
        std::function<void()> store;
    } rows[] = {
        {bconvert_automatic_marking, storing<CAutomarsc>(&CAutomarsc::m_bmr, 1.0f)},
        {bconvert_revise_markers, storing<CRevMarkers>(&CRevMarkers::m_BiggestRadius, 0.0)},
        {bconvert_fill_up_markers, storing<CFillMark>(&CFillMark::m_diameter, 2)},
        {bconvert_align_images, storing<CAlignment>(&CAlignment::m_nsquare, 0)},
    };
    for (const auto &r : rows) {
        // The value has to be stored before the step runs, because without a dialog the step works
        // from remembered settings. Values from earlier rows stay stored, but each row runs a
        // different step.
        r.store();
        source_project p;
        fill_primary_entries();
        varnok_test::log_capture log;
        EXPECT_FALSE(r.step(p.list, false));
        EXPECT_EQ(p.changed(), "");
        // A refusal differs from a cancel here: even the two searching steps keep the entries.
        EXPECT_EQ(filled_primary_entries(),
                  "wind_off_refe wind_on_refe wind_off_sens wind_on_sens");
        EXPECT_EQ(log.texts(2).size(), 1u);
    }
}

TEST_F(Tarnis_MarkerSourceSteps, fixed_markers_search_nothing) {
    Pipeline.PaintMode = "single";
    source_project p(false);
    // Neither the first nor the last image, which in this project has index 2, so a step that
    // moves the selection to either end is noticed.
    p.list.select(1);
    script->dialog("Auto Marker Search With Enumeration").check(1711, 1).ok();
    EXPECT_TRUE(bconvert_automatic_marking(p.list, true));
    EXPECT_EQ(CAutomarsc::fixed_markers, 1) << "the box is remembered";
    EXPECT_EQ(p.changed(), "");
    EXPECT_EQ(filled_primary_entries(), "wind_off_sens wind_on_sens");
    // The markers of wind_on_sens are in reverse order, so renumbering by position in the array
    // would change their ids and fail this comparison.
    EXPECT_TRUE(same_markers(Pipeline.PrimaryMarkers[3], p["wind_on_sens"].markers))
        << "a plain copy keeps the ids";
    EXPECT_EQ(p.list.current_index(), 1);
    EXPECT_FALSE(p["wind_off_sens"].listed);
    EXPECT_FALSE(std::filesystem::exists(result_path("_D_Calibr.dat")));
}

TEST_F(Tarnis_MarkerSourceSteps, marker_file_numbers_only_when_asked) {
    Pipeline.PaintMode = "single";
    const std::string file = home / "pattern.mpt";
    qor::markersArray pattern;
    for (int k = 0; k < 12; ++k)
        pattern.add_xy(tarnis_test::spot_x(k, 0), tarnis_test::spot_y(k, 0), true, k + 1);
    write_markers_mpt(file, pattern);
    get_kel().image_mark_file = file;
    for (const int renumber : {0, 1}) {
        SCOPED_TRACE(renumber);
        CAutomarsc d;
        d.m_renumeration = renumber;
        d.write_settings();
        source_project p(false);
        ASSERT_TRUE(bconvert_automatic_marking(p.list, false));
        // The shifts repeat those given by source_project, where wind_on_sens lies one pixel to
        // the right.
        for (const auto &[name, dx] :
             {std::pair{"wind_off_sens", 0}, std::pair{"wind_on_sens", 1}}) {
            const qor::markersArray &m = p[name].markers;
            ASSERT_EQ(m.size(), 12) << name;
            // The file's markers are numbered 1 to 12 along the grid; the
            // search numbers the strongest spot first.
            bool grid_order = true;
            // A marker with id n must lie within half a pixel of grid spot n - 1 in both
            // directions. One marker elsewhere is enough to say that the file's numbering was not
            // applied.
            for (const marker &mk : m.markers)
                grid_order = grid_order &&
                             std::fabs(mk.x - tarnis_test::spot_x(mk.id - 1, dx)) < 0.5 &&
                             std::fabs(mk.y - tarnis_test::spot_y(mk.id - 1, 0)) < 0.5;
            EXPECT_EQ(grid_order, renumber != 0) << name;
        }
        EXPECT_TRUE(same_markers(Pipeline.PrimaryMarkers[2], p["wind_off_sens"].markers));
    }
}

TEST_F(Tarnis_MarkerSourceSteps, double_paint_calibrates_on_the_new_markers) {
    Pipeline.PaintMode = "double";
    const tarnis_test::points3 plate = tarnis_test::plate(9, 6);
    set_geometry(plate);
    source_project p;
    // Plate markers replace the spotted ones so that a first calibration succeeds on data unlike
    // what the search will find.
    p["wind_off_sens"].markers = tarnis_test::image_markers(sens, plate, sens_rows);
    p["wind_on_sens"].markers = p["wind_off_sens"].markers;
    p["wind_off_refe"].markers = tarnis_test::image_markers(refe, plate, refe_rows);
    p["wind_on_refe"].markers = p["wind_off_refe"].markers;
    const auto calibration_file = [&] {
        return varnok_test::read_file(result_path("_D_Calibr.dat"));
    };
    ASSERT_TRUE(for_calibration(p.list, false));
    const std::string before = calibration_file();
    // With the old file gone, one that exists afterwards must have been written by the marking
    // step.
    std::filesystem::remove(result_path("_D_Calibr.dat"));

    ASSERT_TRUE(bconvert_automatic_marking(p.list, false));
    EXPECT_EQ(p["wind_off_sens"].markers.size(), 12) << "marked anew";
    const std::string written = calibration_file();
    EXPECT_NE(written, before);
    // Calibrating again on the markers now in the images must give the same file, which shows that
    // the step calibrated after the search and not before it.
    for_calibration(p.list, false);
    EXPECT_EQ(written, calibration_file());
}

TEST_F(Tarnis_MarkerSourceSteps, use_wind_off_sens_markers) {
    Pipeline.PaintMode = "double";
    source_project p;
    qor::markersArray &from = p["wind_off_sens"].markers;
    // The source ids are moved off 1 to 12, so finding 1 to 12 in the other images proves that
    // they were numbered anew. Those images start with the full set, three markers and none, and
    // must each end with twelve.
    for (marker &m : from.markers)
        m.id += 40;
    p["wind_on_refe"].markers.markers.resize(3);
    p["wind_on_sens"].markers.clear();
    bconvert_use_wind_off_sens_markers(p.list, true);
    EXPECT_FALSE(p.list.snapshot.empty());
    for (const char *name : {"wind_on_sens", "wind_off_refe", "wind_on_refe"}) {
        SCOPED_TRACE(name);
        const qor::markersArray &m = p[name].markers;
        ASSERT_EQ(m.size(), 12);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(m.at(k).id, k + 1);
        EXPECT_NE(m.at(0).x, from.at(0).x) << "positions revised";
    }
    for (const qor::markersArray &entry : Pipeline.PrimaryMarkers) {
        ASSERT_EQ(entry.size(), 12);
        EXPECT_EQ(entry.at(11).id, 12);
    }
    EXPECT_TRUE(p["wind_on_refe"].listed);
}

// Degenerate input must neither crash a step nor make it fail: images of one or six pixels, with
// one marker or none, and with a full or an empty region.
TEST_F(Tarnis_MarkerSourceSteps, tiny_images_empty_rois_and_no_markers) {
    Pipeline.PaintMode = "double";
    const step_fn steps[] = {bconvert_automatic_marking, bconvert_revise_markers,
                             bconvert_numerate_markers, bconvert_fill_up_markers,
                             bconvert_align_images};
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}})
        for (const int markers : {0, 1})
            for (const bool empty_roi : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << nx << "x" << ny << " " << markers << " " << empty_roi);
                qor::imagesList list;
                int seed = 1;
                for (const char *name : primary_names) {
                    auto im = tarnis_test::make_image(nx, ny, seed++, name, markers);
                    im->fill_roi(!empty_roi);
                    list.add(im.release(), true);
                }
                // The steps share one list, so each starts from whatever the step before it left
                // in the images and entries.
                for (const step_fn step : steps)
                    EXPECT_TRUE(step(list, false));
                bconvert_use_wind_off_sens_markers(list, false);
            }
}
