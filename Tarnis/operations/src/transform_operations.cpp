// The Transform menu's spectra, phase retrieval, correlation and peak bodies.
#include "tarnis/operations/transform_operations.h"

#include "plain_body.h"
#include "tarnis/dialogs/transform_dialogs.h"
#include "two_image_body.h"

#include "algorithms/core/cross_correlation.h"
#include "algorithms/core/fourier_filters.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/polar_log.h"
#include "algorithms/core/power_spectrum.h"
#include "algorithms/core/subpixel_peak.h"
#include "api/number_text.h"
#include "daxo/messages.h"
#include "ui/common_dialogs.h"

#include <string>

namespace {

// The whole result is processed and shown: no background, ROI everywhere.
void reset_masks(qor::image &im) {
    // Routines called after this work on the whole frame, and any ROI the user had drawn is
    // replaced.
    im.bkgr().fill(false);
    im.roi().fill(true);
}

// Subtracts the mean of every pixel; the sum runs in double.
void subtract_mean(float_store &data) {
    double sum = 0.0;
    for (std::uint64_t k = 0; k < data.count; ++k)
        sum += data.data[k];
    // Values 1, 2, 6 sum to 9, so the mean is 3 and they become -2, -1, 3. With a count of zero
    // the loop below does nothing.
    const float mean = float(sum) / float(data.count);
    for (std::uint64_t k = 0; k < data.count; ++k)
        data.data[k] -= mean;
}

std::string limits_text(const Csptrans &d) {
    return d.m_log ? "Do Not Forget to Set Limits 0.0 ... -100.0 dB Power Spectrum"
                   : "Do Not Forget to Set Limits 0.0 ... 1.0 Relative Amplitude";
}

// The spectrum replaces the data; with polar_log it is then resampled, samples
// from outside becoming background.
void spectrum_body(qor::imagesList &list, bool polar_log) {
    // Filled inside the call because the dialog lives only within plain_body, while the reminder
    // is shown after it returns.
    std::string text;
    const bool ran = tarnis::plain_body<Csptrans>(list, [&](const Csptrans &d, qor::image &im) {
        power_spectrum_2d(im.data(), d.m_nomean != 0, d.m_win != 0, d.m_log != 0);
        // The masks are reset before the resampling, which marks outside samples as background;
        // the other order would wipe those marks.
        reset_masks(im);
        if (polar_log)
            polar_log_resample(im.data(), im.bkgr());
        text = limits_text(d);
    });
    // Without an image or after a cancelled dialog the text is still empty, so nothing is shown.
    if (ran)
        qor::message(text, false);
}

} // namespace

void op_whiten_soft_focus(qor::imagesList &list) {
    tarnis::plain_body<CWhiten>(list, [](const CWhiten &d, qor::image &im) {
        // Kind 1 flips the sign of the power: 0.5 is passed as -0.5, while other kinds pass 0.5
        // unchanged.
        whiten_soft_focus(im.data(), im.bkgr(), im.roi(), d.m_kind == 1 ? -d.m_power : d.m_power);
    });
}

void op_mcclellan_transform(qor::imagesList &list) {
    tarnis::plain_body<Cmcctrans>(list, [](const Cmcctrans &d, qor::image &im) {
        mcclellan_transform(im.data(), im.bkgr(), im.roi(), d.m_power);
    });
}

void op_spectrum_2d(qor::imagesList &list) {
    spectrum_body(list, false);
}

void op_polar_log_spectrum(qor::imagesList &list) {
    spectrum_body(list, true);
}

void op_phase_only_retrieve(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    qor::image &im = *body.image();
    // There is no dialog to cancel here, so the change is recorded as soon as an image is known to
    // exist.
    body.record_change();
    body.run([&] {
        reset_masks(im);
        // The mean is taken out before the whitening and again at the end, because whitening and
        // smoothing rewrite the values in between.
        subtract_mean(im.data());
        whiten_soft_focus(im.data(), im.bkgr(), im.roi(), 1.0f);
        gauss_filter_fast(im.data(), im.bkgr(), im.roi(), 1, 3.001f);
        subtract_mean(im.data());
    });
    ui::message_box("Do Not Forget to Set Options-Fashions-Limits", ui::MB_OK);
}

// A is replaced by its correlation with B. B of another size is refused by the
// correlation itself; A then keeps its values and the previous undo step stays.
void op_cross_correlation(qor::imagesList &list) {
    tarnis::two_image_body two(list);
    const qor::image *b = two.choose_second();
    if (!b)
        return;
    qor::image *a = two.first();
    CCrossCorr dlg;
    if (dlg.do_modal() != ui::IDOK)
        return;
    float_store &data = a->data();
    const float_store &other = b->data_const();
    int dx = 0;
    int dy = 0;
    // For 640x480 against 640x512 the correlation is still called, so that it can refuse the pair
    // itself, but with an empty output and before any snapshot or change record.
    if (data.size[0] != other.size[0] || data.size[1] != other.size[1]) {
        float_store unused;
        two.body().run([&] {
            CrossCorrelation(data, other, unused, dlg.m_phase != 0, dlg.m_nomean != 0,
                             dlg.m_win != 0, dlg.m_smooth != 0, dx, dy);
        });
        return;
    }
    // Reached only after the dialog is accepted and the sizes match, so a cancel leaves the undo
    // step alone.
    two.record_change();
    two.body().run([&] {
        // The result goes to its own store because data is still being read as input, and B may be
        // the same image as A. It replaces A only once the correlation has returned.
        float_store d(data.size[0], data.size[1]);
        CrossCorrelation(data, other, d, dlg.m_phase != 0, dlg.m_nomean != 0, dlg.m_win != 0,
                         dlg.m_smooth != 0, dx, dy);
        reset_masks(*a);
        data = d;
    });
    // dx and dy are filled by the correlation through references, so the text is built after the
    // run.
    two.body().message("Do Not Forget to Set Options-Fashions-Limits\n\nPossible Shift     X= " +
                       std::to_string(dx) + "     Y= " + std::to_string(dy));
}

// The first largest processed value in row order, refined on the 41- and
// 101-point grids. Nothing changes.
void op_roi_maximum_subpixel(qor::imagesList &list) {
    tarnis::operation_body body(list);
    if (!body.image())
        return;
    const qor::image &im = *body.image();
    int x0 = 0;
    int y0 = 0;
    float x40 = 0.0f, y40 = 0.0f, x100 = 0.0f, y100 = 0.0f;
    body.run([&] {
        const float_store &data = im.data_const();
        const bool_store &bkgr = im.bkgr_const();
        const bool_store &roi = im.roi_mask();
        // The start value lies below ordinary data, so the first processed pixel normally replaces
        // it. A NaN fails the comparison and is passed over.
        float largest = -1e30f;
        for (int y = 0; y < data.size[1]; ++y) {
            // x is the first index and runs contiguously, so one pointer per row serves the values
            // and both masks.
            const float *v = &data(0, y);
            const bool *b = &bkgr(0, y);
            const bool *r = &roi(0, y);
            for (int x = 0; x < data.size[0]; ++x)
                if (r[x] && !b[x] && v[x] > largest) {
                    // The strict comparison keeps the earlier of equal values: a row of 3, 7, 7
                    // gives x0 = 1.
                    largest = v[x];
                    x0 = x;
                    y0 = y;
                }
        }
        // Both results start at the whole-pixel position. Each refinement is given the same x0 and
        // y0, so the finer grid does not build on the coarser one's answer.
        x40 = x100 = float(x0);
        y40 = y100 = float(y0);
        BiCubic40(data, x0, y0, x40, y40);
        BiCubic100(data, x0, y0, x100, y100);
    });
    ui::message_box("Original      Xmax= " + std::to_string(x0) + "    Ymax= " +
                        std::to_string(y0) + "\n\nResulting   Xmax= " + to_string<float>(x40) +
                        "    Ymax= " + to_string<float>(y40) + "\n\nResulting   Xmax= " +
                        to_string<float>(x100) + "    Ymax= " + to_string<float>(y100),
                    ui::MB_OK);
}
