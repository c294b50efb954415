#pragma once

// Moves the active markers of an image to the centres of the painted markers
// they stand on: a window of 4 n x 4 n pixels around each is correlated with a
// template of the marker's kind.
#include "api/image.h"
#include "api/markers.h"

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

  private:
    int W = 0;
    int H = 0;
};

} // namespace fenwa
