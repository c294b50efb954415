// The Transform menu's enhancement, edge and morphology bodies: one dialog,
// then one routine of the image library on the current image.
#include "tarnis/operations/enhancement_operations.h"

#include "plain_body.h"
#include "tarnis/dialogs/intensity_dialogs.h"
#include "tarnis/dialogs/smoothing_dialogs.h"
#include "tarnis/dialogs/transform_dialogs.h"

#include "algorithms/core/deinterlace.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/filters/dip1_enhancement.h"
#include "algorithms/filters/filter_set_3x3.h"
#include "algorithms/filters/histogram_equalization.h"
#include "algorithms/filters/speckle_filters.h"
#include "algorithms/filters/unsharp_mask.h"
#include "algorithms/morphology/crimmins_speckle_removal.h"
#include "algorithms/morphology/gradient_3x3.h"
#include "algorithms/morphology/morph_filter_set.h"
#include "algorithms/morphology/steep_thinning.h"

using tarnis::plain_body;

// The routine gets the image's own data, background and ROI and works on them in place; no copy is
// made here. The lambda captures nothing, so all it uses comes from the confirmed dialog and the
// image it is handed.
void op_steep_thinning(qor::imagesList &list) {
    plain_body<Csteep>(list, [](const Csteep &d, qor::image &im) {
        steep_thinning(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_thresh, d.m_power);
    });
}

void op_unsharp_mask(qor::imagesList &list) {
    plain_body<CUnSharp>(list, [](const CUnSharp &d, qor::image &im) {
        // Any non-zero m_id1 arrives as true, 2 as much as 1. The 0 after it is fixed here and
        // cannot be set from the dialog.
        unsharp_mask(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_a, d.m_b, d.m_id1 != 0, 0,
                     d.m_overfall, d.m_fade);
    });
}

// Without "Smoothing" the routine gets kernel 0 and skips that step; the
// dialog keeps the kernel the user entered.
void op_space_variant_enhancement(qor::imagesList &list) {
    plain_body<CDIP1>(list, [](const CDIP1 &d, qor::image &im) {
        // Only m_nlg depends on m_sm; m_nll is passed in both cases. With m_nlg at 15, the routine
        // gets 15 when m_sm is on and 0 when it is off.
        DIP1Enhancement(im.data(), im.bkgr(), im.roi(), d.kind, d.m_nll, d.m_sm ? d.m_nlg : 0,
                        d.m_scale, d.m_fade);
    });
}

// Fields are whole image lines, so the masks take no part.
void op_deinterlace(qor::imagesList &list) {
    plain_body<CDeInterlace>(list, [](const CDeInterlace &d, qor::image &im) {
        deinterlace(im.data(), d.action, d.no, d.aela);
    });
}

void op_nonlinear_contrast(qor::imagesList &list) {
    // The second lambda copies the whole dialog object into CContrast::statics, so a field added
    // to the dialog is stored without a change here.
    plain_body<CContrast>(
        list,
        [](const CContrast &d, qor::image &im) {
            nonlinear_contrast(im.data(), im.bkgr(), im.roi(), d.m_contrast);
        },
        [](const CContrast &d) { CContrast::statics = d; });
}

void op_weighted_hybrid_map(qor::imagesList &list) {
    // Takes the same two lambdas as op_nonlinear_contrast: one filters, the other overwrites
    // CHPEQ::statics with the dialog.
    plain_body<CHPEQ>(
        list,
        [](const CHPEQ &d, qor::image &im) {
            histogram_equalization(im.data(), im.bkgr(), im.roi(), d.ihist, d.m_fade);
        },
        [](const CHPEQ &d) { CHPEQ::statics = d; });
}

void op_speckle_cell_removing(qor::imagesList &list) {
    plain_body<CSpeckle>(list, [](const CSpeckle &d, qor::image &im) {
        speckle_cell_filter(im.data(), im.bkgr(), im.roi(), d.m_rl, d.m_iter);
    });
}

void op_crimmins_speckle(qor::imagesList &list) {
    plain_body<CCrimmins>(list, [](const CCrimmins &d, qor::image &im) {
        crimmins_speckle_removal(im.data(), im.bkgr(), im.roi(), d.m_iter);
    });
}

void op_3x3_filters(qor::imagesList &list) {
    plain_body<Cs3x3iter>(list, [](const Cs3x3iter &d, qor::image &im) {
        // m_kind is passed on without a mapping, so the dialog's numbering must match that of
        // S3X3ITER; renumbering one side alone would run a different filter.
        S3X3ITER(im.data(), im.bkgr(), im.roi(), d.m_kind, d.m_iter);
    });
}

void op_3x3_gradients(qor::imagesList &list) {
    plain_body<Cs3x3grad>(list, [](const Cs3x3grad &d, qor::image &im) {
        // The kind code goes through unchanged here too. The alignment code calls the same routine
        // with a fixed 8 for its Prewitt gradient, so renumbering the kinds would affect it as
        // well.
        gradient_3x3(im.data(), im.bkgr(), im.roi(), d.m_kind);
    });
}

// Codes 1 to 14 are the filter set's own; 15 and 16 chain an opening and a
// closing; any other code filters nothing.
void op_morphological_filters(qor::imagesList &list) {
    plain_body<Cmorph>(list, [](const Cmorph &d, qor::image &im) {
        // Being a plain upper bound, this test also sends 0 and negative codes to
        // morph_filter_set. Code 14 goes there, 15 goes to open_close_filter, and 17 matches no
        // branch and leaves the image as it is.
        if (d.m_kind < 15)
            morph_filter_set(im.data(), im.bkgr(), im.roi(), d.m_rl, d.m_kind);
        else if (d.m_kind == 15)
            open_close_filter(im.data(), im.bkgr(), im.roi(), d.m_rl);
        else if (d.m_kind == 16)
            close_open_filter(im.data(), im.bkgr(), im.roi(), d.m_rl);
    });
}
