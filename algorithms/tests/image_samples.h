#pragma once
// Small images and masks made in code for the image library's tests.

#include "algorithms/core/mask_arithmetic.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace samples {

// Odd shapes, the degenerate ones included.
struct shape {
    int nx, ny;
};
inline constexpr shape odd_shapes[] = {{0, 0}, {1, 1}, {1, 7}, {9, 1}, {3, 5}, {17, 11}, {33, 31}};

// The odd shapes and one wide enough for several blocks of the widest lanes.
inline std::vector<shape> shapes_with_long_rows() {
    std::vector<shape> s(std::begin(odd_shapes), std::end(odd_shapes));
    s.push_back({67, 41});
    return s;
}

// v = a + b x + c y.
inline float_store plane(int nx, int ny, float a, float b, float c) {
    float_store d(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            d(x, y) = a + b * float(x) + c * float(y);
    return d;
}

inline float_store random_image(int nx, int ny, std::mt19937 &rng, float lo = -100.0f,
                                float hi = 100.0f) {
    float_store s(nx, ny);
    std::uniform_real_distribution<float> value(lo, hi);
    for (std::uint64_t k = 0; k < s.count; ++k)
        s.data[k] = value(rng);
    return s;
}

// Images at the edges of element arithmetic, by kind: 0 all zero, 1 constant,
// 2 constant with a spike, 3 noise with an infinity, 4 noise with a NaN.
constexpr int special_kinds = 5;
inline float_store special_image(int nx, int ny, int kind, std::mt19937 &rng) {
    float_store s = random_image(nx, ny, rng);
    if (kind < 3)
        s.fill(kind == 0 ? 0.0f : -2.5f);
    if (kind == 2)
        s(nx / 3, ny / 2) = 700.0f;
    if (kind == 3)
        s(nx / 5, ny - 1) = std::numeric_limits<float>::infinity();
    if (kind == 4)
        s(nx - 2, ny / 4) = std::numeric_limits<float>::quiet_NaN();
    return s;
}

inline bool_store random_mask(int nx, int ny, std::mt19937 &rng, double p_true = 0.5) {
    bool_store s(nx, ny);
    std::bernoulli_distribution set(p_true);
    for (std::uint64_t k = 0; k < s.count; ++k)
        s.data[k] = set(rng);
    return s;
}

template <class T> qor::arrayStore<T, 2> filled(int nx, int ny, T value) {
    qor::arrayStore<T, 2> s(nx, ny);
    s.fill(value);
    return s;
}

// An int store from its values, row 0 first.
inline int_store int_image(int nx, int ny, const std::vector<int> &v) {
    int_store s(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            s(x, y) = v[std::size_t(y) * nx + x];
    return s;
}

// A mask drawn as text, row 0 first: '#' set, anything else clear.
inline bool_store drawn(std::initializer_list<const char *> rows) {
    const int ny = int(rows.size());
    const int nx = ny > 0 ? int(std::strlen(*rows.begin())) : 0;
    bool_store s(nx, ny);
    int y = 0;
    for (const char *r : rows) {
        for (int x = 0; x < nx; ++x)
            s(x, y) = r[x] == '#';
        ++y;
    }
    return s;
}

inline std::string drawing(const bool_store &s) {
    std::string text;
    for (int y = 0; y < s.size[1]; ++y) {
        for (int x = 0; x < s.size[0]; ++x)
            text += s(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// How many elements are not 0: the reach of a filtered spike.
template <class T> int nonzero(const qor::arrayStore<T, 2> &s) {
    int k = 0;
    for (std::uint64_t i = 0; i < s.count; ++i)
        k += s.data[i] != T(0);
    return k;
}

// Same shape and the same bits in every element (NaN equals itself).
template <class T> bool same_bits(const qor::arrayStore<T, 2> &a, const qor::arrayStore<T, 2> &b) {
    if (a.size[0] != b.size[0] || a.size[1] != b.size[1])
        return false;
    for (int y = 0; y < a.size[1]; ++y)
        if (a.size[0] > 0 && std::memcmp(a.row(y), b.row(y), std::size_t(a.size[0]) * sizeof(T)))
            return false;
    return true;
}

template <class T> qor::arrayStore<T, 2> copy_of(const qor::arrayStore<T, 2> &s) {
    qor::arrayStore<T, 2> c;
    c = s;
    return c;
}

// Values with their background and ROI masks.
struct masked_image {
    float_store v;
    bool_store bg, roi;
};

inline masked_image copy_of(const masked_image &im) {
    return {copy_of(im.v), copy_of(im.bg), copy_of(im.roi)};
}

} // namespace samples
