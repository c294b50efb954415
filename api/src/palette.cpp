#include "api/palette.h"

#include "api/rainbow.h"

#include <cmath>

namespace {

// A byte k as k / 255 rounded to six decimals.
double component(unsigned char k) {
    return std::round(double(k) * 1e6 / 255.0) / 1e6;
}

struct builtin_colors {
    RGBA colors[qor::rainbow_size];
    builtin_colors() {
        for (int i = 0; i < qor::rainbow_size; ++i) {
            const unsigned char* c = qor::rainbow_colors[i];
            colors[i] = RGBA{component(c[0]), component(c[1]), component(c[2]), 1.0};
        }
    }
};

} // namespace

void palette::reset() {
    static const builtin_colors builtin;
    entries.assign(builtin.colors, builtin.colors + qor::rainbow_size);
    name = "rainbow.lut";
    minimum = 0;
    maximum = 1;
    offset = 1;
    scale = 0;
}
