// The Markers menu's bodies: searching, refining, copying, measuring, painting
// out and painting in the markers of the current image.
#include "tarnis/operations/marker_operations.h"

#include "tarnis/dialogs/image_chooser.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"
#include "unregistered_body.h"

#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/auto_mark.h"
#include "algorithms/markers/fill_up_markers.h"
#include "algorithms/markers/marker_shift_cc.h"
#include "algorithms/markers/marker_triangulation.h"
#include "algorithms/markers/markers_statistics.h"
#include "algorithms/markers/markers_stats.h"
#include "algorithms/markers/revise_marker_centers.h"
#include "algorithms/markers/revise_markers.h"

#include <algorithm>
#include <string>

namespace {

using tarnis::operation_body;

// The body's image when it carries a marker; otherwise the refusal is shown
// and null returned. Tested before any dialog.
qor::image *image_with_markers(operation_body &body, const char *refusal) {
    // The image is fetched once and its pointer handed back, so callers test this result instead
    // of calling image() and checking the markers again.
    qor::image *im = body.image();
    // No image ends the operation silently; the refusal text is kept for an image that is there
    // but has no markers.
    if (!im)
        return nullptr;
    if (im->markers.size() < 1) {
        body.message(refusal);
        return nullptr;
    }
    return im;
}

using tarnis::record_markers_change;

// A CRevMarkers body: refusal, dialog, the change notice, the kept values,
// then the routine with the accepted dialog.
template <class Record, class Call>
void revise_dialog_body(qor::imagesList &list, const char *refusal, Record record, Call call) {
    // The order matters: a refusal or a Cancel returns before the record and before the statics
    // are written, so both leave the undo step and the remembered values as they were.
    operation_body body(list);
    qor::image *im = image_with_markers(body, refusal);
    if (!im)
        return;
    CRevMarkers dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    // The caller picks how the change is recorded, because the revising operations move markers
    // while the drawing one works on the pixels. It has to come before the routine, which works on
    // the image in place.
    record(body);
    // The whole accepted dialog is stored as the remembered values, before the routine starts, so
    // they stay whatever the routine finds.
    CRevMarkers::statics = dlg;
    body.run([&] { call(dlg, *im); });
}

constexpr char no_markers_to_revise[] = "Markers are Absent.\nNo Markers to Revise!";

} // namespace

// Search values accepted with OK are kept even when the markers are fixed, because keeping them
// comes before the test of m_fixed. The undo step comes after that test.
void op_auto_mark(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    CAutomarq dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    tarnis::keep_search_values(dlg);
    // Nothing runs for fixed markers, so nothing becomes the undo step either.
    if (dlg.m_fixed)
        return;
    record_markers_change(body);
    // The choice in the dialog is reduced to one number: th_rel 0 takes m_tresh, 1 takes m_rel,
    // and any other value, such as 2, gives the constant 0.5. The search is not told which of the
    // three was used.
    const float threshold = dlg.th_rel == 0 ? dlg.m_tresh : dlg.th_rel == 1 ? dlg.m_rel : 0.5f;
    qor::image &im = *body.image();
    body.run([&] {
        auto_mark(im.data(), im.bkgr(), im.roi(), im.markers, dlg.pos_neg, double(dlg.m_bmr),
                  threshold);
    });
}

// Two images of the same list take part. The target is the image current on entry, and its pointer
// is held because the chooser changes which image is current.
void op_auto_mark_by_reference(qor::imagesList &list) {
    operation_body body(list);
    qor::image *target = body.image();
    if (!target)
        return;
    // Taken before the chooser; it becomes the undo step only once the marking runs.
    tarnis::deferred_snapshot snapshot(list);
    dlgViewImage chooser(&list);
    if (chooser.do_modal() != ui::IDOK)
        return;
    // After OK the current image is the chosen one, so the same list now yields the reference
    // instead of the target.
    qor::image *reference = list.current();
    if (!reference)
        return;
    // The reference's markers are the starting positions for the target, so without them there is
    // nothing to copy. The test precedes the second dialog and the change record, and the target
    // is still untouched here.
    if (reference->markers.size() < 1) {
        body.message("Markers on the Reference Image are Absent. Procedure is terminated");
        return;
    }
    CAutomarp dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    body.record_change(snapshot);
    qor::image &t = *target;
    qor::image &r = *reference;
    body.run([&] {
        // The three steps build on each other: the copied markers give the start positions,
        // revise_markers adjusts them to the target's own pixels, and the last step compares
        // target and reference through both marker sets.
        markers_copy_selected(r.markers, t.markers);
        revise_markers(t.data(), t.bkgr(), t.roi(), t.markers, dlg.pos_neg, double(dlg.m_bmr));
        MARKERSHIFTCC(t.data(), t.bkgr(), t.roi(), t.markers, r.data(), r.bkgr(), r.roi(),
                      r.markers, dlg.pos_neg, int(dlg.m_bmr));
    });
    // The chooser left the reference current, so the marked target is selected again, its position
    // looked up from the pointer.
    list.select(list.position_of(target));
}

void op_revise_markers(qor::imagesList &list) {
    revise_dialog_body(list, no_markers_to_revise, record_markers_change,
                       [](const CRevMarkers &d, qor::image &im) {
                           // The radius has a floor of 1.0: an entry of 0.4 is passed as 1.0,
                           // while 3.5 goes through unchanged.
                           revise_markers(im.data(), im.bkgr(), im.roi(), im.markers, d.iposneg,
                                          std::max(d.m_BiggestRadius, 1.0));
                       });
}

void op_revise_marker_centers(qor::imagesList &list) {
    revise_dialog_body(list, no_markers_to_revise, record_markers_change,
                       [](const CRevMarkers &d, qor::image &im) {
                           revise_marker_centers(im.data(), im.bkgr(), im.roi(), im.markers,
                                                 d.iposneg, std::max(d.m_BiggestRadius, 1.0));
                       });
}

// Shares the dialog and the remembered values of the two revising operations, but records with
// record_change, as the routine paints into the image data. The radius is passed as entered.
void op_draw_artificial_markers(qor::imagesList &list) {
    revise_dialog_body(
        list, "Markers are Absent.\nNo Markers to ReDraw!",
        [](operation_body &body) { body.record_change(); },
        [](const CRevMarkers &d, qor::image &im) {
            draw_markers(im.data(), im.bkgr(), im.roi(), im.markers, d.iposneg, d.m_BiggestRadius);
        });
}

void op_fill_up_markers(qor::imagesList &list) {
    operation_body body(list);
    qor::image *im = image_with_markers(body, "Markers are Absent.\nNo Markers to FillUp!");
    if (!im)
        return;
    CFillMark dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    body.record_change();
    CFillMark::statics = dlg;
    body.run(
        [&] { fill_up_markers(im->data(), im->bkgr(), im->roi(), im->markers, dlg.m_diameter); });
}

// There is no dialog and so no Cancel: once the marker check passes, the change is recorded and
// the drawing follows at once.
void op_triangulation_draw(qor::imagesList &list) {
    operation_body body(list);
    qor::image *im = image_with_markers(body, "Markers are Absent.\nNo Markers to Triangulate!");
    if (!im)
        return;
    body.record_change();
    body.run([&] { draw_triangulation(im->data(), im->markers); });
}

// Reads the image through its const accessors and records no change, so the previous undo step
// stays available.
void op_markers_statistics(qor::imagesList &list) {
    operation_body body(list);
    qor::image *im = body.image();
    if (!im)
        return;
    const int n = im->markers.size();
    // Two markers are the least accepted; a single one gets the message, and no report is opened.
    if (n < 2) {
        body.message("Number of Markers Too Small.\nNo Statistics!");
        return;
    }
    CMarkOut report;
    // The reference makes the routines below write straight into the report dialog, with no copy
    // back afterwards.
    markers_stats &s = report.stats;
    body.run([&] {
        // Cleared first, because the two routines that follow each fill part of the same
        // structure.
        clear_markers_stats(s);
        markers_geometry(im->markers, s);
        // The work arrays have one element per marker, since the routine covers all n of them,
        // while the report's own lists are limited to listed_markers.
        qor::arrayStore<int, 1> signs(n);
        qor::arrayStore<float, 1> intensities(n);
        qor::arrayStore<float, 1> diameters(n);
        markers_statistics(im->data_const(), im->bkgr_const(), im->roi_mask(), im->markers, signs,
                           intensities, diameters, &s.positive, &s.negative, &s.min_diameter,
                           &s.mean_diameter, &s.max_diameter, &s.mean_intensity, &s.min_intensity);
        // The smaller of the two counts keeps the copies inside both the work arrays and the
        // report's lists. With fewer markers than the limit, the remaining report elements are not
        // written here.
        const int listed = std::min(n, CMarkOut::listed_markers);
        std::copy_n(signs.data, listed, report.signs.begin());
        std::copy_n(diameters.data, listed, report.diameters.begin());
        std::copy_n(intensities.data, listed, report.intensities.begin());
    });
    // Opened after run has returned, when the figures are complete and the work arrays are already
    // gone.
    report.do_modal();
}
