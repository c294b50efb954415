#include "frame2d/raw16_scaling.h"

#include <cmath>
#include <limits>

namespace {

template <class T, class U>
void take_size(qor::arrayStore<T, 2>& target, const qor::arrayStore<U, 2>& source) {
    if (target.empty() || target.size[0] != source.size[0] || target.size[1] != source.size[1])
        target.resize(source.size[0], source.size[1]);
}

// mask may be null: every value counts.
raw16_scaling scale_of(const qor::arrayStore<float, 2>& values,
                       const qor::arrayStore<bool, 2>* mask) {
    float lo = std::numeric_limits<float>::max();
    float hi = std::numeric_limits<float>::lowest();
    const int nx = values.size[0], ny = values.size[1];
    for (int y = 0; y < ny; ++y) {
        const float* v = values.row(y);
        const bool* m = mask ? mask->row(y) : nullptr;
        for (int x = 0; x < nx; ++x) {
            if (m && m[x])
                continue;
            lo = std::min(lo, v[x]);
            hi = std::max(hi, v[x]);
        }
    }
    raw16_scaling s;
    double range = double(hi) - double(lo);
    if (std::fabs(range) < 1e-10) {
        if (std::fabs(double(hi)) < 1e-10) {
            s.all_zero = true;
            s.offset = 1.0;
            s.scale = 1.0;
        } else {
            s.constant = true;
            s.offset = 0.0;
            s.scale = 65535.0 / double(hi);
        }
    } else {
        s.scale = 65535.0 / range;
        s.offset = 1.0 - double(lo) * s.scale;
    }
    return s;
}

void to_raw16(qor::arrayStore<std::uint16_t, 2>& target, const qor::arrayStore<float, 2>& values,
              const qor::arrayStore<bool, 2>* mask, const raw16_scaling& s, bool flip) {
    take_size(target, values);
    const int nx = values.size[0], ny = values.size[1];
    for (int y = ny - 1, k = 0; y >= 0; --y, ++k) {
        const float* v = values.row(y);
        const bool* m = mask ? mask->row(y) : nullptr;
        std::uint16_t* t = target.row(flip ? k : y);
        for (int x = 0; x < nx; ++x)
            t[x] = (m && m[x]) ? 0 : raw16_count(v[x], s);
    }
}

} // namespace

std::uint16_t raw16_count(float value, const raw16_scaling& s) {
    if (s.all_zero)
        return 1;
    if (s.constant)
        return 65535;
    double v = std::floor(s.scale * double(value) + s.offset + 0.5);
    if (!(v > 0.0)) // also NaN
        return 1;
    if (v > 65535.0)
        return 65535;
    return std::uint16_t(v);
}

raw16_scaling raw16_scale(const qor::arrayStore<float, 2>& values) {
    return scale_of(values, nullptr);
}

raw16_scaling raw16_scale_masked(const qor::arrayStore<float, 2>& values,
                                 const qor::arrayStore<bool, 2>& mask) {
    return scale_of(values, &mask);
}

void float_to_raw16(qor::arrayStore<std::uint16_t, 2>& target,
                    const qor::arrayStore<float, 2>& values, const raw16_scaling& s, bool flip) {
    to_raw16(target, values, nullptr, s, flip);
}

void float_to_raw16_masked(qor::arrayStore<std::uint16_t, 2>& target,
                           const qor::arrayStore<float, 2>& values,
                           const qor::arrayStore<bool, 2>& mask, const raw16_scaling& s,
                           bool flip) {
    to_raw16(target, values, &mask, s, flip);
}

void raw16_to_float(qor::arrayStore<float, 2>& values, qor::arrayStore<float, 2>& mask,
                    const qor::arrayStore<std::uint16_t, 2>& stored, double offset, double scale,
                    bool flip) {
    take_size(values, stored);
    take_size(mask, stored);
    const int nx = stored.size[0], ny = stored.size[1];
    for (int y = ny - 1, k = 0; y >= 0; --y, ++k) {
        const std::uint16_t* s = stored.row(flip ? k : y);
        float* v = values.row(y);
        float* m = mask.row(y);
        for (int x = 0; x < nx; ++x) {
            if (s[x] == 0) {
                v[x] = 0.0f;
                m[x] = 1.0f;
            } else {
                v[x] = float(double(s[x]) * scale + offset);
                m[x] = 0.0f;
            }
        }
    }
}
