#include "api/palette.h"

#include "api/rainbow.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// More colours than any colour table holds: such a count is a damaged file.
constexpr long long max_lut_colors = 65536;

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

void palette::set_range(double lo, double hi) {
    minimum = lo;
    maximum = hi;
    scale = double(entries.size()) / std::max(hi - lo, 1e-5);
    offset = -scale * lo;
}

void palette::color_at(double value, RGBA& out) const {
    if (entries.empty()) {
        out = RGBA{};
        return;
    }
    const double last = double(entries.size() - 1);
    const double index = value * scale + offset;
    // NaN fails every comparison: it lands on the first colour.
    if (!(index > 0))
        out = entries.front();
    else if (index >= last)
        out = entries.back();
    else
        out = entries[size_t(index)];
}

void palette::load_lut(const std::string& path) {
    if (path.empty())
        return;
    std::ifstream in(path);
    std::string title;
    long long count = 0;
    if (!in || !(in >> title >> count) || count < 1 || count > max_lut_colors) {
        reset();
        return;
    }
    entries.resize(size_t(count));
    for (RGBA& c : entries) {
        // A colour the file lacks keeps its own; stream reads never clobber it.
        // Once a read fails none can succeed: the rest are not tried.
        if (in)
            for (double* component : {&c.red, &c.green, &c.blue})
                if (double v; in >> v)
                    *component = v;
        c.alpha = 1.0;
    }
}
