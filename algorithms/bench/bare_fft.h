#pragma once
// The peer of the image library's transform chains: bare FFTW single-precision
// plans (estimated, as ours) on preallocated grids holding one or two n × n
// images, run in place without any packing or scaling.

#include "algorithms/core/fft.h"
#include "algorithms/core/mask_arithmetic.h"

#include <fftw3.h>

namespace bench {

class bare_fft {
  public:
    bare_fft(const float_store &a, const float_store &b) : _n(a.size[0]), _p(_n), _q(_n) {
        for (int y = 0; y < _n; ++y)
            for (int x = 0; x < _n; ++x)
                _p.store(2 * (x + _n * y)) = a(x, y), _q.store(2 * (x + _n * y)) = b(x, y);
        _forward = fftwf_plan_dft_2d(_n, _n, p(), p(), FFTW_BACKWARD, FFTW_ESTIMATE);
        _backward = fftwf_plan_dft_2d(_n, _n, p(), p(), FFTW_FORWARD, FFTW_ESTIMATE);
    }
    ~bare_fft() {
        fftwf_destroy_plan(_forward);
        fftwf_destroy_plan(_backward);
    }
    bare_fft(const bare_fft &) = delete;
    bare_fft &operator=(const bare_fft &) = delete;

    // One forward transform of the first image.
    void forward() { fftwf_execute_dft(_forward, p(), p()); }
    // A correlation's three: both forward, the first back.
    void correlation() {
        fftwf_execute_dft(_forward, p(), p());
        fftwf_execute_dft(_forward, q(), q());
        fftwf_execute_dft(_backward, p(), p());
    }

  private:
    fftwf_complex *p() { return reinterpret_cast<fftwf_complex *>(_p.store.data); }
    fftwf_complex *q() { return reinterpret_cast<fftwf_complex *>(_q.store.data); }

    int _n;
    algo::complex_grid _p, _q;
    fftwf_plan _forward, _backward;
};

} // namespace bench
