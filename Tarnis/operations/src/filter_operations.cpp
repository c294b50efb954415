// The Edit menu's filters: one dialog, then one filter of the image library on
// the current image.
#include "tarnis/operations/filter_operations.h"

#include "plain_body.h"
#include "processed_range.h"
#include "stopwatch.h"
#include "tarnis/dialogs/smoothing_dialogs.h"

#include "algorithms/camera/filter_image.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/filters/adaptive_wiener_filter.h"
#include "algorithms/filters/deblur_1d.h"
#include "algorithms/filters/marker_direction_filter.h"
#include "algorithms/filters/median_filter_fast.h"
#include "algorithms/filters/round_gauss_filter.h"
#include "api/number_text.h"
#include "qor/dlg_filter.h"

#include <string>

using tarnis::keep_statics;
using tarnis::operation_body;
using tarnis::plain_body;

namespace {

// Even diameters are raised by one.
int odd(int diameter) {
    // Comparing with 0 also suits negative values, where -3 % 2 is -1: 8 becomes 9, 0 becomes 1,
    // while 9 and -3 stay.
    return diameter % 2 == 0 ? diameter + 1 : diameter;
}

std::string timing_text(double seconds) {
    return "Operation: " + to_string<double>(seconds) + " seconds\n";
}

// The median filters: odd diameters, the time reported once the wait cursor
// has ended.
template <class Median> void median_body(qor::imagesList &list, Median median) {
    // This body serves the message at the end; plain_body is given the list, not this object.
    operation_body body(list);
    double seconds = 0;
    // The result guards the report: if the filter did not run, seconds still holds its initial 0.
    const bool ran = plain_body<CMedian>(
        list,
        [&](const CMedian &d, qor::image &im) {
            // The clock starts inside the lambda, so the time the user spends in the dialog is not
            // counted. The result goes to a captured variable because the clock ends with the
            // lambda.
            const tarnis::stopwatch clock;
            median(im.data(), im.bkgr(), im.roi(), d.m_iter, odd(d.m_diameter));
            seconds = clock.seconds();
        },
        keep_statics{});
    if (ran)
        body.message(timing_text(seconds));
}

// The directional filters need 2 markers (direction) or 4 (also tapering).
template <class Dialog, class Call> void directional_body(qor::imagesList &list, Call call) {
    operation_body body(list);
    // Without a current image there are no markers to count, so this test must come before the
    // next line.
    if (!body.image())
        return;
    const int markers = body.image()->markers.size();
    // Exactly 2 or 4 pass; 3 is refused like 0 or 1. The test comes before plain_body, so the user
    // is not asked for values that could not be used.
    if (markers != 2 && markers != 4) {
        body.message("There Must Be 2/4 Markers for Direction/Tapering\n\n------- STOP -------");
        return;
    }
    plain_body<Dialog>(list, call);
}

} // namespace

// The hundreds of the iteration count ask for the timing report; the rest is
// the count.
void op_deblur_1d(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    // None, one or two markers are accepted, and the filter receives the markers themselves.
    if (body.image()->markers.size() > 2) {
        body.message("There Must Be Not More Than 2 Markers for Smear Direction Set");
        return;
    }
    double seconds = 0;
    int report = 0;
    const bool ran = plain_body<CGauss>(list, [&](const CGauss &d, qor::image &im) {
        // An entry of 205 gives report 2 and 5 iterations; 99 gives no report and 99 iterations;
        // 100 gives a report and a count of 0.
        report = d.m_iter / 100;
        const tarnis::stopwatch clock;
        deblur_1d(im.data(), im.bkgr(), im.roi(), im.markers, d.m_diameter, d.m_iter % 100);
        seconds = clock.seconds();
    });
    if (ran && report >= 1)
        body.message(timing_text(seconds));
}

void op_wiener_filter(qor::imagesList &list) {
    plain_body<CAuto_Wiener_filter>(
        list,
        [](const CAuto_Wiener_filter &d, qor::image &im) {
            // op_ranged_filters calls the same filter with its diameter and computed threshold in
            // the places of m_rl and m_sc.
            adaptive_wiener_filter(im.data(), im.bkgr(), im.roi(), d.m_rl, d.m_sc);
        },
        keep_statics{});
}

// The diameter goes to the nearest integer; when that is even the diameter is
// raised by one, and it is passed with 0.001 more.
void op_3d_filter(qor::imagesList &list) {
    plain_body<CD3Filter>(
        list,
        [](const CD3Filter &d, qor::image &im) {
            float diameter = d.m_rl;
            // Adding 0.5 before the cut to int rounds positive values: 4.3 rounds to 4, which is
            // even, and is passed as 5.301; 4.6 rounds to 5 and is passed as 4.601. The fraction
            // is kept.
            if (int(diameter + 0.5f) % 2 == 0)
                diameter += 1.0f;
            round_gauss_filter_3d(im.data(), im.bkgr(), im.roi(), d.m_iter, diameter + 0.001f,
                                  d.m_rlev, true);
        },
        keep_statics{}, tarnis::show_processed_range{});
}

void op_gauss_filter_fast(qor::imagesList &list) {
    plain_body<CGauss>(
        list,
        [](const CGauss &d, qor::image &im) {
            // The sum is made in double and then narrowed to float: a diameter of 6 is passed as
            // about 7.001.
            gauss_filter_fast(im.data(), im.bkgr(), im.roi(), d.m_iter,
                              float(odd(d.m_diameter) + 0.001));
        },
        keep_statics{});
}

void op_median_filter(qor::imagesList &list) {
    // Median is deduced from this name, so median_filter must stay a single function; an
    // overloaded name would not compile here.
    median_body(list, median_filter);
}

void op_median_filter_fast(qor::imagesList &list) {
    median_body(list, median_filter_fast);
}

void op_directional_gauss(qor::imagesList &list) {
    directional_body<CGauss>(list, [](const CGauss &d, qor::image &im) {
        // The Gauss form leaves the first two numbers after the markers at 0 and puts its diameter
        // third; the median form below puts its diameter first.
        directional_filter(im.data(), im.bkgr(), im.roi(), im.markers, 0, 0, float(d.m_diameter),
                           0.0f, d.m_iter);
    });
}

void op_directional_median(qor::imagesList &list) {
    directional_body<CMedian>(list, [](const CMedian &d, qor::image &im) {
        // The last argument, where the Gauss form passes its iterations, is fixed at 1.
        directional_filter(im.data(), im.bkgr(), im.roi(), im.markers, d.m_diameter, 0, 0.0f, 0.0f,
                           1);
    });
}

// Clips to the user's range, measures the range of a smoothed copy, shows it
// with the threshold it gives, then filters by kind (any other kind only clips).
void op_ranged_filters(qor::imagesList &list) {
    operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    CRanged_Filters dlg;
    // Fills m_image_min and m_image_max, which the next two lines copy as the starting range, so
    // it has to run before them.
    tarnis::show_processed_range{}(dlg, im);
    dlg.m_Ranged_Filters_min_value = dlg.m_image_min;
    dlg.m_Ranged_Filters_max_value = dlg.m_image_max;
    if (dlg.do_modal() != ui::IDOK)
        return;
    const float lo = dlg.m_Ranged_Filters_min_value, hi = dlg.m_Ranged_Filters_max_value;
    // Equal limits are refused too. At this point neither the image nor the stored options have
    // changed.
    if (lo >= hi) {
        body.message("Minimum Must Be Less Than Maximum!");
        return;
    }
    // Must precede the clipping below, which already alters the image.
    body.record_change();
    CRanged_Filters::statics = dlg;
    const float diameter = dlg.m_Ranged_Filters_diam;
    const int iterations = dlg.m_Ranged_Filters_iter;
    float minimum = 0, maximum = 0;
    body.run([&] {
        // The upper limit is passed before the lower. Clipping comes first so that values outside
        // the user's range do not widen the range measured next.
        cut_off_intensities(im.data(), im.bkgr(), im.roi(), 1, hi, 1, lo);
        smoothed_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), diameter, minimum,
                         maximum);
    });
    // With a smoothed range of 10 to 210 and m_Ranged_Filters_thr at 0.05, t is 200 × 0.05 = 10.
    const float t = (maximum - minimum) * dlg.m_Ranged_Filters_thr;
    body.message(to_string<float>(minimum) + " " + to_string<float>(maximum) + " " +
                 to_string<float>(t));
    body.run([&] {
        // Kinds 1 and 4 use t; kinds 2 and 3 use the iteration count and diameter without it.
        switch (dlg.m_Ranged_Filters_kind) {
        case 1:
            adaptive_wiener_filter(im.data(), im.bkgr(), im.roi(), diameter, t);
            break;
        case 2:
            gauss_filter(im.data(), im.bkgr(), im.roi(), iterations, diameter);
            break;
        case 3:
            // int() drops the fraction, so a diameter of 5.9 is passed as 5.
            median_filter(im.data(), im.bkgr(), im.roi(), iterations, int(diameter));
            break;
        case 4:
            round_gauss_filter_3d(im.data(), im.bkgr(), im.roi(), iterations, diameter, t, true);
            break;
        default:
            break;
        }
    });
}

// The processing library's dialog keeps and stores its options itself.
void op_filter_threshold(qor::imagesList &list) {
    plain_body<dlgFilter>(list, [](const dlgFilter &d, qor::image &im) {
        // The cast hands over just the options part of the dialog, and filter_image takes the
        // whole image instead of its separate arrays.
        filter_image(im, static_cast<const qor::filter_options &>(d));
    });
}
