#pragma once

// Moves the active markers of an image to the centres of the painted markers
// they stand on: a window of 4 n x 4 n pixels around each is correlated with a
// template of the marker's kind and the peak refined by a quadratic fit.
#include "api/image.h"
#include "api/markers.h"
#include "fenwa/fft_correlator.h"

#include <vector>

namespace fenwa {

class marker_reviser {
  public:
    marker_reviser() = default; // empty, window 0 x 0
    explicit marker_reviser(int n);
    marker_reviser(const marker_reviser &) = delete;
    marker_reviser &operator=(const marker_reviser &) = delete;

    void resize(int n);
    int width() const { return W; }
    int height() const { return H; }

    // The templates, of size a: a dark cross, a dark disc, a bright cone.
    void make_cross_template(int a);
    void make_pit_template(int a);
    void make_bump_template(int a);

    // Every active marker of the image, in array order.
    void revise_image(qor::image &im);
    // False when the marker keeps its position.
    bool revise_marker(qor::image &im, ::marker &m);

    fft_correlator correlator;
    float_store window, templ, surface;
    qor::arrayStore<bool, 2> mask; // true: outside the image or background

  private:
    int W = 0;
    int H = 0;
};

// The quadratic c0 + c1 x + c2 y + c3 x x + c4 y y + c5 x y fitted to the
// unmasked values of the rectangle (corners inclusive, clipped to the store).
bool Approx_surface(const bitmap &store, qor::idx<2, int> corner1, qor::idx<2, int> corner2,
                    std::vector<double> &c);
// The extremum of that quadratic over the (a + 1) x (a + 1) block around
// (x, y); false (position kept) for a failed fit, a saddle, a singular system
// or an extremum farther than a.
bool Precise_centroid(const bitmap &store, double &x, double &y, int a);

} // namespace fenwa
