// Alignment of image A onto image B: a sub-pixel shift found by phase
// correlation of the gradients, and before it, for the Mellin alignment, the
// scale and rotation found by correlating the polar-logarithmic spectra.
#include "tarnis/operations/image_alignment.h"
#include "tarnis/operations/transform_operations.h"
#include "tarnis/operations/unregistered_operations.h"

#include "stopwatch.h"
#include "two_image_body.h"

#include "algorithms/core/cross_correlation.h"
#include "algorithms/core/polar_log.h"
#include "algorithms/core/power_spectrum.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/core/subpixel_peak.h"
#include "algorithms/markers/scale_rotate.h"
#include "algorithms/morphology/gradient_3x3.h"
#include "api/number_text.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnis {

float_store mellin_window(int nx, int ny) {
    float_store w(nx, ny);
    const int m = std::min(nx, ny);
    const int radius = (m - 1) / 2 - 1;
    const float two_pi = 6.2831855f;
    for (int i = 0; i < ny; ++i) {
        float *row = &w(0, i);
        const float e = float(i - ny / 2);
        for (int j = 0; j < nx; ++j) {
            const float f = float(j - nx / 2);
            const float r = std::sqrt(e * e + f * f);
            float v = 0.0f;
            if (r <= float(radius)) {
                const float t = two_pi * r / float(m - 1);
                v = std::max(0.0f, 0.42f + 0.5f * std::cos(t) + 0.08f * std::cos(2.0f * t));
            }
            row[j] = v;
        }
    }
    return w;
}

float shifted_decibels(float v) {
    // Below 0.0099 the decibels lie under -40.08, beyond any rounding of the
    // logarithm, and the shift makes them 0: no logarithm is taken there.
    if (v < 0.0099f)
        return 0.0f;
    return std::max(20.0f * std::log10(std::max(v, 1e-5f)), -40.0f) + 40.0f;
}

namespace {
// Most of a spectrum lies below the logarithm's threshold: four values at a
// time are tested first and cleared together when all four lie there.
void to_shifted_decibels(float *d, int nx) {
    int x = 0;
#if defined(__SSE2__)
    const __m128 threshold = _mm_set1_ps(0.0099f);
    for (; x + 4 <= nx; x += 4) {
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(d + x), threshold)) == 15) {
            _mm_storeu_ps(d + x, _mm_setzero_ps());
            continue;
        }
        for (int k = x; k < x + 4; ++k)
            d[k] = shifted_decibels(d[k]);
    }
#endif
    for (; x < nx; ++x)
        d[x] = shifted_decibels(d[x]);
}
} // namespace

void decibel_spectrum(float_store &image) {
    power_spectrum_2d_rows(image, true, false, to_shifted_decibels);
}

void decibel_spectra(float_store &first, float_store &second) {
    float_store *both[2] = {&first, &second};
    power_spectra_2d_rows(both, 2, true, false, to_shifted_decibels);
}

float mellin_scale(int m, int ny, float s) {
    return std::exp(-(std::log(float(m / 2 - 1)) + 1.0f) * s / float(ny - 1));
}

} // namespace tarnis

namespace {

// B as the user picks it; B smaller than A in either direction is refused.
const qor::image *second_operand(tarnis::two_image_body &two) {
    const qor::image *b = two.choose_second();
    if (!b)
        return nullptr;
    const float_store &bd = b->data_const();
    const float_store &ad = two.first()->data_const();
    if (bd.size[0] < ad.size[0] || bd.size[1] < ad.size[1]) {
        two.body().message("Images have different dimensions. Procedure is terminated");
        return nullptr;
    }
    return b;
}

// Work image of A's size: values 0, background off, ROI on.
struct work_image {
    float_store data;
    bool_store bkgr;
    bool_store roi;
    work_image(int nx, int ny) : data(nx, ny), bkgr(nx, ny), roi(nx, ny) {
        data.fill(0.0f);
        bkgr.fill(false);
        roi.fill(true);
    }
    void prewitt() { gradient_3x3(data, bkgr, roi, 8); }
};

// mean of source × window over the window's size; the sum runs in double.
float windowed_mean(const float_store &source, const float_store &window) {
    double sum = 0.0;
    for (int y = 0; y < window.size[1]; ++y) {
        const float *s = &source(0, y);
        const float *w = &window(0, y);
        for (int x = 0; x < window.size[0]; ++x)
            sum += s[x] * w[x];
    }
    return float(sum) / float(double(window.size[0]) * window.size[1]);
}

// out := source × window - its windowed mean, then the Prewitt gradient. The
// source may be larger than the window; its part with the same indices is read.
void windowed_gradient(const float_store &source, const float_store &window, work_image &out) {
    const float mean = windowed_mean(source, window);
    for (int y = 0; y < window.size[1]; ++y) {
        const float *s = &source(0, y);
        const float *w = &window(0, y);
        float *o = &out.data(0, y);
        for (int x = 0; x < window.size[0]; ++x)
            o[x] = s[x] * w[x] - mean;
    }
    out.prewitt();
}

// The correlation peak (phase only, perturbation rejection) refined to a
// sub-pixel offset from zero displacement.
struct peak {
    int dx = 0;
    int dy = 0;
    float x = 0.0f;
    float y = 0.0f;
};

peak correlation_peak_offsets(const float_store &first, const float_store &second,
                              float_store &surface) {
    peak p;
    CrossCorrelation(first, second, surface, true, false, false, true, p.dx, p.dy);
    return p;
}

using refiner = void (*)(const float_store &, int, int, float &, float &);

void refine(const float_store &surface, peak &p, refiner fit = BiCubic100) {
    const int cx = surface.size[0] / 2 - 1;
    const int cy = surface.size[1] / 2 - 1;
    float x = float(p.dx + cx);
    float y = float(p.dy + cy);
    fit(surface, p.dx + cx, p.dy + cy, x, y);
    p.x = x - float(cx);
    p.y = y - float(cy);
}

// x and y only, z and f 0, each active, ids numbered by the list.
void refill_markers(qor::markersArray &to, const qor::markersArray &from) {
    for (const marker &m : from.markers)
        to.add_xy(m.x, m.y, true, 0);
}

// A takes O's values and masks, and the moved markers.
void take_over(qor::image &a, const qor::image &o, const qor::markersArray &k) {
    a.data() = o.data_const();
    a.bkgr() = o.bkgr_const();
    a.roi() = o.roi_mask();
    a.markers.clear();
    refill_markers(a.markers, k);
}

// The peaks and what they give, ending with the shift's Y.
std::string registration_report(const peak &rot, float alpha, float s, const peak &shift) {
    return " Rot dR= " + std::to_string(rot.dx) + "     Scale dS= " + std::to_string(rot.dy) +
           "\n" + " Rot  R= " + to_string<float>(rot.x) +
           "     Scale  S= " + to_string<float>(rot.y) + "\n\n" +
           " Alpha= " + to_string<float>(alpha) + "     Scale= " + to_string<float>(s) + "  ( " +
           to_string<float>(1.0f / s) + " )\n\n" + " Shift dX= " + std::to_string(shift.dx) +
           "     dY= " + std::to_string(shift.dy) + "\n" +
           " Shift  X= " + to_string<float>(shift.x) + "      Y= " + to_string<float>(shift.y);
}

void decibel_spectrum(work_image &w) {
    tarnis::decibel_spectrum(w.data);
    w.bkgr.fill(false);
    w.roi.fill(true);
}

void decibel_spectra(work_image &v, work_image &w) {
    tarnis::decibel_spectra(v.data, w.data);
    for (work_image *u : {&v, &w}) {
        u->bkgr.fill(false);
        u->roi.fill(true);
    }
}

// Rotation along the columns, logarithm of the radius along the rows.
void to_polar_log(work_image &w) {
    polar_log_resample(w.data, w.bkgr);
    w.bkgr.fill(false);
}

} // namespace

void op_shift_only_alignment(qor::imagesList &list) {
    tarnis::two_image_body two(list);
    const qor::image *b = second_operand(two);
    if (!b)
        return;
    qor::image *a = two.first();
    two.record_change();
    const int nx = a->data().size[0];
    const int ny = a->data().size[1];
    peak p;
    two.body().run([&] {
        work_image pa(nx, ny), qb(nx, ny);
        float_store surface(nx, ny);
        const float_store &ad = a->data_const();
        const float_store &bd = b->data_const();
        for (int y = 0; y < ny; ++y) {
            std::copy_n(&ad(0, y), nx, &pa.data(0, y));
            std::copy_n(&bd(0, y), nx, &qb.data(0, y));
        }
        pa.prewitt();
        qb.prewitt();
        p = correlation_peak_offsets(pa.data, qb.data, surface);
        refine(surface, p);
        scale_rotate_shift(a->data(), a->bkgr(), a->roi(), a->markers, 1.0f, 1.0f, 0.0f, p.x, p.y,
                           2);
    });
    two.body().message(" Shift dX= " + std::to_string(p.dx) + "     dY= " + std::to_string(p.dy) +
                       "\n Shift  X= " + to_string<float>(p.x) +
                       "      Y= " + to_string<float>(p.y));
}

void op_mellin_alignment(qor::imagesList &list) {
    tarnis::two_image_body two(list);
    qor::image *a = two.first();
    if (!a)
        return;
    const int nx = a->data().size[0];
    const int ny = a->data().size[1];
    const int m = std::min(nx, ny);
    // Up to 3 the polar-logarithmic radius and the window have no extent.
    if (m <= 3) {
        two.body().message("Image is too small. Procedure is terminated");
        return;
    }
    const qor::image *b = second_operand(two);
    if (!b)
        return;
    const tarnis::stopwatch total;
    two.record_change();
    std::string progress;
    const auto mark = [&](const char *label) {
        progress += label + to_string<double>(total.seconds()) + " s\n";
    };
    double spectrum_s = 0, polar_s = 0, correlation_s = 0, scaling_s = 0;
    peak rot, shift;
    float alpha = 0.0f, s = 1.0f;
    two.body().run([&] {
        work_image u(nx, ny), v(nx, ny);
        float_store surface(nx, ny);
        const float_store window = tarnis::mellin_window(nx, ny);

        windowed_gradient(a->data_const(), window, u);
        windowed_gradient(b->data_const(), window, v);
        tarnis::stopwatch part;
        decibel_spectrum(u);
        spectrum_s = part.lap();
        mark("1: ");
        to_polar_log(u);
        polar_s = part.lap();
        mark("2: ");
        decibel_spectrum(v);
        to_polar_log(v);
        mark("3: ");
        part.lap();
        rot = correlation_peak_offsets(u.data, v.data, surface);
        correlation_s = part.lap();
        mark("4: ");
        refine(surface, rot);
        mark("41 ");
        alpha = rot.x * 180.0f / float(nx);
        s = tarnis::mellin_scale(m, ny, rot.y);

        qor::image o(*a);
        qor::markersArray k;
        refill_markers(k, a->markers);
        mark("42 ");
        part.lap();
        scale_rotate_shift(o.data(), o.bkgr(), o.roi(), k, s, s, alpha, 0.0f, 0.0f, 2);
        scaling_s = part.lap();
        mark("5: ");
        take_over(*a, o, k);

        windowed_gradient(a->data_const(), window, u);
        windowed_gradient(b->data_const(), window, v);
        mark("6: ");
        shift = correlation_peak_offsets(u.data, v.data, surface);
        mark("61 ");
        refine(surface, shift);
        mark("62 ");
        scale_rotate_shift(o.data(), o.bkgr(), o.roi(), k, 1.0f, 1.0f, 0.0f, shift.x, shift.y, 2);
        mark("63 ");
        take_over(*a, o, k);
        mark("7: ");
    });
    const auto seconds = [](double t) { return to_string<double>(t) + " seconds\n"; };
    two.body().message(registration_report(rot, alpha, s, shift) + "\n\n" +
                       "Spectrum: " + seconds(spectrum_s) + "PolarLog: " + seconds(polar_s) +
                       "CrossCorr: " + seconds(correlation_s) + "ScalRot: " + seconds(scaling_s) +
                       "\n\n" + progress + "\n" + "Mellin: " + seconds(total.seconds()));
}

namespace {

// out := source - its mean over all pixels (summed in single precision, masks
// ignored), then the Prewitt gradient.
void centred_gradient(const float_store &source, work_image &out) {
    float sum = 0.0f;
    for (std::uint64_t k = 0; k < source.count; ++k)
        sum += source.data[k];
    const float mean = sum / float(double(source.size[0]) * source.size[1]);
    for (std::uint64_t k = 0; k < source.count; ++k)
        out.data.data[k] = source.data[k] - mean;
    out.bkgr.fill(false);
    out.roi.fill(true);
    out.prewitt();
}

} // namespace

// The Mellin steps without a window, peaks refined on the finer grid. A
// reference of another size would be read out of its bounds: it is refused.
bool op_rotation_scale_registration(qor::imagesList &list) {
    tarnis::two_image_body two(list);
    qor::image *a = two.first();
    if (!a)
        return true;
    const int nx = a->data().size[0];
    const int ny = a->data().size[1];
    const int m = std::min(nx, ny);
    const qor::image *r = two.choose_second();
    if (!r)
        return true;
    if (r->data_const().size[0] != nx || r->data_const().size[1] != ny) {
        two.body().message("Images have different dimensions. Procedure is terminated");
        return true;
    }
    if (m <= 3) {
        two.body().message("Image is too small. Procedure is terminated");
        return true;
    }
    two.record_change();
    peak rot, shift;
    float alpha = 0.0f, s = 1.0f;
    two.body().run([&] {
        work_image d(nx, ny), e(nx, ny);
        float_store surface(nx, ny);
        centred_gradient(a->data_const(), d);
        centred_gradient(r->data_const(), e);
        decibel_spectra(d, e);
        to_polar_log(d);
        to_polar_log(e);
        rot = correlation_peak_offsets(d.data, e.data, surface);
        refine(surface, rot, BiCubic1000);
        alpha = rot.x * 180.0f / float(nx);
        s = tarnis::mellin_scale(m, ny, rot.y);

        qor::image b(*a);
        qor::markersArray k;
        refill_markers(k, a->markers);
        scale_rotate_shift(b.data(), b.bkgr(), b.roi(), k, s, s, alpha, 0.0f, 0.0f, 2);
        take_over(*a, b, k);

        centred_gradient(a->data_const(), d);
        centred_gradient(r->data_const(), e);
        shift = correlation_peak_offsets(d.data, e.data, surface);
        refine(surface, shift, BiCubic1000);
        scale_rotate_shift(b.data(), b.bkgr(), b.roi(), k, 1.0f, 1.0f, 0.0f, shift.x, shift.y, 2);
        take_over(*a, b, k);
    });
    two.body().message(registration_report(rot, alpha, s, shift));
    return true;
}
