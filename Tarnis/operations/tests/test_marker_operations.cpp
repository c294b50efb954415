// The Markers menu's bodies, their dialogs driven by caption, each compared
// with its routine called directly on a copy of the image.
#include "tarnis/operations/marker_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/auto_mark.h"
#include "algorithms/markers/fill_up_markers.h"
#include "algorithms/markers/marker_shift_cc.h"
#include "algorithms/markers/marker_triangulation.h"
#include "algorithms/markers/markers_statistics.h"
#include "algorithms/markers/revise_marker_centers.h"
#include "algorithms/markers/revise_markers.h"

#include <functional>

namespace {

using tarnis_test::same_bits;
using tarnis_test::smooth_image;

// Coordinates are compared exactly and in order, so two sets with the same markers in another
// order differ. The z and f values are not looked at.
bool same_markers(const qor::markersArray &a, const qor::markersArray &b) {
    // The sizes must agree before b is indexed with a's range.
    if (a.size() != b.size())
        return false;
    for (int k = 0; k < a.size(); ++k) {
        const auto m = a.at(k), n = b.at(k);
        if (m.x != n.x || m.y != n.y || m.active != n.active || m.id != n.id)
            return false;
    }
    return true;
}

// The centres of smooth_image's blobs on an n x n image, moved by (dx, dy).
void mark_blobs(qor::markersArray &markers, int n, double dx = 0, double dy = 0) {
    // Fractions of the side, counted from the middle. For n = 64 the first centre lies at 32 -
    // 0.25 * 64 = 16 and 32 - 0.2 * 64 = 19.2.
    const double centres[][2] = {{-0.25, -0.2}, {0.15, 0.1},  {0.05, -0.3},  {0.28, 0.3},
                                 {-0.2, 0.27},  {0.3, -0.15}, {-0.05, 0.02}, {-0.32, 0.05},
                                 {0.1, 0.35},   {-0.1, -0.38}};
    // Ids run from 1 in the order of the table, so copies can be compared marker by marker.
    int id = 1;
    for (const auto &c : centres)
        markers.add_xy(n / 2 + c[0] * n + dx, n / 2 + c[1] * n + dy, true, id++);
}

class Tarnis_MarkerOperations : public tarnis_test::operation_test {
  protected:
    // The current image: smooth blobs with a marker near each.
    qor::image &add_smooth(int n, const std::string &name, double dx = 0, double dy = 0) {
        // The same (dx, dy) moves the blobs and their markers. The markers are then set off by a
        // further (0.6, -0.4), which gives the refinements something to correct.
        auto im = smooth_image(n, n, dx, dy, 0, name);
        mark_blobs(im->markers, n, dx + 0.6, dy - 0.4);
        qor::image *added = list.add(im.release(), true);
        // The position is looked up because other images may already be in the list; the
        // operations work on the current one.
        list.select(list.position_of(added));
        return *added;
    }
    std::size_t dialogs_shown() {
        std::size_t n = 0;
        // Messages are recorded in the same list, so only records of the dialog kind are counted;
        // the comparison adds 1 or 0.
        for (const ui::shown_record &r : script.shown())
            n += r.kind == ui::shown_kind::dialog;
        return n;
    }
};

TEST_F(Tarnis_MarkerOperations, auto_mark_threshold_follows_the_law) {
    struct law_case {
        const char *name;
        int th_rel; // the law before the dialog
        int button;
        float passed;
    };
    // Each case starts from the law its button does not choose, so the click has to change it.
    // Button 1469 gives law 1 and passes the relative threshold 0.3; button 1468 gives law 0 and
    // passes 1.0.
    const law_case cases[] = {
        {"relative", 0, 1469, 0.3f},
        {"entropy", 1, 1468, 1.0f},
    };
    for (const law_case &c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        list.snapshot.clear();
        // The statics outlive a run of the operation, so they are put back to their defaults
        // before the law is set.
        CAutomarq::statics = {};
        CAutomarq::statics.th_rel = c.th_rel;
        qor::image &im = add_smooth(64, "t");
        const qor::image before(im);
        qor::image expected(im);
        // The expected markers come from the routine itself, run on a copy with the polarity,
        // diameter and threshold that the dialog should hand on.
        auto_mark(expected.data(), expected.bkgr(), expected.roi(), expected.markers, 1, 4.5,
                  c.passed);
        // Both thresholds are entered in both cases, so only the chosen law decides which one
        // reaches the routine.
        script->dialog("Auto Marker Search")
            .click(1466)
            .click(c.button)
            .set(1461, "4.5")
            .set(1463, "1.0")
            .set(1465, "0.3");
        // Read just before the operation, since adding the image has already written to the
        // history.
        const std::size_t history = list.history().size();
        op_auto_mark(list);
        EXPECT_TRUE(same_markers(im.markers, expected.markers));
        // Two empty marker sets would also be equal, so at least one marker must have been found.
        EXPECT_GT(im.markers.size(), 0);
        EXPECT_TRUE(tarnis_test::same_pixels(im, before));
        EXPECT_EQ(list.snapshot.size(), 1u);
        EXPECT_EQ(list.history().size(), history + 1);
        const automarq_statics &kept = CAutomarq::statics;
        // The entered values stay in the statics, including the threshold the chosen law did not
        // use.
        EXPECT_EQ(kept.m_bmr, 4.5f);
        EXPECT_EQ(kept.pos_neg, 1);
        EXPECT_EQ(kept.m_tresh, 1.0f);
        EXPECT_EQ(kept.m_rel, 0.3f);
        EXPECT_EQ(kept.th_rel, c.button - 1468);
    }
}

// Mended: marking only fixed markers changes nothing, so the undo step before
// it stays undoable.
TEST_F(Tarnis_MarkerOperations, regression_auto_mark_fixed_keeps_the_previous_snapshot) {
    qor::image &im = add_smooth(48, "t");
    save_undo_snapshot(list);
    // The address identifies the snapshot: one taken anew would hold an equal image but be another
    // object.
    const qor::image *previous = list.snapshot.at(0).get();
    const qor::image before(im);
    const std::size_t history = list.history().size();
    // Box 1575 limits the marking to fixed markers.
    script->dialog("Auto Marker Search").set(1461, "6").check(1575, 1);
    op_auto_mark(list);
    ASSERT_EQ(list.snapshot.size(), 1u);
    EXPECT_EQ(list.snapshot[0].get(), previous);
    EXPECT_EQ(list.history().size(), history);
    tarnis_test::expect_same_image(im, before);
    // The entered diameter is remembered although the run changed neither the image nor the
    // history.
    EXPECT_EQ(CAutomarq::statics.m_bmr, 6.0f);
}

class Tarnis_MarkByReference : public Tarnis_MarkerOperations {
  protected:
    // Both point at images in the list and stay usable as long as a test does not clear it.
    qor::image *target = nullptr;
    qor::image *reference = nullptr;

    // Address of the target's snapshot entry, compared later to tell whether an operation replaced
    // it.
    const qor::image *previous = nullptr;

    // Target at 0 (current) with one marker, reference at 1 with its blobs
    // moved by (2, 1); a snapshot taken before.
    void SetUp() override {
        // The base class has to set up first, as the list is filled right after.
        Tarnis_MarkerOperations::SetUp();
        target = list.add(smooth_image(64, 64, 0, 0, 0, "t").release(), true);
        target->markers.add_xy(5, 5, true, 1);
        reference = &add_smooth(64, "r", 2, 1);
        // add_smooth makes the reference current, so the target has to be selected again.
        list.select(0);
        // Taken once both images are in the list, so it has an entry for each.
        save_undo_snapshot(list);
        previous = list.snapshot.at(0).get();
    }

    void pick_reference() { script->dialog("Image").select(1446, 1); }
};

TEST_F(Tarnis_MarkByReference, copies_refines_and_shifts_onto_the_target) {
    // The operation is rebuilt step by step on a copy: the reference's markers replace the
    // target's single one, are refined on the target's pixels, and are then shifted by comparing
    // with the reference. The order matters, since each step starts from the coordinates the
    // previous one left.
    qor::image expected(*target);
    markers_copy_selected(reference->markers, expected.markers);
    revise_markers(expected.data(), expected.bkgr(), expected.roi(), expected.markers, 1, 7.8);
    // The refinement receives the diameter 7.8 as entered, the shift the whole number 7.
    MARKERSHIFTCC(expected.data(), expected.bkgr(), expected.roi(), expected.markers,
                  reference->data(), reference->bkgr(), reference->roi(), reference->markers, 1, 7);
    const qor::image before(*target);
    pick_reference();
    script->dialog("Markers Search by Reference").set(1506, "7.8").click(1466);
    op_auto_mark_by_reference(list);
    EXPECT_TRUE(same_markers(target->markers, expected.markers));
    // The marker the target had at (5, 5) is gone; only those of the reference remain.
    EXPECT_EQ(target->markers.size(), reference->markers.size());
    EXPECT_TRUE(tarnis_test::same_pixels(*target, before));
    // After a complete run the target is current again, unlike after a stop behind the chooser.
    EXPECT_EQ(list.current(), target);
    ASSERT_EQ(list.snapshot.size(), 2u);
    EXPECT_EQ(list.snapshot[0]->markers.size(), 1); // as before the body
    // The diameter entered here is not kept: the static still has its default value.
    EXPECT_EQ(CAutomarp::statics.m_bmr, automarp_statics{}.m_bmr);
}

// Mended: a refusal or a cancel keeps the previous snapshot; the reference
// stays current.
TEST_F(Tarnis_MarkByReference, regression_refusal_and_cancel_keep_the_previous_snapshot) {
    struct stop_case {
        const char *name;
        bool reference_markers;
        std::function<void(varnok_test::ui_script &)> answer;
        std::vector<std::string> messages;
        int current;
    };
    const std::string absent = "Markers on the Reference Image are Absent. Procedure is terminated";
    // The three places where the operation can stop. Until the chooser is answered the target
    // stays current, so a cancel there leaves index 0; after the choice the reference is current
    // and both later stops leave index 1.
    const stop_case cases[] = {
        {"no markers on the reference",
         false,
         [](varnok_test::ui_script &s) { s->dialog("Image").select(1446, 1); },
         {absent},
         1},
        {"chooser cancelled",
         true,
         [](varnok_test::ui_script &s) { s->dialog("Image").select(1446, 1).cancel(); },
         {},
         0},
        {"parameters cancelled",
         true,
         [](varnok_test::ui_script &s) {
             // The answers are queued in the order the dialogs open: the chooser first, then the
             // parameters.
             s->dialog("Image").select(1446, 1);
             s->dialog("Markers Search by Reference").cancel();
         },
         {},
         1},
    };
    for (const stop_case &c : cases) {
        SCOPED_TRACE(c.name);
        script->clear_shown();
        // The case before may have left the reference current, while each case must start from the
        // target.
        list.select(0);
        // A copy of the reference's markers, as one case clears them; they are put back at the end
        // of the loop for the cases that need them.
        qor::markersArray reference_markers;
        reference_markers.copy_markers(reference->markers);
        if (!c.reference_markers)
            reference->markers.clear();
        const qor::image before(*target);
        c.answer(script);
        op_auto_mark_by_reference(list);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(list.current_index(), c.current);
        ASSERT_EQ(list.snapshot.size(), 2u);
        // The same address as in SetUp shows that no new snapshot was taken, so the earlier step
        // can still be undone.
        EXPECT_EQ(list.snapshot[0].get(), previous);
        tarnis_test::expect_same_image(*target, before);
        reference->markers.copy_markers(reference_markers);
    }
}

TEST_F(Tarnis_MarkerOperations, refusals_without_markers_show_no_dialog) {
    struct refusal_case {
        void (*body)(qor::imagesList &);
        const char *text;
    };
    const refusal_case cases[] = {
        {op_revise_markers, "Markers are Absent.\nNo Markers to Revise!"},
        {op_revise_marker_centers, "Markers are Absent.\nNo Markers to Revise!"},
        {op_fill_up_markers, "Markers are Absent.\nNo Markers to FillUp!"},
        {op_draw_artificial_markers, "Markers are Absent.\nNo Markers to ReDraw!"},
        {op_triangulation_draw, "Markers are Absent.\nNo Markers to Triangulate!"},
        {op_markers_statistics, "Number of Markers Too Small.\nNo Statistics!"},
    };
    // The statistics refuse a single marker as well as none, so that body runs twice; the others
    // are tried only without markers.
    for (int markers : {0, 1}) {
        for (const refusal_case &c : cases) {
            if (markers == 1 && c.body != op_markers_statistics)
                continue;
            SCOPED_TRACE(c.text);
            script->clear_shown();
            list.clear();
            qor::image &im = add_random(20, 14, 3);
            // Cleared so that the count is exactly the one the case asks for.
            im.markers.clear();
            if (markers)
                im.markers.add_xy(4, 4, true, 1);
            const qor::image before(im);
            c.body(list);
            EXPECT_EQ(messages(), std::vector<std::string>{c.text});
            EXPECT_EQ(dialogs_shown(), 0u);
            // A refusal must come before the dialog and before the undo step. The one history line
            // is from adding the image.
            EXPECT_TRUE(list.snapshot.empty());
            EXPECT_EQ(list.history().size(), 1u);
            tarnis_test::expect_same_image(im, before);
        }
    }
}

// The diameter reaches both refinements as entered (at least 1).
TEST_F(Tarnis_MarkerOperations, revisions_equal_their_routines) {
    using routine = void (*)(const float_store &, const bool_store &, const bool_store &,
                             qor::markersArray &, int, double);
    // One row ties an operation to its routine, the text typed for the diameter, the number that
    // must arrive and the polarity of the button: 1435 stands for 1 and 1437 for -1.
    struct revise_case {
        void (*body)(qor::imagesList &);
        routine call;
        const char *diameter;
        int button;
        double passed;
        int polarity;
    };
    const revise_case cases[] = {
        {op_revise_markers, revise_markers, "7.5", 1435, 7.5, 1},
        {op_revise_markers, revise_markers, "1", 1437, 1.0, -1},
        {op_revise_marker_centers, revise_marker_centers, "3.25", 1435, 3.25, 1},
        {op_revise_marker_centers, revise_marker_centers, "1", 1437, 1.0, -1},
    };
    for (const revise_case &c : cases) {
        SCOPED_TRACE(c.diameter);
        list.clear();
        list.snapshot.clear();
        qor::image &im = add_smooth(64, "t");
        const qor::image before(im);
        qor::image expected(im);
        c.call(expected.data_const(), expected.bkgr_const(), expected.roi_mask(), expected.markers,
               c.polarity, c.passed);
        // With polarity 1 the routine has to move some marker, or an operation that did nothing
        // would pass the comparison below.
        if (c.polarity == 1)
            ASSERT_FALSE(same_markers(expected.markers, before.markers));
        script->dialog("Revise/Draw Markers").set(1441, c.diameter).click(c.button);
        c.body(list);
        EXPECT_TRUE(same_markers(im.markers, expected.markers));
        EXPECT_TRUE(tarnis_test::same_pixels(im, before));
        EXPECT_EQ(list.snapshot.size(), 1u);
        // One history line from adding the image and one from the operation.
        EXPECT_EQ(list.history().size(), 2u);
        // The entered diameter is kept under this name. 7.5, 3.25 and 1 have exact binary forms,
        // so an exact comparison holds in float and in double.
        EXPECT_EQ(CRevMarkers::statics.m_BiggestRadius, c.passed);
        EXPECT_EQ(CRevMarkers::statics.iposneg, c.polarity);
    }
}

TEST_F(Tarnis_MarkerOperations, painting_bodies_equal_their_routines) {
    // answer queues what the dialog will be told and call paints the expected image. The
    // triangulation opens no dialog, so its answer is empty.
    struct paint_case {
        const char *name;
        std::function<void()> answer;
        void (*body)(qor::imagesList &);
        std::function<void(qor::image &)> call;
    };
    const paint_case cases[] = {
        {"draw artificial",
         [&] { script->dialog("Revise/Draw Markers").set(1441, "2.5").click(1437); },
         op_draw_artificial_markers,
         [](qor::image &e) { draw_markers(e.data(), e.bkgr(), e.roi(), e.markers, -1, 2.5); }},
        {"fill up", [&] { script->dialog("Fill Up Markers").set(1427, "5"); }, op_fill_up_markers,
         [](qor::image &e) { fill_up_markers(e.data(), e.bkgr(), e.roi(), e.markers, 5); }},
        {"triangulation", [] {}, op_triangulation_draw,
         [](qor::image &e) { draw_triangulation(e.data(), e.markers); }},
    };
    for (const paint_case &c : cases) {
        SCOPED_TRACE(c.name);
        script->clear_shown();
        list.clear();
        list.snapshot.clear();
        qor::image &im = add_smooth(64, "t");
        const qor::image before(im);
        // The copy is painted by the routine before the operation runs, so both start from the
        // same pixels.
        qor::image expected(im);
        c.call(expected);
        c.answer();
        c.body(list);
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        // Makes sure something was painted, as the comparison above would also hold for two
        // untouched images.
        EXPECT_FALSE(same_bits(im.data_const(), before.data_const()));
        EXPECT_TRUE(same_markers(im.markers, before.markers));
        tarnis_test::expect_same_masks(im, before);
        ASSERT_EQ(list.snapshot.size(), 1u);
        // The snapshot must hold the image from before the painting, or undo would bring back the
        // painted one.
        tarnis_test::expect_same_image(*list.snapshot[0], before);
        EXPECT_EQ(list.history().size(), 2u);
    }
    // Read after the loop: these values were entered in the first case and must have survived the
    // other two operations.
    EXPECT_EQ(CRevMarkers::statics.m_BiggestRadius, 2.5);
    EXPECT_EQ(CRevMarkers::statics.iposneg, -1);
    EXPECT_EQ(CFillMark::statics.m_diameter, 5);
}

// 250 markers: all counted, the first 200 listed; the image and the snapshot
// are left alone.
TEST_F(Tarnis_MarkerOperations, statistics_report_equals_the_routines) {
    qor::image &im = add_random(80, 60, 11);
    im.markers.clear();
    // A grid of 25 columns and 10 rows. The last marker is at x = 2 + 24 * 3.1 = 76.4 and y = 2 +
    // 9 * 5.7 = 53.3, so all 250 lie inside the 80 x 60 image.
    for (int k = 0; k < 250; ++k)
        im.markers.add_xy(2 + (k % 25) * 3.1, 2 + (k / 25) * 5.7, true, k + 1);
    const qor::image before(im);

    // The report object is used here without being shown: its stats and lists are filled by the
    // routines and lines() turns them into the text the dialog should display.
    CMarkOut expected;
    markers_stats &s = expected.stats;
    clear_markers_stats(s);
    markers_geometry(before.markers, s);
    // The routine fills one element for each marker, so these need room for all 250, although only
    // 200 are copied into the report.
    qor::arrayStore<int, 1> signs(250);
    qor::arrayStore<float, 1> intensities(250), diameters(250);
    markers_statistics(before.data_const(), before.bkgr_const(), before.roi_mask(), before.markers,
                       signs, intensities, diameters, &s.positive, &s.negative, &s.min_diameter,
                       &s.mean_diameter, &s.max_diameter, &s.mean_intensity, &s.min_intensity);
    for (int k = 0; k < 200; ++k) {
        expected.signs[std::size_t(k)] = signs.data[k];
        expected.intensities[std::size_t(k)] = intensities.data[k];
        expected.diameters[std::size_t(k)] = diameters.data[k];
    }
    const std::vector<std::string> lines = expected.lines(tarnis::report_target::list);
    // 28 lines are fixed and each listed marker adds one, so the 50 markers beyond the limit
    // appear only in the count.
    ASSERT_EQ(lines.size(), 28u + 200u);
    EXPECT_EQ(lines[1], " Number of All Markers                             250");

    std::vector<std::string> shown;
    // The list box exists only while the dialog is open, so its lines are copied out from within
    // the callback.
    script->dialog("Markers Statistics").then([&](ui::window &w) {
        const ui::control &box = *static_cast<ui::dialog &>(w).item(1459);
        for (int i = 0; i < box.count(); ++i)
            shown.push_back(box.item_text(i));
    });
    op_markers_statistics(list);
    EXPECT_EQ(shown, lines);
    tarnis_test::expect_same_image(im, before);
    // The statistics only read the image, so there is nothing to undo and no new history line.
    EXPECT_TRUE(list.snapshot.empty());
    EXPECT_EQ(list.history().size(), 1u);
}

} // namespace
