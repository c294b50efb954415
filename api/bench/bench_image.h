#pragma once

// A square test image for the image benchmarks: smoothly varying values, a
// scattering of background pixels and a ROI over all but a border.
#include "api/image.h"

#include <memory>

inline std::unique_ptr<qor::image> bench_image(int n) {
    auto im = std::make_unique<qor::image>(n, n);
    for (int j = 0; j < n; ++j) {
        float* v = im->data().row(j);
        bool* b = im->bkgr().row(j);
        bool* r = im->roi().row(j);
        for (int i = 0; i < n; ++i) {
            v[i] = 1.0f + float((i * 7 + j * 13) % 17) / 64.0f + float(i + j) / float(n);
            b[i] = (i * 31 + j * 17) % 23 == 0;
            r[i] = i >= n / 16 && i < n - n / 16 && j >= n / 16 && j < n - n / 16;
        }
    }
    return im;
}
