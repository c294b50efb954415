#pragma once

#include "api/array_store.h"
#include "api/generic_error.h"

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

// this <- this op other. `op(v, o)` updates v and answers false when the pixel
// must turn into background instead (its value then stays as it was).
template <bool WithRoi, class T, class Op>
void combine_rows(qor::arrayStore<T, 2>& values, mask& background,
                  const qor::arrayStore<T, 2>& other_values, const mask& other_background,
                  const mask* roi, int y0, int y1, Op op) {
    const int nx = values.size[0];
    for (int j = y0; j < y1; ++j) {
        T* v = values.row(j);
        bool* b = background.row(j);
        const T* ov = other_values.row(j);
        const bool* ob = other_background.row(j);
        const bool* r = WithRoi ? roi->row(j) : nullptr;
        for (int i = 0; i < nx; ++i) {
            if (WithRoi && !r[i])
                continue;
            if (b[i] | ob[i]) {
                b[i] = true;
                continue;
            }
            T result = v[i];
            if (op(result, ov[i]))
                v[i] = result;
            else
                b[i] = true;
        }
    }
}

// Each active pixel's value goes through `op(v)`, which answers false when the
// pixel must turn into background.
template <bool WithRoi, class T, class Op>
void constant_rows(qor::arrayStore<T, 2>& values, mask& background, const mask* roi, int y0,
                   int y1, Op op) {
    const int nx = values.size[0];
    for (int j = y0; j < y1; ++j) {
        T* v = values.row(j);
        bool* b = background.row(j);
        const bool* r = WithRoi ? roi->row(j) : nullptr;
        for (int i = 0; i < nx; ++i) {
            if ((WithRoi && !r[i]) || b[i])
                continue;
            if (!op(v[i]))
                b[i] = true;
        }
    }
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
        return combine(other, roi, [](T& v, const T& o) {
            v = o;
            return true;
        });
    }
    masked_map& add(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, [](T& v, const T& o) {
            v = v + o;
            return true;
        });
    }
    masked_map& subtract(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, [](T& v, const T& o) {
            v = v - o;
            return true;
        });
    }
    masked_map& multiply(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, [](T& v, const T& o) {
            v = v * o;
            return true;
        });
    }
    // A zero divisor turns the pixel into background; NaN is not zero.
    masked_map& divide(const masked_map& other, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return combine(other, roi, [](T& v, const T& o) {
            if (o == 0)
                return false;
            v = v / o;
            return true;
        });
    }

    // Map with a constant: only active pixels change.
    masked_map& mask_below(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) { return !(c > v); });
    }
    masked_map& limit_above(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) {
            if (c < v)
                v = c;
            return true;
        });
    }
    masked_map& limit_below(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) {
            if (c > v)
                v = c;
            return true;
        });
    }
    masked_map& fill(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) {
            v = c;
            return true;
        });
    }
    masked_map& add(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) {
            v = v + c;
            return true;
        });
    }
    masked_map& subtract(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) {
            v = v - c;
            return true;
        });
    }
    masked_map& multiply(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        return each(roi, [c](T& v) {
            v = v * c;
            return true;
        });
    }
    // Dividing by 0 turns every active pixel into background.
    masked_map& divide(float c, const qor::arrayStore<bool, 2>* roi = nullptr) {
        if (c == 0)
            return each(roi, [](T&) { return false; });
        return each(roi, [c](T& v) {
            v = v / c;
            return true;
        });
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
    masked_map& combine(const masked_map& other, const qor::arrayStore<bool, 2>* roi, Op op) {
        if (!masked_ops::same_sizes(values, other.values))
            qor::raise<qor::IndexError>(masked_ops::error_file, masked_ops::error_line);
        check_roi(roi);
        if (roi)
            masked_ops::combine_rows<true>(values, background, other.values, other.background,
                                           roi, 0, ny(), op);
        else
            masked_ops::combine_rows<false>(values, background, other.values, other.background,
                                            roi, 0, ny(), op);
        return *this;
    }

    template <class Op>
    masked_map& each(const qor::arrayStore<bool, 2>* roi, Op op) {
        check_roi(roi);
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
