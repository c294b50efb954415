#pragma once

// One level of grid measurement: around every grid point the cells of the two
// images are correlated and the peak refined to sub-pixel precision.
#include "fenwa/fft_correlator.h"

#include <utility>
#include <vector>

namespace fenwa {

// Regresses D - R on the reference gradients; the refinement of the integer peak.
class optical_flow_fit {
  public:
    optical_flow_fit() = default;
    optical_flow_fit(int w, int h) { build(w, h); }
    void build(int w, int h);

    // The same bounds and empty-window rule as the correlator's cells; also
    // false when a window's standard deviation is below flat_limit.
    bool load_cell(const bitmap &reference, const bitmap &distorted, int x, int y, int dx, int dy);
    // (c1, c2) of t ~ c0 + c1 gx + c2 gy; false (0, 0) with fewer than 4
    // accepted positions or a singular system.
    bool estimate(float &c1, float &c2);

    std::vector<double> differences;
    std::vector<std::pair<double, double>> gradients;
    std::vector<double> coefficients;
    int w = 0, h = 0;
    float_store reference_window, distorted_window;
};

// The grid cells' whitening floor, a fraction of the product spectrum's mean
// modulus: without it a 16 px cell's noise-only bands blur the peak. On the
// taper's pedestal 0.5 still left some paints' 3 px shifts 0.3 px short at one
// level.
inline constexpr double cell_whitening_floor = 1.0;

class cell_aligner {
  public:
    cell_aligner(int nx, int ny, int cell, int step);
    void allocate();

    bool measure_cell(const bitmap &reference, const bitmap &distorted, int x, int y, double &dx,
                      double &dy, bool high_pass, bool phase, bool optical_flow);
    // A field of (nx/step + 1) x (ny/step + 1) cells, outliers rejected and
    // limit-smoothed; true in the mask marks an invalid cell. A level that
    // measures what a coarser estimate left (the distorted image already
    // warped by it) passes reject_outliers false: there the cells that differ
    // most from the mean are where that estimate was wrong, and rejecting
    // them would keep the wrong estimate.
    void measure_field(const bitmap &reference, const bitmap &distorted, masked_vector_map &field,
                       bool high_pass, bool phase, bool optical_flow,
                       bool reject_outliers = true);

    // Cells of bitmap 1 at (x, y) and bitmap 2 at (x + dx, y + dy) into the
    // window stores, background and outside 0; false near the border or when
    // either window took no pixel.
    bool load_windows(const bitmap &b1, const bitmap &b2, int x, int y, int dx, int dy);
    // The same, then window 1 scaled to window 2's mean when the means differ.
    bool load_windows_equalised(const float_store &v1, const qor::arrayStore<bool, 2> &m1,
                                const float_store &v2, const qor::arrayStore<bool, 2> &m2, int x,
                                int y, int dx, int dy);
    // Centroid offset of the window pair's correlation peak, when the surface's
    // range exceeds the threshold and the offset lies within half a cell.
    bool measure_window_pair(const bitmap &a, const bitmap &b, qor::idx<2, int> pa,
                             qor::idx<2, int> pb, int half_width, double threshold, int low_width,
                             bool phase, double &dx, double &dy);

    int nx, ny, cell, step;
    float_store window1, window2, surface;
    fft_correlator correlator;
    optical_flow_fit flow;

  private:
    bool fill_windows(const float_store &v1, const qor::arrayStore<bool, 2> &m1,
                      const float_store &v2, const qor::arrayStore<bool, 2> &m2, int x, int y,
                      int dx, int dy);
};

// Window-pair correlations into the caller's surface.
void correlation_surface(fft_correlator &c, float_store &surface, const float_store &a,
                         const float_store &b, bool high_pass, bool normalise);
void phase_surface(fft_correlator &c, float_store &surface, const float_store &a,
                   const float_store &b, int low_width);
void phase_surface_high_pass(fft_correlator &c, float_store &surface, const float_store &a,
                             const float_store &b, bool high_pass);
void correlate_loaded_windows(fft_correlator &c, const float_store &a, const float_store &b,
                              bool normalise, int low_width, bool phase);
bool correlate_masked_windows(fft_correlator &c, const float_store &a,
                              const qor::arrayStore<bool, 2> &ma, const float_store &b,
                              const qor::arrayStore<bool, 2> &mb, int x0, int y0, bool normalise,
                              int low_width, bool phase);

// Block-by-block correlation of two images of one size: pixels at or below
// level become background in both, then each block x block tile is
// correlated (windows mean-equalised; phase or plain normalised correlation)
// and its surface, zero shift at the tile's (block/2, block/2), replaces the
// tile's pixels in image 1. A tile whose windows took no pixel is flagged
// background there; tiles cut by the right or bottom border keep the part
// inside. Another size of image 2 raises qor::IndexError; a block below 1
// raises qor::AlgoError.
void block_correlation_map(bitmap &image1, bitmap &image2, int block, float level,
                           bool high_pass, bool phase);

} // namespace fenwa
