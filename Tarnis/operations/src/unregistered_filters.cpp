// The unregistered bodies of the common shape: one dialog, then one routine of
// the image library on the current image.
#include "tarnis/operations/unregistered_operations.h"

#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/binary_dialogs.h"
#include "tarnis/dialogs/edge_preserving_dialogs.h"
#include "tarnis/dialogs/enhancement_dialogs.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pattern_dialogs.h"
#include "tarnis/dialogs/smoothing_dialogs.h"
#include "tarnis/operations/filter_operations.h"
#include "unregistered_body.h"

#include "algorithms/core/fourier_filters.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/image_patterns.h"
#include "algorithms/core/mask_smoothing.h"
#include "algorithms/core/noise_composer.h"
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

using tarnis::keep_statics;
using tarnis::odd_diameter;
using tarnis::odd_diameter_f;
using tarnis::plain_body;

namespace {

// A dialog body on the background mask, refused before the dialog when the
// image has none.
template <class Dialog, class Call> bool background_body(qor::imagesList &list, Call call) {
    // The list is asked directly because the test has to come before plain_body opens the dialog.
    // Without a current image nothing is shown at all; the refusal message appears only for an
    // image whose background mask is empty.
    const qor::image *im = list.current();
    if (im && tarnis::background_present(*im))
        plain_body<Dialog>(list, call, keep_statics{});
    return true;
}

// The image size shown by the disturbance dialogs.
struct show_size {
    // A template, since the plane and the circular dialog are different classes that both have
    // m_nx and m_ny.
    template <class Dialog> void operator()(Dialog &d, const qor::image &im) const {
        d.m_nx = im.data_const().size[0];
        d.m_ny = im.data_const().size[1];
    }
};

// The processed range in the dialogs that show it as two display members.
template <auto Min, auto Max> struct show_range {
    // The two members are chosen at compile time by pointers: show_range<&CMSAM::m_pepper,
    // &CMSAM::m_salt> puts the minimum into m_pepper and the maximum into m_salt. If the processed
    // pixels run from 12 to 900, the dialog gets 12 and 900.
    template <class Dialog> void operator()(Dialog &d, const qor::image &im) const {
        masked_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), d.*Min, d.*Max);
    }
};

template <class Revise> bool revise_fit_body(qor::imagesList &list, Revise revise, int mode) {
    // As with the background, the refusal comes before the dialog, and the null test must stand
    // first because markers_present reads the image.
    const qor::image *im = list.current();
    if (im && tarnis::markers_present(*im))
        tarnis::markers_body<CRevMarkers>(
            list,
            [&](const CRevMarkers &d, qor::image &m) {
                // The lambda holds revise and mode by reference, so it may only run while this
                // function is active. markers_body files the change as a markers record, so a
                // routine passed in here has to leave the pixels as they are.
                revise(m.data(), m.bkgr(), m.roi(), m.markers, d.iposneg, d.m_BiggestRadius, mode);
            },
            keep_statics{});
    return true;
}

} // namespace

// The snapshot taken after OK holds what one taken before the dialog would:
// the dialog changes nothing, and a Cancel keeps the previous undo step.
bool op_gauss_filter(qor::imagesList &list) {
    plain_body<CGauss>(
        list,
        [](const CGauss &d, qor::image &im) {
            // The routine gets an odd diameter plus 0.001: 4 and 5 both become 5.001, and 0
            // becomes 1.001.
            gauss_filter(im.data(), im.bkgr(), im.roi(), d.m_iter, odd_diameter_f(d.m_diameter));
        },
        keep_statics{});
    return true;
}

bool op_gauss_filter_fft(qor::imagesList &list) {
    plain_body<CGauss>(
        list,
        [](const CGauss &d, qor::image &im) {
            // The dialog is the one of op_gauss_filter, but its m_iter has no effect here: the
            // Fourier routine takes only the diameter.
            gauss_filter_fft(im.data(), im.bkgr(), im.roi(), odd_diameter_f(d.m_diameter));
        },
        keep_statics{});
    return true;
}

// The 0.001 is added in double precision here.
bool op_flat_round_filter(qor::imagesList &list) {
    plain_body<CFF>(
        list,
        [](const CFF &d, qor::image &im) {
            // The sum is rounded to float once, while odd_diameter_f adds a constant that is
            // already a float. The two can differ in the last bit, so replacing this by the helper
            // could change results.
            flat_round_filter(im.data(), im.bkgr(), im.roi(), d.m_iterations,
                              float(double(odd_diameter(d.m_diameter)) + 0.001));
        },
        keep_statics{});
    return true;
}

bool op_noise_composer(qor::imagesList &list) {
    plain_body<CNoise>(
        list,
        [](const CNoise &d, qor::image &im) {
            // Eleven dialog values go in by position. Two of the same type can change places
            // without an error from the compiler, so the order has to be checked against the
            // routine's declaration.
            noise_composer(im.data(), im.bkgr(), im.roi(), d.m_f_a, d.m_f_m, d.m_n_a, d.m_n_m,
                           d.m_c_d, d.m_c_a, d.m_c_m, d.m_e_a, d.m_e_m, d.m_ratio, d.m_rl);
        },
        keep_statics{});
    return true;
}

bool op_3d_filter_twin(qor::imagesList &list) {
    // The undo step and the dialog are left to op_3d_filter; wrapping this call in a plain_body
    // would add a second dialog.
    op_3d_filter(list);
    return true;
}

namespace {

// The routine is a template argument, so each of the two smoothings gets its own instance. Its
// type lets it write the first mask and only read the second.
template <void (*Smooth)(bool_store &, const bool_store &)>
bool smooth_background(qor::imagesList &list) {
    tarnis::operation_body body(list);
    qor::image *im = body.image();
    // The order of the tests matters: background_present reads the image and shows the refusal
    // itself. Leaving here, before the change is recorded, keeps the previous undo step.
    if (!im || !tarnis::background_present(*im))
        return true;
    body.run([&] {
        // The change is recorded before Smooth overwrites the mask in place; the other way round,
        // undo would bring back the smoothed mask.
        body.record_change();
        Smooth(im->bkgr(), im->roi_mask());
    });
    return true;
}

} // namespace

bool op_background_smooth(qor::imagesList &list) {
    return smooth_background<background_smooth>(list);
}

bool op_background_smooth_inverted(qor::imagesList &list) {
    return smooth_background<background_smooth_inverted>(list);
}

bool op_binary_fill_4conn(qor::imagesList &list) {
    // Only the masks and the radius go to the routine, so the pixel values stay as they are.
    return background_body<CThickening>(list, [](const CThickening &d, qor::image &im) {
        binary_fill_4conn(im.bkgr(), im.roi_mask(), d.m_Thickening_radius);
    });
}

bool op_binary_fill_4conn_inverted(qor::imagesList &list) {
    return background_body<CThickening>(list, [](const CThickening &d, qor::image &im) {
        binary_fill_4conn_inverted(im.bkgr(), im.roi_mask(), d.m_Thickening_radius);
    });
}

bool op_binary_mending(qor::imagesList &list) {
    // Unlike filling and spreading, mending gets no ROI, so the ROI cannot limit where the
    // background changes.
    return background_body<CMending>(list, [](const CMending &d, qor::image &im) {
        binary_mending(im.bkgr(), d.m_Mending_length, d.m_Mending_maxiter);
    });
}

bool op_binary_mending_inverted(qor::imagesList &list) {
    return background_body<CMending>(list, [](const CMending &d, qor::image &im) {
        binary_mending_inverted(im.bkgr(), d.m_Mending_length, d.m_Mending_maxiter);
    });
}

bool op_binary_spreading(qor::imagesList &list) {
    return background_body<CSpreading>(list, [](const CSpreading &d, qor::image &im) {
        // The ROI goes in as the second mask, as for the filling. The inverted form below takes
        // the same four arguments, and a change to one call usually belongs in both.
        binary_spreading(im.bkgr(), im.roi_mask(), d.m_Spreading_radius, d.m_Spreading_connect);
    });
}

bool op_binary_spreading_inverted(qor::imagesList &list) {
    return background_body<CSpreading>(list, [](const CSpreading &d, qor::image &im) {
        binary_spreading_inverted(im.bkgr(), im.roi_mask(), d.m_Spreading_radius,
                                  d.m_Spreading_connect);
    });
}

bool op_r_sigma_filter(qor::imagesList &list) {
    plain_body<CR_sigma_filter>(
        list,
        [](const CR_sigma_filter &d, qor::image &im) {
            // Here m_iter comes last, while gauss_filter and flat_round_filter take it directly
            // after the masks.
            r_sigma_filter(im.data(), im.bkgr(), im.roi(), d.m_lx, d.m_Rs, d.m_iter);
        },
        keep_statics{});
    return true;
}

bool op_alpha_trimmed_filter(qor::imagesList &list) {
    // This body and the next differ only in the routine, which takes m_alpha, m_rl and m_iter in
    // the same order in both.
    plain_body<CAlpha_Trimmed>(list, [](const CAlpha_Trimmed &d, qor::image &im) {
        alpha_trimmed_filter(im.data(), im.bkgr(), im.roi(), d.m_alpha, d.m_rl, d.m_iter);
    });
    return true;
}

bool op_alpha_trimmed_filter_alt(qor::imagesList &list) {
    plain_body<CAlpha_Trimmed>(list, [](const CAlpha_Trimmed &d, qor::image &im) {
        alpha_trimmed_filter_alt(im.data(), im.bkgr(), im.roi(), d.m_alpha, d.m_rl, d.m_iter);
    });
    return true;
}

bool op_subdivided_filter(qor::imagesList &list) {
    // In contrast to the alpha-trimmed routines, m_iter stands before m_rl here.
    plain_body<CCPI>(list, [](const CCPI &d, qor::image &im) {
        subdivided_filter(im.data(), im.bkgr(), im.roi(), d.m_iter, d.m_rl, d.m_flag, d.m_ratio);
    });
    return true;
}

bool op_revise_markers_fit_a(qor::imagesList &list) {
    // The mode is fixed by the entry and not asked in the dialog: 0 here, 1 in the second fit. The
    // value 2 is paired with revise_markers_fit_alt, so routine and mode must be changed together.
    return revise_fit_body(list, revise_markers_fit, 0);
}

bool op_revise_markers_fit_b(qor::imagesList &list) {
    return revise_fit_body(list, revise_markers_fit, 1);
}

bool op_revise_markers_fit_c(qor::imagesList &list) {
    return revise_fit_body(list, revise_markers_fit_alt, 2);
}

bool op_plane_disturbance(qor::imagesList &list) {
    // show_size runs before the dialog, which then has 640 and 480 for an image of that size. m_nx
    // and m_ny are for the dialog alone; the routine finds the size in the data it gets.
    plain_body<CDistPlane>(
        list,
        [](const CDistPlane &d, qor::image &im) {
            add_plane_disturbance(im.data(), im.bkgr(), im.roi(), d.m_fx, d.m_fy, d.m_phi0,
                                  d.m_amp);
        },
        tarnis::no_keep{}, show_size{});
    return true;
}

bool op_circular_disturbance(qor::imagesList &list) {
    plain_body<CDistCirc>(
        list,
        [](const CDistCirc &d, qor::image &im) {
            // The centre goes on as the dialog gives it, without the rounding and clamping that
            // draw_shape applies to its own.
            add_circular_disturbance(im.data(), im.bkgr(), im.roi(), d.m_fr, d.m_phi0, d.m_cx,
                                     d.m_cy, d.m_amp);
        },
        tarnis::no_keep{}, show_size{});
    return true;
}

bool op_soft_focus(qor::imagesList &list) {
    // One pass, with m_diameter handed on as entered: it is neither made odd nor raised by 0.001.
    // The fade is the routine's work, so no copy of the old pixels is needed here.
    plain_body<CSoftFocus>(list, [](const CSoftFocus &d, qor::image &im) {
        soft_focus_filter(im.data(), im.bkgr(), im.roi(), 1, d.m_diameter, d.m_fade);
    });
    return true;
}

bool op_morph_border_preserving(qor::imagesList &list) {
    plain_body<CMBoard>(list, [](const CMBoard &d, qor::image &im) {
        // Tests against 0 such as these turn dialog numbers into flags: 0 is off and every other
        // value is on. The kind is a choice and goes on unchanged.
        morph_border_preserving(im.data(), im.bkgr(), im.roi(), d.kind, d.m_sq != 0, d.m_xp != 0,
                                d.m_iter, d.m_nl);
    });
    return true;
}

bool op_retinae_gradient(qor::imagesList &list) {
    plain_body<CRetinae>(list, [](const CRetinae &d, qor::image &im) {
        // Both sizes are halved on the way, so 8 in the dialog reaches the routine as 4. Code that
        // calls RetinaeGrad directly has to pass the halved values.
        RetinaeGrad(im.data(), im.bkgr(), im.roi(), d.m_ds / 2, d.m_db / 2, d.m_rej, d.m_val);
    });
    return true;
}

bool op_llmms_filter(qor::imagesList &list) {
    // m_iter precedes m_nl here and in min_dispersion_filter, but follows it in RangedMedian and
    // KuwaharaFilter. A call copied from one to the other would run with the two values exchanged.
    plain_body<CLLMMS>(list, [](const CLLMMS &d, qor::image &im) {
        llmms_filter(im.data(), im.bkgr(), im.roi(), d.m_iter, d.m_nl, d.m_r);
    });
    return true;
}

bool op_min_dispersion_filter(qor::imagesList &list) {
    plain_body<CMinDisp>(list, [](const CMinDisp &d, qor::image &im) {
        min_dispersion_filter(im.data(), im.bkgr(), im.roi(), d.m_iter, d.m_nl, d.m_ng);
    });
    return true;
}

bool op_van_gogh_filter(qor::imagesList &list) {
    plain_body<CVanGogh>(list, [](const CVanGogh &d, qor::image &im) {
        // Of these values only m_iat is turned into a flag; liner and ifr go on as the dialog
        // holds them.
        van_gogh_filter(im.data(), im.bkgr(), im.roi(), d.m_maxlen, d.liner, d.m_ng, d.ifr,
                        d.m_ithick, d.m_iat != 0, d.m_ratio);
    });
    return true;
}

bool op_diffusion_filter(qor::imagesList &list) {
    plain_body<CDiffIs>(list, [](const CDiffIs &d, qor::image &im) {
        diffusion_filter(im.data(), im.bkgr(), im.roi(), d.m_iter, d.m_scsp, d.kind, d.m_nl);
    });
    return true;
}

bool op_gradient_adaptive_smoothing(qor::imagesList &list) {
    plain_body<CGradSm>(list, [](const CGradSm &d, qor::image &im) {
        // The last argument is fixed at 0 and has no dialog value behind it, so the user cannot
        // change it.
        gradient_adaptive_smoothing(im.data(), im.bkgr(), im.roi(), d.m_nl, d.ips, d.m_power,
                                    d.m_iter, d.m_fade, d.m_im, 0);
    });
    return true;
}

bool op_msam_filter(qor::imagesList &list) {
    plain_body<CMSAM>(
        list,
        [](const CMSAM &d, qor::image &im) {
            // m_pepper and m_salt are also the members that show_range fills before the dialog, so
            // the filter starts from the range of the processed pixels unless the dialog changes
            // them.
            msam_filter(im.data(), im.bkgr(), im.roi(), d.m_pepper, d.m_salt, d.m_nlmax, d.m_bt,
                        d.m_nl, d.m_alpha, d.m_beta, d.kind, d.m_fade != 0);
        },
        tarnis::no_keep{}, show_range<&CMSAM::m_pepper, &CMSAM::m_salt>{});
    return true;
}

bool op_ranged_median(qor::imagesList &list) {
    plain_body<CRanged>(list, [](const CRanged &d, qor::image &im) {
        RangedMedian(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_iter, d.m_scale);
    });
    return true;
}

bool op_border_management_blur(qor::imagesList &list) {
    plain_body<COver>(list, [](const COver &d, qor::image &im) {
        // m_pref and m_enhan become flags, while emode, kind and ish keep their values, since they
        // may stand for more than two cases.
        OverSmart(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_pref != 0, d.m_npf, d.m_alpha,
                  d.m_enhan != 0, d.emode, d.kind, d.m_over, d.ish);
    });
    return true;
}

bool op_dynamic_development(qor::imagesList &list) {
    plain_body<CDDP>(list, [](const CDDP &d, qor::image &im) {
        // Fourteen dialog values follow the masks, five of them flags. Note that m_c stands before
        // m_a and m_b, so sorting them by letter would feed the routine wrong numbers.
        DDProcess(im.data(), im.bkgr(), im.roi(), d.imodeq, d.m_inorm != 0, d.m_ifilter != 0,
                  d.m_nl, d.m_contrast != 0, d.m_c, d.m_a, d.m_b, d.m_s, d.m_d, d.m_fix != 0,
                  d.ifixmax, d.m_onorm != 0, d.opol);
    });
    return true;
}

bool op_adaptive_cwm(qor::imagesList &list) {
    plain_body<CACWM>(list, [](const CACWM &d, qor::image &im) {
        AdaptiveCWM(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_weight);
    });
    return true;
}

bool op_conservative_smoothing(qor::imagesList &list) {
    plain_body<CConSm>(list, [](const CConSm &d, qor::image &im) {
        // m_width lies between m_nl and m_iter, so this list cannot be taken over from
        // RangedMedian, where m_iter is second.
        ConservativeSmoothing(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_width, d.m_iter);
    });
    return true;
}

bool op_kuwahara_filter(qor::imagesList &list) {
    plain_body<CKuw>(list, [](const CKuw &d, qor::image &im) {
        KuwaharaFilter(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_iter);
    });
    return true;
}

bool op_kuwahara_symmetric(qor::imagesList &list) {
    plain_body<CKuwXX>(list, [](const CKuwXX &d, qor::image &im) {
        // Compared with KuwaharaFilter, m_nm is inserted before m_iter and m_mod added at the end;
        // the dialog is a class of its own for that reason.
        KuwaharaFilterXX(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_nm, d.m_iter, d.m_mod);
    });
    return true;
}

bool op_canny_contour(qor::imagesList &list) {
    plain_body<CCanny>(list, [](const CCanny &d, qor::image &im) {
        // m_reject is a plain value between the flags. As numbers turn into bool silently, a
        // shifted argument would still compile and only show in the contours.
        MyCannyWQ(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_filt != 0, d.m_nograd != 0,
                  d.m_nituse != 0, d.m_reject, d.m_weak != 0, d.m_link != 0);
    });
    return true;
}

bool op_local_contrast(qor::imagesList &list) {
    plain_body<CLoCon>(list, [](const CLoCon &d, qor::image &im) {
        // The four settings go on unchanged, so any limits on them have to come from the dialog or
        // the routine.
        LocalContrastEnh(im.data(), im.bkgr(), im.roi(), d.m_nl, d.m_th, d.m_funct, d.m_gamma);
    });
    return true;
}

bool op_adaptive_unsharp(qor::imagesList &list) {
    plain_body<CADUM>(
        list,
        [](const CADUM &d, qor::image &im) {
            // m_min and m_max, filled by show_range before the dialog, are not passed on: here the
            // range only informs the user, unlike in op_msam_filter, where the shown members are
            // also the filter's arguments.
            AdaptiveUnSharp(im.data(), im.bkgr(), im.roi(), d.m_nl2, d.m_scale, d.m_gtype, d.m_ml2,
                            d.m_dl2, d.m_gl2, d.m_reject, d.m_cont, d.m_fadepos);
        },
        tarnis::no_keep{}, show_range<&CADUM::m_min, &CADUM::m_max>{});
    return true;
}
