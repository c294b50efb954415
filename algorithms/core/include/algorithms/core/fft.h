#pragma once
// The image library's Fourier transform. Complex data is a one-dimensional float
// store of interleaved (real, imaginary) pairs; an n × n grid keeps element (x, y)
// at pair x + n·y and is transformed with the dimension list {n, n}.

#include "api/array_store.h"

#include <cstddef>

using complex_store = qor::arrayStore<float, 1>;

// In place, unscaled: X(k) = sum over m of x(m)·exp(+i·sign·2π·k·m/N) along every
// dimension, dims[0] varying fastest. sign is +1 (forward) or -1 (backward), so a
// forward then backward transform multiplies by the element count. Any positive
// sizes are transformed. Refused, with the store unchanged, one log entry and
// false: a size <= 0, no dimension, another sign, or a store shorter than two
// floats per element.
bool fft_nd(complex_store& data, const int* dims, int ndim, int sign);

// The same transform with the dimension list read from last to first
// (dims[ndim - 1] varies fastest).
bool fft_nd_reverse(complex_store& data, const int* dims, int ndim, int sign);

namespace algo {

// Float memory aligned for the transform's vector code, freed when it leaves.
class fft_floats {
  public:
    explicit fft_floats(std::size_t count);
    ~fft_floats();
    fft_floats(const fft_floats&) = delete;
    fft_floats& operator=(const fft_floats&) = delete;
    float* data() const { return _data; }

  private:
    float* _data;
};

// A complex work store of n·n zeroed elements, for a routine's own transforms.
// Packing a smaller image into it leaves the rest of the grid zero.
class complex_grid {
    fft_floats _memory; // before the store, which is attached to it

  public:
    explicit complex_grid(int n);
    complex_grid(const complex_grid&) = delete;
    complex_grid& operator=(const complex_grid&) = delete;

    complex_store store;
};

} // namespace algo
