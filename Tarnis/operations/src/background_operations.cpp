// The background half of the Tools menu: the current image's background and
// ROI masks loaded, saved, built, cleared, inverted, exchanged, shrunk, grown
// and wiped.
#include "tarnis/operations/background_operations.h"

#include "plain_body.h"
#include "tarnis/dialogs/background_dialog.h"
#include "tarnis/dialogs/intensity_dialogs.h"
#include "tarnis/dialogs/scenario_step_dialogs.h"
#include "tarnis/dialogs/smoothing_dialogs.h"
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/background_compensate.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/morphology/foreground.h"
#include "algorithms/morphology/mask_morphology.h"
#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "ui/cursor.h"

#include <string>

namespace {

const char *const mask_description = "Extended Data";
// Lower case and without a dot, because op_open_background compares it with the lower-cased
// extension of the chosen file; "MASK.IMP" therefore passes.
const char *const mask_extension = "imp";

// "wind_on.imp" -> "wind_on_BG.imp", in the dialog's current folder.
std::string proposed_name(const qor::image &im) {
    return file_name(im.info.name) + "_BG.imp";
}

// A null what becomes an empty text. The false asks for no answer, unlike the true in
// op_open_background, whose result decides whether to try again.
void show(const qor::FileError &e) {
    qor::message(e.what ? e.what : "", false);
}

// A body that needs the mask its test asks for: without it the refusal is
// shown before the dialog; with it, the dialog's shape (plain_body).
template <class Dialog, class Call, class Keep = tarnis::no_keep>
void mask_body(qor::imagesList &list, enable_fn has_mask, const char *refusal, Call call,
               Keep keep = {}) {
    if (!list.current())
        return;
    // The refusal comes before plain_body is entered, so neither the dialog nor the image is
    // touched when the mask is missing.
    if (!has_mask(list)) {
        qor::message(refusal, false);
        return;
    }
    // The thinning and expansion bodies pass a keep that stores the dialog in its statics;
    // wipe_body leaves the default no_keep.
    tarnis::plain_body<Dialog>(list, call, keep);
}

// The closed-region wipes of one mask with one fill value.
template <bool Roi, bool Value> void wipe_body(qor::imagesList &list) {
    // Roi picks the test, the refusal text and the mask together, so they cannot disagree. Both
    // flags are template arguments, which is why the lambda can use them without a capture. For
    // example <false, true> tests the background and hands im.bkgr() and true to
    // wipe_closed_regions.
    mask_body<CFF>(list, Roi ? current_image_has_roi : current_image_has_background,
                   Roi ? "No ROI. Operation terminated" : "No BackGround. Operation terminated",
                   [](const CFF &d, qor::image &im) {
                       wipe_closed_regions(Roi ? im.roi() : im.bkgr(), Value, d.m_iterations,
                                           d.m_diameter);
                   });
}

} // namespace

// No snapshot and no change record: the mask is replaced in place.
void op_open_background(qor::imagesList &list) {
    qor::image *im = list.current();
    if (!im)
        return;
    std::string path = proposed_name(*im);
    // Ends on a cancel, on an imp file or when the user declines another try. path keeps the
    // rejected choice, so the next dialog is given that and not the first proposal.
    for (;;) {
        if (!choose_file(true, mask_description, mask_extension, path))
            return;
        if (to_lower(file_ext(path)) == mask_extension)
            break;
        if (!qor::message("You can use only IMP file.\n\nWould you like to try again?", true))
            return;
    }
    // On a throw the wait cursor is destroyed during unwinding, before the handler runs, so the
    // message appears with the cursor already ended. Only a FileError is caught; other exceptions
    // pass on to the caller.
    try {
        ui::wait_cursor wait; // only while the file is read
        read_array(path, im->bkgr());
    } catch (const qor::FileError &e) {
        show(e);
    }
}

// Written under whatever extension the user typed; one no format writes is
// the library's refusal, shown as such.
void op_save_background(qor::imagesList &list) {
    // Const, since saving only reads the mask through bkgr_const; hence there is no undo snapshot
    // here.
    const qor::image *im = list.current();
    if (!im)
        return;
    std::string path = proposed_name(*im);
    if (!choose_file(false, mask_description, mask_extension, path))
        return;
    try {
        write_array(path, im->bkgr_const());
    } catch (const qor::FileError &e) {
        show(e);
    }
}

void op_background(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    // Taken once and used twice, for the dialog and for the algorithm, so both work from the same
    // answer. An ROI that covers the whole image counts as none and gives 0.
    const int has_roi = current_image_has_roi(list) ? 1 : 0;
    CBG_Dlg d;
    d.m_roi_available = has_roi;
    d.m_bg_available = 1;
    if (d.do_modal() != ui::IDOK)
        return;
    // Comes after the dialog, so a cancel keeps the previous undo step, and before the algorithm,
    // so the snapshot holds the old pixels and masks.
    body.record_change();
    CBG_Dlg::statics = d;
    qor::image &im = *body.image();
    body.run([&] {
        background_select_compensate(im.data(), im.bkgr(), im.roi(), d.m_check_select,
                                     d.m_check_compensate, d.r1, d.r2, d.m_1_threshold,
                                     d.m_1_average, d.m_1_relative, d.m_2_value, d.m_2_2side,
                                     d.m_2_4side_indent, d.m_2_4side_width, has_roi, 1);
    });
}

void op_reset_background(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    // An already empty mask is refused here, which keeps the earlier undo step from being replaced
    // by one that would undo nothing.
    if (!current_image_has_background(list)) {
        body.message("No BackGround. Operation terminated");
        return;
    }
    body.record_change();
    qor::image &im = *body.image();
    // Only the background mask is cleared; pixel values and the ROI stay as they are.
    body.run([&] { im.bkgr().fill(false); });
}

void op_invert_background(qor::imagesList &list) {
    if (qor::image *im = list.current()) {
        // Must precede the inversion, because the snapshot copies the images as they stand. If
        // memory runs out while copying, the exception leaves before the mask is touched.
        save_undo_snapshot(list);
        invert_mask(im->bkgr());
    }
}

void op_background_to_roi(qor::imagesList &list) {
    if (qor::image *im = list.current()) {
        save_undo_snapshot(list);
        // Background first here, ROI first in op_roi_to_background. Both masks have the same type,
        // so the compiler would not notice swapped arguments.
        background_to_roi(im->bkgr(), im->roi());
    }
}

void op_roi_to_background(qor::imagesList &list) {
    if (qor::image *im = list.current()) {
        save_undo_snapshot(list);
        roi_to_background(im->roi(), im->bkgr());
    }
}

void op_foreground_thinning(qor::imagesList &list) {
    mask_body<CThinning>(
        list, current_image_has_background, "No BackGround. Operation terminated!",
        [](const CThinning &d, qor::image &im) {
            // Pixels are passed as const, so thinning can change the background mask but not the
            // values; op_foreground_expansion passes both writable.
            foreground_thinning(im.data_const(), im.bkgr(), im.roi_mask(), d.m_depth);
        },
        [](const CThinning &d) { CThinning::statics = d; });
}

void op_foreground_expansion(qor::imagesList &list) {
    mask_body<CSpread>(
        list, current_image_has_background, "No BackGround. Operation terminated!",
        [](const CSpread &d, qor::image &im) {
            foreground_expansion(im.data(), im.bkgr(), im.roi_mask(), d.m_spread, 0, 9);
        },
        [](const CSpread &d) { CSpread::statics = d; });
}

void op_wipe_background_regions(qor::imagesList &list) {
    // Same mask as op_wipe_foreground_regions; the two differ only in the value handed on.
    wipe_body<false, true>(list);
}

void op_wipe_foreground_regions(qor::imagesList &list) {
    wipe_body<false, false>(list);
}

void op_wipe_roi_regions(qor::imagesList &list) {
    // The ROI pair mirrors the background pair: true here, false in op_wipe_outside_roi_regions,
    // each refused when the ROI covers the whole image.
    wipe_body<true, true>(list);
}

void op_wipe_outside_roi_regions(qor::imagesList &list) {
    wipe_body<true, false>(list);
}
