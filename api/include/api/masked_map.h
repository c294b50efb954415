#pragma once

#include "api/array_store.h"
#include "api/generic_error.h"

#include <bit>
#include <cstdint>

// Values with background flags, and the element-wise operations in which
// background pixels take no part. A map built over an image's stores writes
// straight into the image's buffers.
//
// Every operation checks its inputs once and then runs over rows by row
// pointers; the per-row work is written over a row range [y0, y1) so that rows
// can be split without changing any result.

namespace masked_ops {

inline constexpr const char* error_file = "bitmap_new";
inline constexpr int error_line = 379;

using mask = qor::arrayStore<bool, 2>;

template <class A, class B>
bool same_sizes(const A& a, const B& b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1];
}

// True when the buffers of two stores share a byte.
template <class A, class B>
bool overlap(const A& a, const B& b) {
    const auto* a0 = reinterpret_cast<const unsigned char*>(a.data);
    const auto* b0 = reinterpret_cast<const unsigned char*>(b.data);
    return a0 && b0 && a0 < b0 + b.count * sizeof(*b.data) &&
           b0 < a0 + a.count * sizeof(*a.data);
}

// a where take is 1, else b. For floats through their bits, so that the loops
// over a row's byte masks vectorise; the value is the one chosen, bit for bit.
template <class T>
inline T pick(std::uint32_t take, const T& a, const T& b) {
    return take ? a : b;
}
template <>
inline float pick(std::uint32_t take, const float& a, const float& b) {
    const std::uint32_t m = 0u - take;
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) |
                                (std::bit_cast<std::uint32_t>(b) & ~m));
}

// The operations: `value` is the new value of a pixel, `fails` whether the
// pixel turns into background instead (its value then stays as it was).
// Every pixel is computed, and the masks select what is kept, so a row runs
// without branches.
//
// this <- this op other. Outside the ROI nothing changes; where either map is
// background this map becomes background.
template <bool WithRoi, class T, class Op>
inline void combine_row(T* __restrict v, bool* __restrict background,
                        const T* __restrict other, const bool* __restrict other_background,
                        const bool* __restrict roi, int nx, const Op& op) {
    auto* b = reinterpret_cast<unsigned char*>(background);
    const auto* ob = reinterpret_cast<const unsigned char*>(other_background);
    const auto* r = reinterpret_cast<const unsigned char*>(roi);
    for (int i = 0; i < nx; ++i) {
        const std::uint32_t active = WithRoi ? std::uint32_t(r[i] & 1u) : 1u;
        const std::uint32_t either = (b[i] | ob[i]) & 1u;
        const T x = v[i];
        const T o = other[i];
        const std::uint32_t fails = op.fails(x, o);
        v[i] = pick(active & ~(either | fails) & 1u, op.value(x, o), x);
        b[i] = static_cast<unsigned char>(b[i] | (active & (either | fails)));
    }
}

template <bool WithRoi, class T, class Op>
void combine_rows(qor::arrayStore<T, 2>& values, mask& background,
                  const qor::arrayStore<T, 2>& other_values, const mask& other_background,
                  const mask* roi, int y0, int y1, const Op& op) {
    const int nx = values.size[0];
    for (int j = y0; j < y1; ++j)
        combine_row<WithRoi>(values.row(j), background.row(j), other_values.row(j),
                             other_background.row(j), WithRoi ? roi->row(j) : nullptr, nx, op);
}

// Each active pixel (inside the ROI, not background) takes op's value, or
// turns into background where op fails.
template <bool WithRoi, class T, class Op>
inline void constant_row(T* __restrict v, bool* __restrict background, const bool* __restrict roi,
                         int nx, const Op& op) {
    auto* b = reinterpret_cast<unsigned char*>(background);
    const auto* r = reinterpret_cast<const unsigned char*>(roi);
    for (int i = 0; i < nx; ++i) {
        const std::uint32_t active = (WithRoi ? r[i] : 1u) & ~b[i] & 1u;
        const T x = v[i];
        v[i] = pick(active, op.value(x), x);
        b[i] = static_cast<unsigned char>(b[i] | (active & op.fails(x)));
    }
}

template <bool WithRoi, class T, class Op>
void constant_rows(qor::arrayStore<T, 2>& values, mask& background, const mask* roi, int y0,
                   int y1, const Op& op) {
    const int nx = values.size[0];
    for (int j = y0; j < y1; ++j)
        constant_row<WithRoi>(values.row(j), background.row(j), WithRoi ? roi->row(j) : nullptr,
                              nx, op);
}

// An operation from its value and, optionally, its failure test.
template <class Value, class Fails>
struct operation {
    Value value;
    Fails fails;
};
inline constexpr auto never = [](const auto&...) { return 0u; };
template <class Value, class Fails = decltype(never)>
operation<Value, Fails> op(Value value, Fails fails = never) {
    return {value, fails};
}

} // namespace masked_ops

template <class T>
class masked_map {
public:
    qor::arrayStore<T, 2> values;
    qor::arrayStore<bool, 2> background;

    masked_map() = default;

    // Over an image's stores: both attached, nothing owned.
    masked_map(qor::arrayStore<T, 2>& image_values, qor::arrayStore<bool, 2>& image_background) {
        values.init(image_values.sizes(), image_values.data, false);
        background.init(image_background.sizes(), image_background.data, false);
        check_shapes();
    }
    // The same over stores that are only read.
    masked_map(const qor::arrayStore<T, 2>& image_values,
               const qor::arrayStore<bool, 2>& image_background)
        : masked_map(const_cast<qor::arrayStore<T, 2>&>(image_values),
                     const_cast<qor::arrayStore<bool, 2>&>(image_background)) {}
    // With copy set: owned copies of both stores; without: attached as above.
    masked_map(const qor::arrayStore<T, 2>& image_values,
               const qor::arrayStore<bool, 2>& image_background, bool copy)
        : masked_map(image_values, image_background) {
        if (!copy)
            return;
        values.detach();
        background.detach();
        values = image_values;
        background = image_background;
    }

    int nx() const { return values.size[0]; }
    int ny() const { return values.size[1]; }

    // True for a pixel inside both stores that is not background.
    bool active(int i, int j) const {
        return values.inside(i, j) && background.inside(i, j) && !background(i, j);
    }
    // Writes the value only where the pixel is active.
    void set(int i, int j, const T& value) {
        if (active(i, j))
            values(i, j) = value;
    }
    // Unchecked: callers keep (i, j) within the sizes.
    void set_background(int i, int j, bool flag) { background(i, j) = flag; }
    void fill_background(bool flag) { background.fill(flag); }

    // Map with map. Different sizes fail before any pixel changes.
    masked_map& assign(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, masked_ops::op([](const T&, const T& o) { return o; }));
    }
    masked_map& add(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, masked_ops::op([](const T& v, const T& o) { return v + o; }));
    }
    masked_map& subtract(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, masked_ops::op([](const T& v, const T& o) { return v - o; }));
    }
    masked_map& multiply(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, masked_ops::op([](const T& v, const T& o) { return v * o; }));
    }
    // A zero divisor turns the pixel into background; NaN is not zero.
    masked_map& divide(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi,
                       masked_ops::op([](const T& v, const T& o) { return v / o; },
                                      [](const T&, const T& o) { return std::uint32_t(o == 0); }));
    }

    // Map with a constant: only active pixels change.
    masked_map& mask_below(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([](const T& v) { return v; },
                                        [c](const T& v) { return std::uint32_t(c > v); }));
    }
    masked_map& limit_above(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([c](const T& v) { return c < v ? T(c) : v; }));
    }
    masked_map& limit_below(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([c](const T& v) { return c > v ? T(c) : v; }));
    }
    masked_map& fill(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([c](const T&) { return T(c); }));
    }
    masked_map& add(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([c](const T& v) { return v + c; }));
    }
    masked_map& subtract(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([c](const T& v) { return v - c; }));
    }
    masked_map& multiply(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, masked_ops::op([c](const T& v) { return v * c; }));
    }
    // Dividing by 0 turns every active pixel into background.
    masked_map& divide(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        if (c == 0)
            return each(roi, masked_ops::op([](const T& v) { return v; },
                                            [](const T&) { return 1u; }));
        return each(roi, masked_ops::op([c](const T& v) { return v / c; }));
    }

private:
    void check_shapes() const {
        if (!masked_ops::same_sizes(values, background))
            qor::raise<qor::DimError>(masked_ops::error_file, masked_ops::error_line);
    }
    // A ROI of other sizes would be read outside its buffer.
    void check_roi(const qor::arrayStore<bool, 2>* roi) const {
        if (roi && !masked_ops::same_sizes(*roi, values))
            qor::raise<qor::IndexError>(masked_ops::error_file, masked_ops::error_line);
    }

    template <class Op>
    masked_map& combine(const masked_map& other, const qor::arrayStore<bool, 2>* roi,
                        const Op& op) {
        if (!masked_ops::same_sizes(values, other.values))
            qor::raise<qor::IndexError>(masked_ops::error_file, masked_ops::error_line);
        check_roi(roi);
        // The rows are read as independent buffers: a map combined with itself,
        // or a ROI that is this map's background, is read from a copy. Each
        // pixel reads its operands before it is written, so the copy changes
        // nothing.
        if (masked_ops::overlap(values, other.values) ||
            masked_ops::overlap(background, other.background) ||
            (roi && masked_ops::overlap(background, *roi))) {
            const masked_map copy(other.values, other.background, true);
            qor::arrayStore<bool, 2> roi_copy;
            if (roi)
                roi_copy = *roi;
            return combine(copy, roi ? &roi_copy : nullptr, op);
        }
        if (roi)
            masked_ops::combine_rows<true>(values, background, other.values, other.background,
                                           roi, 0, ny(), op);
        else
            masked_ops::combine_rows<false>(values, background, other.values, other.background,
                                            roi, 0, ny(), op);
        return *this;
    }

    template <class Op>
    masked_map& each(const qor::arrayStore<bool, 2>* roi, const Op& op) {
        check_roi(roi);
        if (roi && masked_ops::overlap(background, *roi)) {
            qor::arrayStore<bool, 2> roi_copy;
            roi_copy = *roi;
            return each(&roi_copy, op);
        }
        if (roi)
            masked_ops::constant_rows<true>(values, background, roi, 0, ny(), op);
        else
            masked_ops::constant_rows<false>(values, background, roi, 0, ny(), op);
        return *this;
    }
};

// Masked map of displacement vectors; owns what is put into it.
class masked_vector_map : public masked_map<qor::idx<2, float>> {
public:
    masked_vector_map() = default;
    // Both stores owned, contents undefined.
    masked_vector_map(int nx, int ny) { reshape(nx, ny); }
    void reshape(int nx, int ny) {
        values.resize(nx, ny);
        background.resize(nx, ny);
    }
};

// The three vector maps an image may carry after an alignment. What the maps,
// the scales and the two ints stand for is up to the code that fills them.
struct displacement_maps {
    masked_vector_map maps[3];
    float x_scale = 1.0f;
    float y_scale = 1.0f;
    int extra[2] = {0, 0};

    displacement_maps() = default;
    displacement_maps(const displacement_maps&) = delete;
    displacement_maps& operator=(const displacement_maps& src) = default;

    void assign(const displacement_maps& src) { *this = src; }
    // The third map becomes a copy of the field (vectors and mask); both scales the step.
    void set_alignment_map(const masked_vector_map& field, float step) {
        maps[2] = field;
        x_scale = step;
        y_scale = step;
    }
};
