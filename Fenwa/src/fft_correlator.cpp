/*
 * Finds the shift between two image cells by correlating them through FFTW. A cell fills one w by
 * h quarter of a zeroed store of twice its size, so that shifted parts meet zeros instead of
 * wrapping around. Both stores are loaded first and may then be tapered; the correlation
 * transforms them, multiplies the spectra and transforms back into store_a, from which the peak or
 * the whole surface is read. Since this overwrites the inputs, both cells must be loaded again
 * before each correlation.
 */
#include "fenwa/fft_correlator.h"

#include <algorithm>
#include <cmath>

namespace fenwa {

namespace {

fftwf_complex *as_fftw(complex_store &s) {
    // FFTW's complex type is two floats, real part first, and the cast relies on fftw_complex
    // having that same layout.
    return reinterpret_cast<fftwf_complex *>(s.data);
}

// Running count, sum and sum of squares of the taken pixels, in double.
struct window_sums {
    long n = 0;
    double sum = 0, squares = 0;
    void take(double v) {
        ++n;
        sum += v;
        squares += v * v;
    }
    double mean() const { return sum / double(n); }
    // Population standard deviation.
    double deviation() const {
        const double m = mean();
        return std::sqrt(squares / double(n) - m * m);
    }
};

// Covers every place of the quarter, also those load_cell skipped: with mean 10 and deviation 2, a
// place left at 0 becomes -5.
void normalise_quarter(complex_store &s, int w, int h, const window_sums &sums) {
    const double m = sums.mean(), d = sums.deviation();
    for (int i = 0; i < h; ++i) {
        qor::fftw_complex *row = s.row(i);
        for (int j = 0; j < w; ++j)
            row[j].re = float((double(row[j].re) - m) / d);
    }
}

// A Hann window on a pedestal: p + (1 - p) sin^2 over the n places,
// symmetric and nowhere zero.
std::vector<float> raised_hann(int n, double p) {
    std::vector<float> t(std::size_t(std::max(n, 0)));
    for (int m = 0; m < n; ++m) {
        // The half-place offset makes both ends equal. For n 4 and p 0.1 the weights are about
        // 0.23, 0.87, 0.87 and 0.23.
        const double s = std::sin(M_PI * (m + 0.5) / n);
        t[std::size_t(m)] = float(p + (1.0 - p) * s * s);
    }
    return t;
}

} // namespace

fft_correlator::fft_correlator(int w, int h) : w_(w), h_(h) {
    build();
}

fft_correlator::~fft_correlator() {
    destroy_plans();
}

void fft_correlator::destroy_plans() {
    // The guard lets resize() and then build() both call this without destroying a plan twice.
    if (!plans_)
        return;
    fftwf_destroy_plan(forward_a_);
    fftwf_destroy_plan(forward_b_);
    fftwf_destroy_plan(backward_);
    forward_a_ = forward_b_ = backward_ = nullptr;
    plans_ = false;
}

void fft_correlator::build() {
    // The plans keep the addresses of the stores, so they must go before a resize can move that
    // memory.
    destroy_plans();
    w2_ = 2 * w_;
    h2_ = 2 * h_;
    store_a.resize(w2_, h2_);
    store_b.resize(w2_, h2_);
    store_fa.resize(w2_, h2_);
    store_fb.resize(w2_, h2_);
    taper_x_ = raised_hann(w_, cell_taper_pedestal);
    taper_y_ = raised_hann(h_, cell_taper_pedestal);
    // An empty cell size leaves no plans, and load_cell then refuses every cell.
    if (w_ <= 0 || h_ <= 0)
        return;
    // All three estimated, so that equal inputs give equal results on every run.
    const unsigned flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
    // FFTW takes the slowest dimension first, so the height precedes the width. The flags let each
    // transform overwrite its input.
    forward_a_ =
        fftwf_plan_dft_2d(h2_, w2_, as_fftw(store_a), as_fftw(store_fa), FFTW_FORWARD, flags);
    forward_b_ =
        fftwf_plan_dft_2d(h2_, w2_, as_fftw(store_b), as_fftw(store_fb), FFTW_FORWARD, flags);
    backward_ =
        fftwf_plan_dft_2d(h2_, w2_, as_fftw(store_fa), as_fftw(store_a), FFTW_BACKWARD, flags);
    plans_ = true;
    ++builds_;
}

void fft_correlator::resize(int w, int h) {
    destroy_plans();
    w_ = w;
    h_ = h;
    build();
}

bool fft_correlator::load_cell(const bitmap &reference, const bitmap &distorted, int x, int y,
                               int dx, int dy) {
    // The centre must leave room for the whole reference window: with w_ 32, x runs from 16 to nx
    // - 17 and the window from x - 16 to x + 15. The window shifted by dx and dy is filtered only
    // by distorted.active().
    const int hw = w_ / 2, hh = h_ / 2;
    if (!plans_ || x < hw || y < hh || x >= reference.nx() - hw || y >= reference.ny() - hh)
        return false;
    store_a.fill({0.0f, 0.0f});
    store_b.fill({0.0f, 0.0f});
    window_sums ra, rb;
    for (int k = -hh; k < h_ - hh; ++k)
        for (int m = -hw; m < w_ - hw; ++m) {
            // Each image is tested on its own, so a pixel may count in one cell and be missing
            // from the other. Inactive pixels stay out of the mean and deviation.
            if (reference.active(x + m, y + k)) {
                const float v = reference.values(x + m, y + k);
                store_a(m + hw, k + hh).re = v;
                ra.take(v);
            }
            if (distorted.active(x + m + dx, y + k + dy)) {
                const float v = distorted.values(x + m + dx, y + k + dy);
                store_b(m + hw, k + hh).re = v;
                rb.take(v);
            }
        }
    // Without a single active pixel there is no mean to normalise by. The stores are then half
    // prepared and must not be correlated.
    if (ra.n == 0 || rb.n == 0)
        return false;
    normalise_quarter(store_a, w_, h_, ra);
    normalise_quarter(store_b, w_, h_, rb);
    return true;
}

// The position is not tested here; the caller keeps the whole w_ by h_ window inside the source.
void fft_correlator::load_window(complex_store &store, const float_store &source, int x0, int y0,
                                 bool normalise) {
    store.fill({0.0f, 0.0f});
    window_sums s;
    for (int i = 0; i < h_; ++i)
        for (int j = 0; j < w_; ++j) {
            const float v = source(x0 + j, y0 + i);
            store(j, i).re = v;
            s.take(v);
        }
    if (normalise && s.n > 0)
        normalise_quarter(store, w_, h_, s);
}

bool fft_correlator::load_masked_window(complex_store &store, const float_store &source,
                                        const qor::arrayStore<bool, 2> &mask, int x0, int y0,
                                        bool normalise) {
    store.fill({0.0f, 0.0f});
    window_sums s;
    for (int i = 0; i < h_; ++i)
        for (int j = 0; j < w_; ++j)
            if (!mask(x0 + j, y0 + i)) {
                const float v = source(x0 + j, y0 + i);
                store(j, i).re = v;
                s.take(v);
            }
    // Covers a fully masked window and an empty cell size, before the mean would divide by zero.
    if (s.n == 0)
        return false;
    if (normalise) {
        // Only the copied places are normalised; the rest stay 0.
        const double m = s.mean(), d = s.deviation();
        for (int i = 0; i < h_; ++i)
            for (int j = 0; j < w_; ++j)
                if (!mask(x0 + j, y0 + i))
                    store(j, i).re = float((double(store(j, i).re) - m) / d);
    }
    return true;
}

// Belongs between loading and correlating: normalising afterwards would shift the faded borders
// away from 0 again. The weight of a place is the product of its column and row weights.
void fft_correlator::taper_cells() {
    for (complex_store *s : {&store_a, &store_b})
        for (int i = 0; i < h_; ++i) {
            qor::fftw_complex *row = s->row(i);
            for (int j = 0; j < w_; ++j)
                row[j].re *= taper_x_[std::size_t(j)] * taper_y_[std::size_t(i)];
        }
}

// Multiplies the conjugate of spectrum a by spectrum b, so the peak of the inverse lies at the
// shift of b against a. The Phase form also divides each product by its magnitude, leaving mostly
// the phase to decide.
template <bool Phase> void fft_correlator::multiply_spectra(int w, double floor) {
    execute_forward();
    // FFTW does not scale its transforms, so a forward and backward pair multiplies by the number
    // of places; a 64 by 64 store needs 1/4096.
    const double s = 1.0 / (double(h2_) * double(w2_));
    double added = 0.0;
    if (Phase && floor > 0.0) {
        double sum = 0.0;
        for (int i = 0; i < h2_; ++i) {
            const qor::fftw_complex *fa = store_fa.row(i);
            const qor::fftw_complex *fb = store_fb.row(i);
            // Squares of floats are exact in double and cannot overflow it,
            // so one root of the product serves for two hypot calls.
            for (int j = 0; j < w2_; ++j) {
                const double a2 = double(fa[j].re) * fa[j].re + double(fa[j].im) * fa[j].im;
                const double b2 = double(fb[j].re) * fb[j].re + double(fb[j].im) * fb[j].im;
                sum += std::sqrt(a2 * b2);
            }
        }
        // One factor s turns the sum into a mean, the other brings it to the scale of re and im
        // below. With floor 0.1 and a mean magnitude of 2, 0.2 is added: a bin of magnitude 2
        // keeps 0.91, while a weak one of 0.02 gets 0.09 instead of 1.
        added = floor * sum * s * s;
    }
    for (int i = 0; i < h2_; ++i) {
        qor::fftw_complex *fa = store_fa.row(i);
        const qor::fftw_complex *fb = store_fb.row(i);
        for (int j = 0; j < w2_; ++j) {
            // Clears low frequencies in two opposite corners. With w 0 only the constant term at
            // (0, 0) goes; with w 3, rows and columns 0 to 3 and the last three of each.
            if ((i <= w && j <= w) || (i >= h2_ - w && j >= w2_ - w)) {
                fa[j] = {0.0f, 0.0f};
                continue;
            }
            double re = (double(fa[j].re) * fb[j].re + double(fa[j].im) * fb[j].im) * s;
            double im = (double(fa[j].re) * fb[j].im - double(fa[j].im) * fb[j].re) * s;
            if constexpr (Phase) {
                const double r = std::sqrt(re * re + im * im) + added;
                // Without a floor, 3 + 4i becomes 0.6 + 0.8i. Bins of almost no magnitude are set
                // to 0, as dividing them would yield noise or NaN.
                if (r > 1e-10) {
                    re /= r;
                    im /= r;
                } else {
                    re = im = 0.0;
                }
            }
            // The product replaces spectrum a because the backward plan reads store_fa.
            fa[j] = {float(re), float(im)};
        }
    }
    execute_backward();
}

void fft_correlator::correlate_plain(int w) {
    multiply_spectra<false>(w, 0.0);
}
void fft_correlator::correlate_phase(int w, double floor) {
    multiply_spectra<true>(w, floor);
}

// The floor matters only for the phase form, and the result is true in either case.
bool fft_correlator::correlate(int w, bool phase, double floor) {
    if (phase)
        correlate_phase(w, floor);
    else
        correlate_plain(w);
    return true;
}

void fft_correlator::extract_surface(float_store &out) const {
    out.resize(w_, h_);
    for (int i = 0; i < h_; ++i)
        for (int j = 0; j < w_; ++j)
            out(j, i) = surface(j, i);
}

// Among equal maxima the first in row order wins, because only a strictly greater value moves the
// peak. A flat surface returns false with the peak at (0, 0); for an empty cell size px and py are
// not set.
bool fft_correlator::find_peak(int &px, int &py) const {
    if (w_ <= 0 || h_ <= 0)
        return false;
    // Position and maximum both start at (0, 0), so a strict maximum there is found there.
    float best = surface(0, 0);
    px = py = 0;
    bool decreased = false;
    for (int i = 0; i < h_; ++i)
        for (int j = 0; j < w_; ++j) {
            const float v = surface(j, i);
            if (v > best) {
                best = v;
                px = j;
                py = i;
            } else if (v < best) {
                decreased = true;
            }
        }
    return decreased;
}

} // namespace fenwa
