// The Edit menu's value arithmetic and region filling on the current image.
#include "tarnis/operations/edit_operations.h"

#include "plain_body.h"
#include "processed_range.h"
#include "tarnis/dialogs/geometry_dialogs.h"
#include "tarnis/dialogs/intensity_dialogs.h"
#include "two_image_body.h"

#include "algorithms/core/flip_rotate.h"
#include "algorithms/core/image_arithmetic_bm.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/markers/fill_up_8connected.h"

#include <algorithm>

using tarnis::keep_statics;
using tarnis::operation_body;
using tarnis::plain_body;

namespace {

// Copies row by row over the extents of from and never resizes to, which must already be at least
// as large. op_image_arithmetic meets this by creating R at the size of A.
template <class T> void copy_rows(const qor::arrayStore<T, 2> &from, qor::arrayStore<T, 2> &to) {
    for (int y = 0; y < from.size[1]; ++y)
        std::copy_n(from.row(y), from.size[0], to.row(y));
}

} // namespace

void op_arithmetic(qor::imagesList &list) {
    // The last argument is the same range filler that op_cut_off_intensities calls by hand before
    // its dialog.
    plain_body<CArithmetic>(
        list,
        [](const CArithmetic &d, qor::image &im) {
            arithmetic_with_constant(im.data(), im.bkgr(), im.roi(), d.af, d.m_constant);
        },
        keep_statics{}, tarnis::show_processed_range{});
}

// Written out instead of using plain_body because the thresholds have to be checked between the
// dialog and the change record.
void op_cut_off_intensities(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    CCut_Off dlg;
    tarnis::show_processed_range{}(dlg, im);
    if (dlg.do_modal() != ui::IDOK)
        return;
    // With either key off any pair of thresholds is fine.
    if (dlg.m_key_min && dlg.m_key_max && dlg.m_Cut_Min_Value >= dlg.m_Cut_Max_Value) {
        // Equal thresholds end here too: 100 and 100 are refused, 99 and 100 pass. Returning now
        // leaves the undo step, the stored dialog values and the image unchanged.
        body.message("Minimum Must Be Less Than Maximum!");
        return;
    }
    body.record_change();
    CCut_Off::statics = dlg;
    body.run([&] {
        cut_off_intensities(im.data(), im.bkgr(), im.roi(), dlg.m_key_max, dlg.m_Cut_Max_Value,
                            dlg.m_key_min, dlg.m_Cut_Min_Value);
    });
}

// Mirrors the processed values within their own range: v := max + min - v.
void op_conservative_invert(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    body.record_change();
    body.run([&] {
        // Start values that the first ordinary pixel replaces. If no pixel is processed they
        // survive, but the second pass then visits none either and never uses them.
        float lo = 1e30f, hi = -1e30f;
        algo::for_processed(im.data_const(), im.bkgr_const(), im.roi_mask(),
                            [&](float v, int, int) {
                                if (v < lo)
                                    lo = v;
                                // Not an else branch: the first value has to set both ends. With
                                // values falling from 40 to 10, an else would never raise hi.
                                if (v > hi)
                                    hi = v;
                            });
        // Needs a second pass, since the range is known only after all values were seen. Values
        // 10, 25 and 40 give lo 10 and hi 40, and become 40, 25 and 10.
        algo::for_processed(im.data(), im.bkgr_const(), im.roi_mask(),
                            [&](float &v, int, int) { v = hi + lo - v; });
    });
}

// A square regime on another shape is refused before the snapshot, so the
// previous undo step stays.
void op_flip_rotate(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    FlipRot dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    const int r = dlg.regime;
    // Regimes 1, 2, 5 and 6 need equal sides: a 640 by 480 image is refused for them but accepted
    // for the others.
    if (im.nx != im.ny && (r == 1 || r == 2 || r == 5 || r == 6)) {
        body.message("This Operation is Valid Only For Square Images!");
        return;
    }
    body.record_change();
    FlipRot::statics = dlg;
    // Both masks and the markers go along with the pixels, so that they can follow the same turn.
    body.run([&] { flip_rotate(im.data(), im.bkgr(), im.roi(), im.markers, dlg.regime); });
}

// R = A op B; A takes all of R (values and both masks) unless the routine
// refused. A cancel or a refusal keeps the previous undo step.
void op_image_arithmetic(qor::imagesList &list) {
    tarnis::two_image_body two(list);
    qor::image *a = two.first();
    if (!a)
        return;
    qor::image r;
    // R gets the size of A, because its rows are later copied over those of A.
    r.recreate(a->nx, a->ny);
    qor::image *b = two.choose_second();
    if (!b)
        return;
    CImageArith dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    two.body().run([&] {
        int error = 0;
        ImageArithmeticBM(a->data(), a->bkgr(), a->roi(), b->data(), b->bkgr(), b->roi(), r.data(),
                          r.bkgr(), r.roi(), dlg.oper, error);
        // Leaves only the lambda; run still ends the wait cursor. The copies into A have not
        // started and no change was recorded.
        if (error)
            return;
        // Has to stand before the copies, which overwrite A.
        two.record_change();
        copy_rows(r.bkgr_const(), a->bkgr());
        copy_rows(r.roi_mask(), a->roi());
        copy_rows(r.data_const(), a->data());
    });
}

void op_flood_roi(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    // False when the ROI has no pixel outside it; the flood is then refused before its dialog.
    if (!mask_any_clear(im.roi_mask())) {
        body.message("All Image is ROI.\nNo Flood Available!");
        return;
    }
    CFlood dlg;
    // The range of every pixel that is not background, ROI or not.
    bool_store everywhere(im.nx, im.ny);
    // Filled with true so that the ROI excludes nothing and only background pixels are left out of
    // the range shown.
    everywhere.fill(true);
    masked_min_max(im.data_const(), im.bkgr_const(), everywhere, dlg.m_image_min, dlg.m_image_max);
    if (dlg.do_modal() != ui::IDOK)
        return;
    body.record_change();
    CFlood::statics = dlg;
    body.run([&] {
        float_store &data = im.data();
        bool_store &bkgr = im.bkgr();
        const bool_store &roi = im.roi_mask();
        for (int y = 0; y < im.ny; ++y) {
            float *d = data.row(y);
            bool *b = bkgr.row(y);
            const bool *r = roi.row(y);
            for (int x = 0; x < im.nx; ++x)
                if (algo::processed(b[x], r[x])) {
                    // Either the mask or the value changes, never both: with m_bg the pixel keeps
                    // its value and becomes background, otherwise it takes m_Value. Each pixel is
                    // judged by its own mask entries before they are written, so the order of the
                    // scan does not matter.
                    if (dlg.m_bg)
                        b[x] = true;
                    else
                        d[x] = dlg.m_Value;
                }
        }
    });
}

void op_fill_up(qor::imagesList &list) {
    qor::image *im = list.current();
    if (!im)
        return;
    if (!mask_any_clear(im->roi_mask())) {
        // A temporary body made just for its message; plain_body is not reached, so no dialog
        // opens.
        operation_body(list).message("All Image is ROI.\nNo FillUp Available!");
        return;
    }
    plain_body<ecfillup>(
        list,
        [](const ecfillup &d, qor::image &im) {
            // Here im is the lambda's image reference, which hides the outer pointer of the same
            // name.
            fill_up_8connected(im.data(), im.bkgr(), im.roi(), d.bg_fill_flag, d.direction,
                               d.m_scale);
        },
        keep_statics{});
}

// The background inside the ROI is filled from its surroundings; afterwards
// the ROI is the whole image and the background what lay outside the old ROI.
void op_fill_up_background(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    // Without background there is nothing to fill, and refusing now keeps the previous undo step.
    if (!mask_any_set(im.bkgr_const())) {
        body.message("No BackGround. Operation terminated!");
        return;
    }
    body.record_change();
    body.run([&] {
        bool_store &bkgr = im.bkgr();
        bool_store &roi = im.roi();
        for (int y = 0; y < im.ny; ++y) {
            bool *b = bkgr.row(y);
            bool *r = roi.row(y);
            for (int x = 0; x < im.nx; ++x) {
                // Read before r[x] is overwritten on the next line. Background inside the ROI ends
                // as ROI and not background, the part to fill. Background outside the ROI ends as
                // ROI and background, so it stays masked. A pixel that was not background leaves
                // the ROI and serves as surroundings, wherever it lay.
                const bool keep = r[x] || !b[x];
                r[x] = b[x];
                b[x] = !keep;
            }
        }
        // Uses fixed values where op_fill_up takes the fill flag, direction and scale from its
        // dialog.
        fill_up_8connected(im.data(), bkgr, roi, 0, 0, 1.0f);
        // The ROI was only borrowed to mark the fill area. The user's own ROI is gone by now and
        // comes back only through undo.
        roi.fill(true);
    });
}
