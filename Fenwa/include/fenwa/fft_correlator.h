#pragma once

// Correlation of two square windows by FFT on stores padded to twice their
// size, so that the shifts of the surface do not wrap around.
#include "api/array_store.h"
#include "api/masked_map.h"

#include <fftw3.h>

#include <vector>

namespace fenwa {

using float_store = qor::arrayStore<float, 2>;
using complex_store = qor::arrayStore<qor::fftw_complex, 2>;
using bitmap = masked_map<float>;

// Square-root guard of the window statistics and gradient tests: 10 x 2^-23.
inline constexpr double flat_limit = 1.1920929e-6;

// The floor of the grid cells' taper. A Hann window down to 0 at the edges
// has an own correlation that falls fast with the shift and pulls the peaks of
// shifts of pixels towards no shift; on this pedestal the pull is small and
// the edge step that is left too weak to hold the peak.
inline constexpr double cell_taper_pedestal = 0.2;

class fft_correlator {
  public:
    fft_correlator() = default;
    fft_correlator(int w, int h);
    explicit fft_correlator(qor::idx<2, int> size) : fft_correlator(size[0], size[1]) {}
    ~fft_correlator();
    fft_correlator(const fft_correlator &) = delete;
    fft_correlator &operator=(const fft_correlator &) = delete;

    // Destroys any plans, sizes the four stores and plans before any load.
    void build();
    void resize(int w, int h);
    void set_size(qor::idx<2, int> size) { resize(size[0], size[1]); }
    void destroy_plans();

    // The two cells around (x, y) of the reference and at (x + dx, y + dy) of
    // the distorted bitmap, normalised over their taken pixels. False near the
    // border or for an empty window.
    bool load_cell(const bitmap &reference, const bitmap &distorted, int x, int y, int dx, int dy);
    // Pixels (x0 + j, y0 + i) of the source into the top-left quarter; no tests.
    void load_window(complex_store &store, const float_store &source, int x0, int y0,
                     bool normalise);
    // Only pixels whose mask is false; false when none was copied.
    bool load_masked_window(complex_store &store, const float_store &source,
                            const qor::arrayStore<bool, 2> &mask, int x0, int y0, bool normalise);

    // Both loaded cells times a Hann window on cell_taper_pedestal over their
    // W x H places. The whitened spectra of untapered cells are ruled by the
    // edges where the cells meet their padding, whose correlation peaks at no
    // shift.
    void taper_cells();

    // floor > 0 (phase only) whitens by |P| + floor x the mean |P| of the
    // product spectrum P, so that bands of noise alone weigh less; 0 keeps
    // the plain |P|.
    bool correlate(int low_width, bool phase, double floor = 0.0);
    void correlate_plain(int low_width);
    void correlate_phase(int low_width, double floor = 0.0);

    // The W x H block of shifts -W/2 ... W/2 - 1; the zero shift at (W/2, H/2).
    float surface(int j, int i) const {
        return store_a((w_ + w_ / 2 + j) % w2_, (h_ + h_ / 2 + i) % h2_).re;
    }
    void extract_surface(float_store &out) const;
    // The first strict maximum in row order; false when the surface never decreases.
    bool find_peak(int &px, int &py) const;

    // The transforms alone: both windows forward, then the product spectrum back.
    void execute_forward() {
        fftwf_execute(forward_a_);
        fftwf_execute(forward_b_);
    }
    void execute_backward() { fftwf_execute(backward_); }

    int width() const { return w_; }
    int height() const { return h_; }
    bool plans_exist() const { return plans_; }
    // How often this object planned; the plans serve every cell of a level.
    int plan_builds() const { return builds_; }

    complex_store store_a, store_b, store_fa, store_fb;

  private:
    fftwf_plan forward_a_ = nullptr;
    fftwf_plan backward_ = nullptr;
    fftwf_plan forward_b_ = nullptr;
    bool plans_ = false;
    int w_ = 0, h_ = 0, w2_ = 0, h2_ = 0;
    int builds_ = 0;
    std::vector<float> taper_x_, taper_y_;

    template <bool Phase> void multiply_spectra(int low_width, double floor);
};

} // namespace fenwa
