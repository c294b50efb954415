// The unregistered bodies of the common shape and their own bodies: each equals
// its routine called directly on a copy, Cancel changes nothing, refusals come
// before any dialog.
#include "tarnis/operations/unregistered_operations.h"

#include "operation_fixtures.h"

#include "tarnis/dialogs/edge_preserving_dialogs.h"
#include "tarnis/dialogs/enhancement_dialogs.h"

#include "algorithms/core/circle_offsets.h"
#include "algorithms/core/fourier_filters.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/image_patterns.h"
#include "algorithms/core/mask_smoothing.h"
#include "algorithms/core/morph_int.h"
#include "algorithms/filters/adaptive_cwm.h"
#include "algorithms/filters/adaptive_unsharp.h"
#include "algorithms/filters/alpha_trimmed_filter.h"
#include "algorithms/filters/diffusion_filter.h"
#include "algorithms/filters/dynamic_development.h"
#include "algorithms/filters/edge_keeping_smoothing.h"
#include "algorithms/filters/flat_round_filter.h"
#include "algorithms/filters/gradient_adaptive_smoothing.h"
#include "algorithms/filters/kuwahara_xx.h"
#include "algorithms/filters/llmms_filter.h"
#include "algorithms/filters/local_contrast.h"
#include "algorithms/filters/min_dispersion_filter.h"
#include "algorithms/filters/over_smart.h"
#include "algorithms/filters/ranged_median.h"
#include "algorithms/filters/round_gauss_filter.h"
#include "algorithms/filters/soft_focus_filter.h"
#include "algorithms/filters/subdivided_filter.h"
#include "algorithms/markers/revise_markers_fit.h"
#include "algorithms/morphology/binary_fill.h"
#include "algorithms/morphology/canny_contour.h"
#include "algorithms/morphology/morph_border_preserving.h"
#include "algorithms/morphology/msam_filter.h"
#include "algorithms/morphology/retinae_grad.h"
#include "algorithms/morphology/van_gogh_filter.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

using tarnis_test::same_bits;
using entry_fn = bool (*)(qor::imagesList &);
using routine = std::function<void(qor::image &)>;
using user_fn = std::function<void(ui::dialog_entry &)>;

// The script finds a dialog by its template id written as a decimal string. A default-constructed
// temporary is enough to ask for that number, so Dialog must have a constructor that takes no
// arguments.
template <class Dialog> std::string id_of() {
    return std::to_string(Dialog().template_id());
}

// Compares position, active flag and id, marker by marker and in order; names and units held by
// the array are not compared. The size check comes first because unequal arrays would be indexed
// past the end of the shorter one. It leaves only this helper, so the calling test goes on.
void expect_same_markers(const qor::markersArray &a, const qor::markersArray &b) {
    ASSERT_EQ(a.size(), b.size());
    for (int k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a.markers[k].x, b.markers[k].x);
        EXPECT_EQ(a.markers[k].y, b.markers[k].y);
        EXPECT_EQ(a.markers[k].active, b.markers[k].active);
        EXPECT_EQ(a.markers[k].id, b.markers[k].id);
    }
}

// Fixture for the entry tests. The inherited list is what an entry works on, and the inherited
// script holds the answers for the dialogs it opens. expect_direct runs one entry and its routine
// on equal images and compares the results.
class Tarnis_UnregisteredOperations : public tarnis_test::operation_test {
  protected:
    // The entry on a fresh image against the routine on a copy; the snapshot
    // holds the image as it was.
    void expect_direct(entry_fn entry, const routine &direct, std::uint32_t seed = 7) {
        // Clearing the list leaves its undo snapshot in place, so the snapshot is emptied
        // separately. Otherwise the size check further down could be met by a snapshot from the
        // previous row.
        list.clear();
        list.snapshot.clear();
        // The reference is read again after the entry has run, so the entry has to change this
        // image in place and not put another object in the list.
        qor::image &im = add_random(31, 22, seed);
        // Both copies are taken before the entry runs: one goes through the direct call, the other
        // keeps the starting values for the check of the snapshot.
        qor::image expected(im);
        const qor::image before(im);
        EXPECT_TRUE(entry(list));
        direct(expected);
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        tarnis_test::expect_same_masks(im, expected);
        expect_same_markers(im.markers, expected.markers);
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_TRUE(same_bits(list.snapshot[0]->data_const(), before.data_const()));
        // A scripted answer still waiting here means that the entry finished without opening the
        // dialog the row names.
        EXPECT_EQ(script->remaining(), 0u);
    }
};

// One row of the table: an entry, the answers typed into its dialog, and the direct call that must
// give the same image. The numbers in that call are written out by hand, so they also pin down how
// the entry turns dialog fields into arguments.
struct direct_case {
    const char *what;
    entry_fn entry;
    std::string dialog; // template id; empty: no dialog or its defaults
    // Called only when the dialog id is not empty; rows without a scripted dialog pass a function
    // that does nothing.
    user_fn user;
    routine direct;
};

// Rows run in table order inside one test. Between them expect_direct empties the list and the
// snapshot but does not itself touch the values the dialogs remember, so check what earlier rows
// leave behind before moving, adding or removing one.
TEST_F(Tarnis_UnregisteredOperations, entries_equal_their_routines) {
    const auto none = [](ui::dialog_entry &) {};
    const direct_case cases[] = {
        {"gauss 4 is raised", action_gauss_filter, id_of<CGauss>(),
         [](ui::dialog_entry &d) { d.set(1427, "4").set(1424, "2"); },
         [](qor::image &im) { gauss_filter(im.data(), im.bkgr(), im.roi(), 2, 5.001f); }},
        {"gauss 5 stays", action_gauss_filter, id_of<CGauss>(),
         [](ui::dialog_entry &d) { d.set(1427, "5").set(1424, "1"); },
         [](qor::image &im) { gauss_filter(im.data(), im.bkgr(), im.roi(), 1, 5.001f); }},
        {"gauss fft", action_gauss_filter_fft, id_of<CGauss>(),
         [](ui::dialog_entry &d) { d.set(1427, "6").set(1424, "3"); },
         [](qor::image &im) { gauss_filter_fft(im.data(), im.bkgr(), im.roi(), 7.001f); }},
        {"flat round, double sum", action_flat_round_filter, id_of<CFF>(),
         [](ui::dialog_entry &d) { d.set(1513, "4").set(1514, "2"); },
         [](qor::image &im) {
             // The entered diameter 4 is raised to 5 and then given 0.001, as in the gauss rows,
             // where 4 and 5 both become 5.001 and 6 becomes 7.001. Here the sum is formed in
             // double and narrowed once to float.
             flat_round_filter(im.data(), im.bkgr(), im.roi(), 2, float(5.0 + 0.001));
         }},
        {"background smooth", action_background_smooth, "", none,
         [](qor::image &im) { background_smooth(im.bkgr(), im.roi_mask()); }},
        {"background smooth inverted", action_background_smooth_inverted, "", none,
         [](qor::image &im) { background_smooth_inverted(im.bkgr(), im.roi_mask()); }},
        {"fill 4conn", action_binary_fill_4conn, "", none,
         [](qor::image &im) { binary_fill_4conn(im.bkgr(), im.roi_mask(), 3.0f); }},
        {"fill 4conn inverted", action_binary_fill_4conn_inverted, "", none,
         [](qor::image &im) { binary_fill_4conn_inverted(im.bkgr(), im.roi_mask(), 3.0f); }},
        {"mending", action_binary_mending, id_of<CMending>(),
         [](ui::dialog_entry &d) { d.set(1580, "4").set(1579, "7"); },
         [](qor::image &im) { binary_mending(im.bkgr(), 7, 4); }},
        {"mending inverted", action_binary_mending_inverted, "", none,
         [](qor::image &im) { binary_mending_inverted(im.bkgr(), 7, 4); }},
        {"spreading", action_binary_spreading, id_of<CSpreading>(),
         [](ui::dialog_entry &d) { d.set(1586, "2").click(1584); },
         [](qor::image &im) { binary_spreading(im.bkgr(), im.roi_mask(), 2, 8); }},
        {"spreading inverted", action_binary_spreading_inverted, "", none,
         [](qor::image &im) { binary_spreading_inverted(im.bkgr(), im.roi_mask(), 2, 8); }},
        {"r sigma", action_r_sigma_filter, "", none,
         [](qor::image &im) { r_sigma_filter(im.data(), im.bkgr(), im.roi(), 5, 1.0, 1); }},
        {"alpha trimmed", action_alpha_trimmed_filter, "", none,
         [](qor::image &im) {
             alpha_trimmed_filter(im.data(), im.bkgr(), im.roi(), 0.5f, 5.0f, 1);
         }},
        {"alpha trimmed alt", action_alpha_trimmed_filter_alt, "", none,
         [](qor::image &im) {
             alpha_trimmed_filter_alt(im.data(), im.bkgr(), im.roi(), 0.5f, 5.0f, 1);
         }},
        {"subdivided", action_subdivided_filter, "", none,
         [](qor::image &im) { subdivided_filter(im.data(), im.bkgr(), im.roi(), 1, 5.0f, 0, 0.001f); }},
        {"revise fit a", action_revise_markers_fit_a, id_of<CRevMarkers>(),
         [](ui::dialog_entry &d) { d.set(1441, "4").click(1435); },
         [](qor::image &im) {
             // The 4 typed into field 1441 arrives as the argument 4.0. Variants a and b call the
             // same routine and differ only in the last argument, 0 here and 1 in the next row.
             revise_markers_fit(im.data(), im.bkgr(), im.roi(), im.markers, 1, 4.0, 0);
         }},
        {"revise fit b", action_revise_markers_fit_b, "", none,
         [](qor::image &im) {
             revise_markers_fit(im.data(), im.bkgr(), im.roi(), im.markers, 1, 4.0, 1);
         }},
        {"revise fit c", action_revise_markers_fit_c, "", none,
         [](qor::image &im) {
             // Variant c goes to the other routine, with 2 as its last argument; the remaining
             // arguments are those of a and b.
             revise_markers_fit_alt(im.data(), im.bkgr(), im.roi(), im.markers, 1, 4.0, 2);
         }},
        {"plane disturbance", action_plane_disturbance, id_of<CDistPlane>(),
         [](ui::dialog_entry &d) {
             // The fields do not follow the order of the arguments: 2.5 from field 1774 is passed
             // last, after 3, 0.5 and 10 from 1768, 1770 and 1772. Four different numbers make a
             // swapped pair show up in the pixels.
             d.set(1774, "2.5").set(1768, "3").set(1770, "0.5").set(1772, "10");
         },
         [](qor::image &im) {
             add_plane_disturbance(im.data(), im.bkgr(), im.roi(), 3.0f, 0.5f, 10.0f, 2.5f);
         }},
        {"circular disturbance", action_circular_disturbance, id_of<CDistCirc>(),
         [](ui::dialog_entry &d) {
             // Again five different numbers, so that a mix-up shows. Field 1776 gives the first
             // value after the masks (4), 1821 the second (30), 1817 and 1819 the next two (11 and
             // 9), and 1823 the last (2).
             d.set(1823, "2").set(1817, "11").set(1819, "9").set(1776, "4").set(1821, "30");
         },
         [](qor::image &im) {
             add_circular_disturbance(im.data(), im.bkgr(), im.roi(), 4.0f, 30.0f, 11.0f, 9.0f,
                                      2.0f);
         }},
        {"soft focus", action_soft_focus, id_of<CSoftFocus>(),
         [](ui::dialog_entry &d) { d.set(1856, "5").set(1859, "0.25"); },
         [](qor::image &im) { soft_focus_filter(im.data(), im.bkgr(), im.roi(), 1, 5, 0.25f); }},
        {"morph border", action_morph_border_preserving, "", none,
         [](qor::image &im) {
             morph_border_preserving(im.data(), im.bkgr(), im.roi(), 2, false, false, 1, 3);
         }},
        {"retinae halves", action_retinae_gradient, "", none,
         [](qor::image &im) { RetinaeGrad(im.data(), im.bkgr(), im.roi(), 1, 2, 1.0f, 1.0f); }},
        {"llmms", action_llmms_filter, "", none,
         [](qor::image &im) { llmms_filter(im.data(), im.bkgr(), im.roi(), 10, 3, 1.0f); }},
        {"min dispersion", action_min_dispersion_filter, id_of<CMinDisp>(),
         [](ui::dialog_entry &d) { d.set(1888, "5").set(1889, "2").set(1890, "8"); },
         [](qor::image &im) { min_dispersion_filter(im.data(), im.bkgr(), im.roi(), 2, 5, 8); }},
        {"van gogh", action_van_gogh_filter, "", none,
         [](qor::image &im) {
             van_gogh_filter(im.data(), im.bkgr(), im.roi(), 5, 0, 5, 0, 3, false, 0.5f);
         }},
        {"diffusion", action_diffusion_filter, "", none,
         [](qor::image &im) { diffusion_filter(im.data(), im.bkgr(), im.roi(), 1, 1.0f, 1, 5); }},
        {"gradient adaptive", action_gradient_adaptive_smoothing, "", none,
         [](qor::image &im) {
             gradient_adaptive_smoothing(im.data(), im.bkgr(), im.roi(), 3, 1, 1.0f, 1, 1.0f, 0,
                                         0);
         }},
        {"msam, pepper and salt edited", action_msam_filter, id_of<CMSAM>(),
         [](ui::dialog_entry &d) { d.set(1937, "-0.5").set(1939, "0.75"); },
         [](qor::image &im) {
             // Only the first two values come from edited fields. The others are what the entry
             // must pass when the user leaves the rest of the dialog as it opened.
             msam_filter(im.data(), im.bkgr(), im.roi(), -0.5f, 0.75f, 11, 0.6f, 3, 0.5f, 1.0f, 1,
                         0);
         }},
        {"ranged median", action_ranged_median, "", none,
         [](qor::image &im) { RangedMedian(im.data(), im.bkgr(), im.roi(), 3, 1, 1.0f); }},
        {"border management", action_border_management_blur, "", none,
         [](qor::image &im) {
             OverSmart(im.data(), im.bkgr(), im.roi(), 3, false, 3, 0.5f, false, 1, 1, 0.0f, 0);
         }},
        {"dynamic development", action_dynamic_development, "", none,
         [](qor::image &im) {
             DDProcess(im.data(), im.bkgr(), im.roi(), 0, false, true, 3, false, 1.0f, 0.0f,
                       0.0f, 1.0f, 0.0f, false, 1, false, 1);
         }},
        {"adaptive cwm", action_adaptive_cwm, "", none,
         [](qor::image &im) { AdaptiveCWM(im.data(), im.bkgr(), im.roi(), 3, 0.5f); }},
        {"conservative", action_conservative_smoothing, "", none,
         [](qor::image &im) { ConservativeSmoothing(im.data(), im.bkgr(), im.roi(), 3, 1, 1); }},
        {"kuwahara", action_kuwahara_filter, "", none,
         [](qor::image &im) { KuwaharaFilter(im.data(), im.bkgr(), im.roi(), 3, 1); }},
        {"kuwahara symmetric", action_kuwahara_symmetric, "", none,
         [](qor::image &im) { KuwaharaFilterXX(im.data(), im.bkgr(), im.roi(), 5, 3, 1, 0); }},
        {"canny", action_canny_contour, "", none,
         [](qor::image &im) {
             MyCannyWQ(im.data(), im.bkgr(), im.roi(), 5, false, false, false, 1.0f, false,
                       false);
         }},
        {"local contrast", action_local_contrast, "", none,
         [](qor::image &im) { LocalContrastEnh(im.data(), im.bkgr(), im.roi(), 9, 3.0f, 1, 1.0f); }},
        {"adaptive unsharp", action_adaptive_unsharp, "", none,
         [](qor::image &im) {
             AdaptiveUnSharp(im.data(), im.bkgr(), im.roi(), 3, 10.0f, 3, 2, 2, 2, 0.5f, 1.0f,
                             0.5f);
         }},
    };
    for (const direct_case &c : cases) {
        // The checks sit in a shared helper, so a failure would point at the same lines for each
        // row; the trace adds the row's name.
        SCOPED_TRACE(c.what);
        // The answers must be queued before expect_direct, because the dialog opens inside the
        // entry that it calls.
        if (!c.dialog.empty())
            c.user(script->dialog(c.dialog));
        expect_direct(c.entry, c.direct); // the routines' own messages come from both
    }
}

// Each dialog is examined as it opens and then cancelled. Because a cancel leaves the image alone,
// the range computed once at the start is still right for the second and third entries.
TEST_F(Tarnis_UnregisteredOperations, range_dialogs_open_with_the_processed_range) {
    qor::image &im = add_random(23, 17, 4);
    float lo = 0, hi = 0;
    // This range takes both the background and the ROI mask into account, unlike
    // image_min_outside_background and image_max_outside_background, which do not consult the ROI.
    masked_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), lo, hi);
    // The three dialogs are queued in the order in which the three entries below open them. The
    // callbacks hold references to lo and hi, which is sound because they run before the test
    // returns.
    script->dialog(id_of<CMSAM>())
        .then([&](ui::window &w) {
            // Casting to a reference throws std::bad_cast if another kind of window was opened, so
            // a wrong dialog fails the test and is not passed over.
            EXPECT_EQ(dynamic_cast<CMSAM &>(w).m_pepper, lo);
            EXPECT_EQ(dynamic_cast<CMSAM &>(w).m_salt, hi);
        })
        .cancel();
    script->dialog(id_of<CADUM>())
        .then([&](ui::window &w) {
            EXPECT_EQ(dynamic_cast<CADUM &>(w).m_min, lo);
            EXPECT_EQ(dynamic_cast<CADUM &>(w).m_max, hi);
        })
        .cancel();
    // This dialog is checked for the image size, 23 by 17, and not for a value range.
    script->dialog(id_of<CDistPlane>())
        .then([&](ui::window &w) {
            EXPECT_EQ(dynamic_cast<CDistPlane &>(w).m_nx, 23);
            EXPECT_EQ(dynamic_cast<CDistPlane &>(w).m_ny, 17);
        })
        .cancel();
    EXPECT_TRUE(action_msam_filter(list));
    EXPECT_TRUE(action_adaptive_unsharp(list));
    EXPECT_TRUE(action_plane_disturbance(list));
    // The expectations inside the callbacks count only if the callbacks ran; an empty script shows
    // that the three dialogs were opened.
    EXPECT_EQ(script->remaining(), 0u);
}

// Looks at the statics behind the dialogs after an accepted run. What is kept is the number as
// typed, not the adjusted number handed to the routine: 4 stays 4 although the filter receives
// 5.001.
TEST_F(Tarnis_UnregisteredOperations, keeps_rows_update_the_remembered_values) {
    add_random(20, 15, 3);
    script->dialog(id_of<CGauss>()).set(1427, "4").set(1424, "2");
    EXPECT_TRUE(action_gauss_filter(list));
    EXPECT_EQ(CGauss::statics.m_diameter, 4); // as entered, raised only for the call
    EXPECT_EQ(CGauss::statics.m_iter, 2);
    script->dialog(id_of<CFF>()).set(1513, "7").set(1514, "3");
    EXPECT_TRUE(action_flat_round_filter(list));
    EXPECT_EQ(CFF::statics.m_diameter, 7);
    script->dialog(id_of<CR_sigma_filter>());
    // Set before the entry runs, since the dialog reads the static when it is opened. With no
    // field edited, the 7 has to pass through the dialog and come back unchanged.
    CR_sigma_filter::statics.m_lx = 7; // the dialog starts from it and hands it back
    EXPECT_TRUE(action_r_sigma_filter(list));
    EXPECT_EQ(CR_sigma_filter::statics.m_lx, 7);
    script->dialog(id_of<CNoise>()).then([](ui::window &w) {
        EXPECT_EQ(dynamic_cast<CNoise &>(w).m_ratio, 1.0f);
    });
    EXPECT_TRUE(action_noise_composer(list));
    EXPECT_EQ(CNoise::statics.m_ratio, 1.0f);
}

// Cancel must leave the pixels, masks, markers, history and previous undo step as they were, and
// the entry still answers true. The table covers entries of several kinds, some of them sharing
// one dialog.
TEST_F(Tarnis_UnregisteredOperations, cancel_changes_nothing_and_keeps_the_snapshot) {
    struct cancel_case {
        entry_fn entry;
        std::string dialog;
    };
    const cancel_case cases[] = {
        {action_gauss_filter, id_of<CGauss>()},
        {action_gauss_filter_fft, id_of<CGauss>()},
        {action_flat_round_filter, id_of<CFF>()},
        {action_noise_composer, id_of<CNoise>()},
        {action_3d_filter_twin, id_of<CD3Filter>()},
        {action_binary_fill_4conn, id_of<CThickening>()},
        {action_binary_mending_inverted, id_of<CMending>()},
        {action_binary_spreading, id_of<CSpreading>()},
        {action_revise_markers_fit_c, id_of<CRevMarkers>()},
        {action_circular_disturbance, id_of<CDistCirc>()},
        {action_draw_circle, id_of<CGaussShape>()},
        {action_draw_gauss_shape, id_of<CGaussShape>()},
        {action_soft_focus_gauss, id_of<CSoftFocus>()},
        {action_msam_filter, id_of<CMSAM>()},
        {action_adaptive_unsharp, id_of<CADUM>()},
        {action_dynamic_development, id_of<CDDP>()},
    };
    for (const cancel_case &c : cases) {
        // The trace shows the dialog id, so two rows that share a dialog, such as the two CGauss
        // ones, carry the same label.
        SCOPED_TRACE(c.dialog);
        list.clear();
        list.snapshot.clear();
        // A 4 by 4 image stands in as the earlier undo step. The working image is 17 by 13, so a
        // width of 4 afterwards proves that the entry did not replace the snapshot. The snapshot
        // takes ownership of the new image.
        list.snapshot.emplace_back(new qor::image(4, 4)); // the previous undo step
        qor::image &im = add_random(17, 13, 5);
        const qor::image before(im);
        // Read after the image was added, because adding is itself recorded in the history.
        const auto history = list.history().size();
        script->dialog(c.dialog).cancel();
        EXPECT_TRUE(c.entry(list));
        EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
        tarnis_test::expect_same_masks(im, before);
        expect_same_markers(im.markers, before.markers);
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_EQ(list.snapshot[0]->nx, 4);
        EXPECT_EQ(list.history().size(), history);
        EXPECT_EQ(script->remaining(), 0u);
    }
    // Compares with the defaults of a fresh gauss_statics. This holds only if the statics stood at
    // their defaults when the test began, since the test of the remembered values writes a
    // diameter of 4 there.
    EXPECT_EQ(CGauss::statics.m_diameter, gauss_statics{}.m_diameter);
}

// An entry that cannot work on the image must say so with one message and stop: no dialog, no
// change, no snapshot, and true as its answer.
TEST_F(Tarnis_UnregisteredOperations, refusals_come_before_any_dialog) {
    struct refusal_case {
        entry_fn entry;
        // Chooses what is taken away to provoke the refusal: true empties the background mask,
        // false removes the markers and leaves the background alone.
        bool clear_background;
        const char *text;
    };
    const char *no_bg = "No BackGround. Operation terminated";
    const char *no_markers = "Markers are Absent.\nNo Markers to Revise!";
    const refusal_case cases[] = {
        {action_background_smooth, true, no_bg},
        {action_background_smooth_inverted, true, no_bg},
        {action_binary_fill_4conn, true, no_bg},
        {action_binary_mending, true, no_bg},
        {action_binary_spreading_inverted, true, no_bg},
        {action_revise_markers_fit_a, false, no_markers},
        {action_revise_markers_fit_c, false, no_markers},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.text);
        list.clear();
        list.snapshot.clear();
        qor::image &im = add_random(12, 9, 2);
        if (c.clear_background)
            im.bkgr().fill(false);
        else
            im.markers.clear();
        // Copied after the mask or the markers were emptied, so the comparison covers the entry's
        // work and not the preparation.
        const qor::image before(im);
        // Forgets what earlier rows displayed, so that the count below belongs to this entry
        // alone.
        script->clear_shown();
        EXPECT_TRUE(c.entry(list));
        // Exactly one thing shown, and that a message, rules out a dialog before or after it. The
        // assertion also guards the index 0 in the next lines.
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
        EXPECT_EQ(script.shown()[0].text, c.text);
        EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
        tarnis_test::expect_same_masks(im, before);
        EXPECT_TRUE(list.snapshot.empty());
    }
}

TEST_F(Tarnis_UnregisteredOperations, changes_are_recorded_as_checkpoints) {
    // A pixel body, a marker body and an own body: each pushes one checkpoint
    // holding the image as it was.
    for (entry_fn entry :
         {action_kuwahara_filter, action_revise_markers_fit_b, action_clear_image}) {
        list.clear();
        qor::image &im = add_random(12, 9, 2);
        const qor::image before(im);
        // Counted after the image is in the list, so the one extra record expected below can come
        // only from the entry.
        const auto start = list.history().size();
        EXPECT_TRUE(entry(list));
        ASSERT_EQ(list.history().size(), start + 1);
        // The record is reached through its base type; the cast both checks that it is an
        // alteration and gives access to the copy it holds.
        const auto *altered =
            dynamic_cast<const qor::imagesListAltered *>(list.history().back().get());
        ASSERT_NE(altered, nullptr);
        EXPECT_TRUE(altered->is_checkpoint());
        EXPECT_TRUE(same_bits(altered->copy->data_const(), before.data_const()));
        // Matters most for action_clear_image, which removes the markers: the copy must still have
        // them, so it has to be made before the change.
        EXPECT_EQ(altered->copy->markers.size(), before.markers.size());
    }
}

// Mixes entries that open a dialog, that first check for background or markers, and that act at
// once. In each the test for a current image has to come before those steps, or something would be
// shown or saved here.
TEST_F(Tarnis_UnregisteredOperations, no_current_image_shows_nothing_and_answers_true) {
    list.clear();
    for (entry_fn e :
         {action_gauss_filter, action_background_smooth, action_clear_image, action_draw_disc,
          action_double_size_interpolation, action_revise_markers_fit_b, action_msam_filter})
        EXPECT_TRUE(e(list));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(list.snapshot.empty());
}

// The extremes run four pixels at a time: the same answer as a plain loop of
// double comparisons, over random odd sizes with NaN, infinities and background.
TEST(Tarnis_ImageExtremes, equal_a_plain_loop_on_random_odd_sizes) {
    // A fixed seed repeats the same images from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1e6f, 1e6f);
    // Both ends are included, giving 100 equally likely numbers. Hence pick < share is a true
    // percentage: share 0 marks no pixel and share 100 marks each one.
    std::uniform_int_distribution<int> pick(0, 99);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::lowest(),
                              std::numeric_limits<float>::max()};
    // The pixel counts are 1, 3, 15, 63, 561 and 6363, and none is a multiple of four. One or
    // three pixels are left over after the groups of four, and the first two sizes do not fill
    // even one group.
    for (auto [nx, ny] : {std::pair{1, 1}, {3, 1}, {5, 3}, {7, 9}, {33, 17}, {101, 63}})
        for (int share : {0, 10, 60, 97, 100}) { // per cent of background
            SCOPED_TRACE(std::to_string(nx) + "x" + std::to_string(ny) + " " + std::to_string(share));
            qor::image im(nx, ny);
            for (std::uint64_t k = 0; k < im.data().count; ++k) {
                const int p = pick(random);
                // Numbers 0 to 4 pick one of the five special values, so about one pixel in twenty
                // is special; the others get an ordinary random value.
                im.data().data[k] = p < 5 ? specials[p] : value(random);
                // Drawn independently of the value, so NaN and the infinities fall under the
                // background as well as outside it.
                im.bkgr().data[k] = pick(random) < share;
            }
            // With 100 per cent background the loop below changes nothing, and these starting
            // values are themselves the expected answers.
            double lo = std::numeric_limits<double>::max();
            double hi = std::numeric_limits<double>::lowest();
            for (std::uint64_t k = 0; k < im.data().count; ++k)
                if (!im.bkgr().data[k]) {
                    const double v = im.data().data[k];
                    // The order of the comparison decides what NaN does: v < lo is false for NaN,
                    // so lo is kept and the pixel is skipped. An image whose single counted pixel
                    // is +infinity leaves lo at the largest double, while hi becomes infinity.
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
            EXPECT_EQ(image_min_outside_background(im), lo);
            EXPECT_EQ(image_max_outside_background(im), hi);
        }
}

TEST_F(Tarnis_UnregisteredOperations, image_routines) {
    qor::image im(5, 4);
    im.clear_values();
    // The -7 at (0, 0) is the true lowest value but is masked as background, so the minimum has to
    // be -2.5. Clearing the whole ROI must make no difference.
    im.data()(1, 1) = -2.5f;
    im.data()(3, 2) = 9.0f;
    im.data()(0, 0) = -7.0f;
    im.bkgr()(0, 0) = true; // background: not counted
    im.roi().fill(false);   // the ROI is not consulted
    EXPECT_EQ(image_min_outside_background(im), -2.5);
    EXPECT_EQ(image_max_outside_background(im), 9.0);
    im.bkgr().fill(true);
    // With nothing outside the background, the minimum is the largest double and the maximum its
    // negative. A caller can recognise this case by the minimum being greater than the maximum.
    EXPECT_EQ(image_min_outside_background(im), std::numeric_limits<double>::max());
    EXPECT_EQ(image_max_outside_background(im), -std::numeric_limits<double>::max());

    im.bkgr().fill(false);
    // Values below the threshold become 0 and are marked as background; here those are -2.5 and
    // -7. The ROI is still empty from above, so this routine does not consult it either.
    EXPECT_TRUE(threshold_to_background(im, 0.0));
    EXPECT_EQ(im.data()(1, 1), 0.0f);
    EXPECT_TRUE(im.bkgr()(1, 1));
    EXPECT_TRUE(im.bkgr()(0, 0));
    EXPECT_FALSE(im.bkgr()(2, 2)); // 0 is not below 0
    EXPECT_EQ(im.data()(3, 2), 9.0f);

    list.clear();
    EXPECT_EQ(find_image_ignoring_case(list, "a"), nullptr);
    qor::image *first = list.add(new qor::image(3, 3), false);
    // The image's own name and the name of its data are set differently; the lookup below has to
    // match the own name.
    first->name = "Wind_On";
    first->data().name = "one";
    qor::image *second = list.add(new qor::image(3, 3), false);
    second->name = "WIND_on";
    second->data().name = "two";
    // Both names match when case is ignored, and the one earlier in the list wins. The next check
    // shows that the whole name must match, not just its beginning.
    EXPECT_EQ(find_image_ignoring_case(list, "wind_ON"), first);
    EXPECT_EQ(find_image_ignoring_case(list, "wind"), nullptr);
}

TEST_F(Tarnis_UnregisteredOperations, enable_tests_without_a_project) {
    // With an image in the list, the three false answers come from the absence of a project and
    // not from an empty list.
    add_random(5, 5, 1);
    EXPECT_FALSE(project_is_open(list));
    EXPECT_FALSE(project_image_is_present(list));
    EXPECT_FALSE(project_resection_ready(list));
}

// A flat image of zeros: no background, all in the ROI.
qor::image &add_zero(tarnis_test::operation_test &, qor::imagesList &list, int nx, int ny) {
    // The list takes over the new image. The returned reference is good only while the image stays
    // there, so a test that clears the list must call this again.
    auto *im = new qor::image(nx, ny);
    im->clear_values();
    im->data().name = "zero";
    qor::image *added = list.add(im, false);
    // Makes the new image the current one, which is the one the entries work on.
    list.select(list.position_of(added));
    return *added;
}

// The pixels of value v.
std::vector<std::pair<int, int>> pixels_of(const qor::image &im, float v) {
    // Collects row by row, so the pairs are ordered by y and then by x. Values are compared
    // exactly; the tests use 7.5 and 0, which a float holds without rounding.
    std::vector<std::pair<int, int>> out;
    const auto &d = im.data_const();
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x)
            if (d(x, y) == v)
                out.emplace_back(x, y);
    return out;
}

TEST_F(Tarnis_UnregisteredOperations, circle_and_disc_clamp_centre_and_radius) {
    // The centre and diameter as typed, followed by the whole-number centre and radius that the
    // entry should use after rounding and clamping.
    struct shape_case {
        const char *what;
        entry_fn entry;
        const char *cx, *cy, *d;
        int centre_x, centre_y, radius;
    };
    // On a 40 by 30 image the centre stays one pixel inside the edges: -3 becomes 1, and 99
    // becomes 38 and 28. Fractions go to the nearest pixel, 12.4 to 12 and 7.6 to 8. Half the
    // diameter gives the radius, with 7 giving 4, and it is held between 1 and 100, as 0.1 and
    // 5000 show.
    const shape_case cases[] = {
        {"circle left of the image", action_draw_circle, "-3", "10", "6", 1, 10, 3},
        {"circle of the smallest diameter", action_draw_circle, "12.4", "7.6", "0.1", 12, 8, 1},
        {"circle right below", action_draw_circle, "99", "99", "4", 38, 28, 2},
        {"disc, radius stops at 100", action_draw_disc, "20", "15", "5000", 20, 15, 100},
        {"disc", action_draw_disc, "20", "15", "7", 20, 15, 4},
    };
    for (const shape_case &c : cases) {
        SCOPED_TRACE(c.what);
        list.clear();
        qor::image &im = add_zero(*this, list, 40, 30);
        script->dialog(id_of<CGaussShape>())
            .then([](ui::window &w) {
                // The dialog proposes the middle of the image, half of 40 and half of 30.
                EXPECT_EQ(dynamic_cast<CGaussShape &>(w).m_icx, 20);
                EXPECT_EQ(dynamic_cast<CGaussShape &>(w).m_icy, 15);
            })
            .set(1849, c.cx)
            .set(1851, c.cy)
            .set(1853, c.d)
            .set(1855, "7.5");
        EXPECT_TRUE(c.entry(list));
        std::vector<int> dx, dy;
        // The expected shape comes from the offset tables for the clamped radius, so this test
        // covers the placing of the shape and not the form of the tables.
        if (c.entry == action_draw_circle)
            circle_outline_offsets(c.radius, dx, dy);
        else
            disc_offsets(c.radius, dx, dy);
        std::vector<std::pair<int, int>> expected;
        for (std::size_t k = 0; k < dx.size(); ++k) {
            const int x = c.centre_x + dx[k], y = c.centre_y + dy[k];
            // Parts of a shape beyond the image are dropped, not wrapped or moved: a circle of
            // radius 3 about (1, 10) reaches x = -2.
            if (x >= 0 && x < 40 && y >= 0 && y < 30)
                expected.emplace_back(x, y);
        }
        // Puts the offsets in the order in which pixels_of reports them, by row and then by
        // column. Equality then also requires that the offset tables name each point once.
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        EXPECT_EQ(pixels_of(im, 7.5f), expected);
        EXPECT_EQ(list.snapshot.size(), 1u);
    }
}

TEST_F(Tarnis_UnregisteredOperations, shapes_leave_background_and_outside_roi_alone) {
    qor::image &im = add_zero(*this, list, 21, 21);
    im.bkgr()(10, 7) = true;  // on the circle of radius 3 about (10, 10)
    im.roi()(13, 10) = false; // also on it
    im.markers.add_xy(2, 2, true, 1);
    script->dialog(id_of<CGaussShape>())
        .set(1849, "10")
        .set(1851, "10")
        .set(1853, "6")
        .set(1855, "1");
    EXPECT_TRUE(action_draw_circle(list));
    // The two masked points keep their 0, while (7, 10), on the same circle but unmasked, gets the
    // value 1. Without that third point the check would also pass if nothing had been drawn.
    EXPECT_EQ(im.data()(10, 7), 0.0f);
    EXPECT_EQ(im.data()(13, 10), 0.0f);
    EXPECT_EQ(im.data()(7, 10), 1.0f);
    EXPECT_TRUE(im.bkgr()(10, 7));
    EXPECT_FALSE(im.roi()(13, 10));
    EXPECT_EQ(im.markers.size(), 1);
}

TEST_F(Tarnis_UnregisteredOperations, gauss_shape_clears_first_and_keeps_markers) {
    qor::image &im = add_random(25, 19, 6);
    script->dialog(id_of<CGaussShape>())
        .set(1849, "12")
        .set(1851, "8")
        .set(1853, "5")
        .set(1855, "3");
    EXPECT_TRUE(action_draw_gauss_shape(list));
    // The expected picture starts from zeros, not from the random image, because the entry wipes
    // the old values before drawing. It also resets the masks, which drawing a circle leaves
    // alone.
    qor::image expected(25, 19);
    expected.clear_values();
    draw_gauss_shape(expected.data(), 12.0f, 8.0f, 5.0f, 3.0f);
    EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
    EXPECT_TRUE(tarnis_test::masks_reset(im));
    // The two markers are those that add_random put there; only pixels and masks are cleared.
    EXPECT_EQ(im.markers.size(), 2);
}

TEST_F(Tarnis_UnregisteredOperations, clear_image_and_clear_markers) {
    qor::image &im = add_random(9, 7, 3);
    // Filled in so that the checks for empty strings below have something to detect.
    im.markers.function_name = "Cp";
    im.markers.length_unit = "mm";
    EXPECT_TRUE(action_clear_image(list));
    EXPECT_EQ(pixels_of(im, 0.0f).size(), 63u);
    EXPECT_TRUE(tarnis_test::masks_reset(im));
    EXPECT_EQ(im.markers.size(), 0);
    EXPECT_FALSE(im.markers.x_present || im.markers.y_present);
    EXPECT_TRUE(im.markers.function_name.empty());
    EXPECT_TRUE(im.markers.length_unit.empty());
    EXPECT_EQ(list.snapshot.size(), 1u);

    qor::image &other = add_random(9, 7, 4);
    const qor::image before(other);
    // Removes the snapshot left by action_clear_image, so the count at the end belongs to
    // op_clear_markers. The first image is still in the list, and the snapshot covers the whole
    // list, hence 2.
    list.snapshot.clear();
    EXPECT_TRUE(op_clear_markers(list));
    EXPECT_EQ(other.markers.size(), 0);
    EXPECT_TRUE(same_bits(other.data_const(), before.data_const()));
    EXPECT_EQ(list.snapshot.size(), 2u); // both images
}

TEST_F(Tarnis_UnregisteredOperations, soft_focus_gauss_blends_by_the_fade) {
    struct fade_case {
        const char *fade;
        float f;
    };
    for (const fade_case c : {fade_case{"0", 0.0f}, fade_case{"1", 1.0f}, fade_case{"0.3", 0.3f}}) {
        SCOPED_TRACE(c.fade);
        list.clear();
        qor::image &im = add_random(27, 19, 9);
        const qor::image before(im);
        qor::image smooth(im);
        // The reference smoothing: one pass with the entered diameter 5, which reaches the filter
        // as 5.001.
        gauss_filter(smooth.data(), smooth.bkgr(), smooth.roi(), 1, 5.001f);
        script->dialog(id_of<CSoftFocus>()).set(1856, "5").set(1859, c.fade);
        EXPECT_TRUE(action_soft_focus_gauss(list));
        // The two ends are exact over the whole image: fade 0 gives back the original, outside the
        // processed area too, and fade 1 gives the plain filter result.
        if (c.f == 0.0f) {
            EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
        } else if (c.f == 1.0f) {
            EXPECT_TRUE(same_bits(im.data_const(), smooth.data_const()));
        } else {
            // inside: the blend; elsewhere what the filter left
            for (int y = 0; y < 19; ++y)
                for (int x = 0; x < 27; ++x) {
                    const bool processed = !im.bkgr_const()(x, y) && im.roi_mask()(x, y);
                    // The fade weights the smoothed value: with 0.3, an original 100 and a
                    // smoothed 50 give 0.7 * 100 + 0.3 * 50 = 85.
                    const float want = processed ? 0.7f * before.data_const()(x, y) +
                                                       0.3f * smooth.data_const()(x, y)
                                                 : smooth.data_const()(x, y);
                    // Allows a few units in the last place, since the body may round the same sum
                    // in a different order.
                    EXPECT_FLOAT_EQ(im.data_const()(x, y), want);
                }
        }
    }
}

TEST_F(Tarnis_UnregisteredOperations, double_size_keeps_name_file_and_markers) {
    auto made = tarnis_test::smooth_image(100, 80);
    made->name = "own";
    made->info.name = "run3.tif";
    qor::image *im = list.add(made.release(), false);
    list.select(list.position_of(im));
    im->markers.add_xy(30.5, 20.25, true, 4);
    // The entry replaces the pixels with an array of another size, so the input for the direct
    // call has to be copied beforehand.
    const qor::image source(*im);
    EXPECT_TRUE(action_double_size_interpolation(list));
    // Each side n becomes 2n - 6: 100 gives 194 and 80 gives 154. The sizes are asserted first,
    // since the later comparisons make sense only if they are right.
    ASSERT_EQ(im->data_const().size[0], 194);
    ASSERT_EQ(im->data_const().size[1], 154);
    EXPECT_EQ(im->data_const().name, "s");
    EXPECT_EQ(im->name, "own");
    EXPECT_EQ(im->info.name, "run3.tif");
    ASSERT_EQ(im->markers.size(), 1);
    // Marker positions are carried over as they are and are not scaled to the new size.
    EXPECT_EQ(im->markers.markers[0].x, 30.5);
    EXPECT_TRUE(tarnis_test::masks_reset(*im));
    // The target is given its final size before the call, because the routine is handed an
    // existing array to write into.
    qor::image expected(194, 154);
    expected.clear_values();
    MorphInt(source.data_const(), expected.data());
    EXPECT_TRUE(same_bits(im->data_const(), expected.data_const()));
    // The resized image must be the same object, still selected, so pointers to it held elsewhere
    // stay good.
    EXPECT_EQ(list.current(), im);
    EXPECT_EQ(list.snapshot.size(), 1u);
}

TEST_F(Tarnis_UnregisteredOperations, regression_double_size_refuses_tiny_images) {
    // One short side is enough for a refusal, whichever it is. With 2n - 6, a side of 3 would
    // leave 0 pixels.
    for (auto [nx, ny] : {std::pair{3, 10}, std::pair{10, 3}, std::pair{1, 1}}) {
        list.clear();
        list.snapshot.clear();
        qor::image &im = add_random(nx, ny, 2);
        const qor::image before(im);
        script->clear_shown();
        EXPECT_TRUE(action_double_size_interpolation(list));
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"Image is too small. Procedure is terminated"});
        EXPECT_EQ(im.data_const().size[0], nx);
        EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
        EXPECT_TRUE(list.snapshot.empty());
    }
    // 4 is the smallest that interpolates
    add_random(4, 4, 1);
    EXPECT_TRUE(action_double_size_interpolation(list));
    // The smallest accepted side, 4, gives 2 * 4 - 6 = 2, so at this size the result is smaller
    // than the source.
    EXPECT_EQ(list.current()->data_const().size[0], 2);
}

} // namespace
