#pragma once
// Packing an image into complex data and back, and element-wise changes of a
// spectrum. Every routine touches only what lies inside both the image and the
// complex store: an element is written or read only when its floats lie within
// the store's length. n <= 0 does nothing.

#include "algorithms/core/fft.h"
#include "algorithms/core/mask_arithmetic.h"

// Element (x, y) := (image(x, y), 0) for x, y < n inside the image; no other
// element is written.
void pack_real_to_complex(const float_store& image, complex_store& data, int n);

// image(x, y) := real part of element (x, y) · 1/(n·n), for x, y < n inside the image.
void unpack_real_scaled(const complex_store& data, float_store& image, int n);

// image(x, y) := |element (x, y)| · 1/(n·n), same bounds.
void complex_magnitude_to_image(const complex_store& data, float_store& image, int n);

// Flips the sign bit of the imaginary part of each of the n·n elements.
void conjugate_complex(complex_store& data, int n);

// Divides the n·n elements by their largest magnitude; an all-zero store stays.
void normalize_complex_max(complex_store& data, int n);

// z := z / max(|z|^p, 1e-30) for each of the n·n elements.
void whiten_complex(complex_store& data, int n, float p);

// Whitens the image's spectrum on the n × n grid (an image smaller than the grid
// is zero-padded) and puts the real parts back, scaled by 1/(n·n).
void whiten_image(float_store& image, int n, float p);

namespace algo {

// grid := the forward transform of the image packed into it (grid n × n, zeroed).
void forward_spectrum(const float_store& image, complex_grid& grid, int n);

// Transforms the image forward on a fresh n × n grid, lets change(spectrum) work
// on it, transforms back and puts the real parts, scaled by 1/(n·n), into the
// image. n <= 0 does nothing.
template <class Change>
void change_spectrum(float_store& image, int n, Change change) {
    if (n <= 0 || !image.data)
        return;
    complex_grid work(n);
    forward_spectrum(image, work, n);
    change(work.store);
    const int dims[2] = {n, n};
    fft_nd(work.store, dims, 2, -1);
    unpack_real_scaled(work.store, image, n);
}

} // namespace algo
