/*
 * Moves a region of interest between images in two ways. Copy and paste go through the shared
 * RoiBuffer and need images of equal size. The aligning copy instead asks for a second image, fits
 * the first to it by their markers, and carries the first image's ROI over through the resulting
 * map.
 */
#include "tarnis/pipeline/roi_copy_paste.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/image_chooser.h"
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/image_arithmetic.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/image_alignment.h"
#include "algorithms/markers/poly_map.h"
#include "daxo/messages.h"
#include "ui/cursor.h"

#include <string>

// An image without a ROI leaves the buffer untouched, so an earlier copy can still be pasted.
void bconvert_roi_copy(qor::imagesList &list) {
    qor::image *img = list.current();
    if (!img || !img->has_roi())
        return;
    const bool_store &roi = img->roi_mask();
    RoiBuffer.resize(roi.size[0], roi.size[1]);
    copy_ROI(roi, RoiBuffer);
}

void bconvert_roi_paste(qor::imagesList &list) {
    qor::image *img = list.current();
    // A buffer with no clear cell holds no region, so there is nothing to paste. The target must
    // already have a ROI too, because its size is what the buffer is compared with.
    if (!img || !img->has_roi() || !mask_any_clear(RoiBuffer))
        return;
    const bool_store &roi = img->roi_mask();
    // A buffer of another size is passed over silently.
    if (RoiBuffer.size[0] != roi.size[0] || RoiBuffer.size[1] != roi.size[1])
        return;
    save_undo_snapshot(list);
    img->roi().resize(RoiBuffer.size[0], RoiBuffer.size[1]);
    copy_ROI(RoiBuffer, img->roi());
}

// Answers true on every path, including cancelled dialogs and missing markers, so the result does
// not tell whether a ROI was copied.
bool bconvert_roi_align_copy(qor::imagesList &list) {
    qor::image *first = list.current();
    if (!first)
        return true;
    dlgViewImage chooser(&list);
    if (chooser.do_modal() != ui::IDOK)
        return true;
    // The chooser changes the list's current image, which is why the first image was fetched
    // before it ran and the second only now.
    const int second_index = list.current_index();
    qor::image *second = list.current();
    if (!second)
        return true;
    save_undo_snapshot(list);
    // Two copies of the first image are needed: this one has its mask filled and is consumed by
    // the alignment, while b keeps the original ROI to be warped afterwards. The first image
    // itself is not altered.
    qor::image a(*first);
    fill_mask(a.roi());
    qor::image b(*first);
    if (a.markers.size() == 0) {
        qor::message("Markers on the First Image are Absent. Procedure is terminated", false);
        return true;
    }
    if (second->markers.size() == 0) {
        qor::message("Markers on the Second Image are Absent. Procedure is terminated", false);
        return true;
    }
    CAlignment d;
    d.put_in_switches();
    if (d.do_modal() != ui::IDOK)
        return true;
    list.record_change_of(second, true, "");
    CAlignment::switches.m_no_trans = d.m_no_trans;
    {
        // With m_info set the present quiet mode stays in force; otherwise it is 1 for this block.
        algo::quiet_guard silent(d.m_info ? quiet_mode : 1);
        ui::wait_cursor wait;
        const std::string name = first->data_const().name;
        const std::string second_name = second->data_const().name;
        int terminated = 0;
        bool warped = false;
        if (d.m_micro) {
            // The triangle alignment renumbers the reference markers: the
            // second image keeps its own.
            qor::markersArray reference_markers = second->markers;
            warped =
                align_by_triangles(a.data(), a.bkgr(), a.roi(), a.markers, second->data_const(),
                                   second->bkgr_const(), second->roi_mask(), reference_markers,
                                   d.m_nsquare, &terminated, name, second_name, d.m_immediate);
        } else {
            warped = align_images(a.data(), a.bkgr(), a.roi(), a.markers, second->data_const(),
                                  second->bkgr_const(), second->roi_mask(), second->markers,
                                  d.m_fixed ? 4 : d.nfixnumber, d.rtype, d.m_nsquare, d.pnumber,
                                  d.m_immediate, d.m_no_trans ? 0 : 1, &terminated, name,
                                  second_name, d.m_macro != 0);
        }
        // Without a map of this alignment the second image keeps its ROI.
        if (warped) {
            // No map is passed here: the call uses the one the alignment above has just left, so
            // it must follow a successful alignment directly.
            apply_poly_map_spline(b.data(), b.bkgr(), b.roi(), b.markers, false, 1);
            copy_ROI(b.roi_mask(), second->roi());
        }
        list.select(second_index);
    }
    return true;
}
