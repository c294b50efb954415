// Pixel arithmetic of an image: with another image, with a constant and with a
// plain array. The work is done by the masked map operations over views of the
// image's own buffers; the ROI mask, when present, limits it.
#include "api/image.h"

#include "api/generic_error.h"

namespace qor {

namespace {

// Handed to raise() together with the number each method passes in; neither is derived from where
// the failing check stands in the source.
const char* const source_file = "image.cpp";

using float_map = masked_map<float>;

} // namespace

// Shared frame of the image-by-image operations. op gets a writable map over this image's stores,
// a read-only view of the other's and this image's own ROI; the other image's ROI is not
// consulted. Both images need their data and background stores, otherwise AlgoError is raised with
// the caller's number.
template <class Op>
image& image::combine(const image& other, int line, Op op) {
    if (!data_store || !bkgr_store || !other.data_store || !other.bkgr_store)
        raise<AlgoError>(source_file, line);
    // Comes after the check, so a refused call keeps its known range, and before op, so no range
    // taken from the old values outlives them.
    forget_range();
    float_map self(*data_store, *bkgr_store);
    const float_map view(*other.data_store, *other.bkgr_store);
    op(self, view, roi_store);
    return *this;
}

image& image::copy_values(const image& other) {
    return combine(other, 223, [](float_map& m, const float_map& o, auto r) { m.assign(o, r); });
}

image& image::add_image(const image& other) {
    return combine(other, 282, [](float_map& m, const float_map& o, auto r) { m.add(o, r); });
}

image& image::subtract_image(const image& other) {
    return combine(other, 341, [](float_map& m, const float_map& o, auto r) { m.subtract(o, r); });
}

image& image::multiply_image(const image& other) {
    return combine(other, 355, [](float_map& m, const float_map& o, auto r) { m.multiply(o, r); });
}

image& image::divide_image(const image& other) {
    return combine(other, 369, [](float_map& m, const float_map& o, auto r) { m.divide(o, r); });
}

// The one-operand counterpart of combine(): the constant travels inside the caller's lambda, so op
// needs only the map and the ROI.
template <class Op>
image& image::each(int line, Op op) {
    if (!data_store || !bkgr_store)
        raise<AlgoError>(source_file, line);
    forget_range();
    float_map self(*data_store, *bkgr_store);
    op(self, roi_store);
    return *this;
}

image& image::mask_below(float c) {
    return each(383, [c](float_map& m, auto r) { m.mask_below(c, r); });
}

image& image::clamp_max(float c) {
    return each(396, [c](float_map& m, auto r) { m.limit_above(c, r); });
}

image& image::clamp_min(float c) {
    return each(409, [c](float_map& m, auto r) { m.limit_below(c, r); });
}

image& image::set_constant(float c) {
    return each(422, [c](float_map& m, auto r) { m.fill(c, r); });
}

image& image::add_constant(float c) {
    return each(435, [c](float_map& m, auto r) { m.add(c, r); });
}

image& image::subtract_constant(float c) {
    return each(449, [c](float_map& m, auto r) { m.subtract(c, r); });
}

image& image::multiply_constant(float c) {
    return each(461, [c](float_map& m, auto r) { m.multiply(c, r); });
}

image& image::divide_constant(float c) {
    return each(473, [c](float_map& m, auto r) { m.divide(c, r); });
}

// Loops over the pixels itself, with T as the type of the array's elements. op receives the
// present value and the array's element and returns the new value: with 2 in the pixel and 3 in
// the array, add_values stores 5 and set_values stores 3, while a background pixel keeps its 2.
template <class T, class Op>
image& image::with_array(const arrayStore<T, 2>& values, int line, Op op) {
    if (!data_store || !bkgr_store)
        raise<AlgoError>(source_file, line);
    arrayStore<float, 2>& d = *data_store;
    const arrayStore<bool, 2>& b = *bkgr_store;
    // An array or mask of another size would be read past its end.
    if (!masked_ops::same_sizes(d, b) || !masked_ops::same_sizes(d, values) ||
        (roi_store && !masked_ops::same_sizes(d, *roi_store)))
        raise<IndexError>(masked_ops::error_file, masked_ops::error_line);
    // Both checks are behind this point, so a missing store or a wrong size leaves pixels and
    // known range as they were.
    forget_range();
    const int w = d.size[0];
    for (int j = 0; j < d.size[1]; ++j) {
        float* v = d.row(j);
        const bool* bg = b.row(j);
        const T* a = values.row(j);
        // A null row stands for an image without a ROI; the test below then lets every pixel
        // through that is not background.
        const bool* r = roi_store ? roi_store->row(j) : nullptr;
        for (int i = 0; i < w; ++i)
            if (!bg[i] && (!r || r[i]))
                v[i] = op(v[i], a[i]);
    }
    return *this;
}

// The old value is ignored. Every 16-bit value up to 65535 fits a float exactly, so the conversion
// loses nothing.
image& image::set_values(const arrayStore<std::uint16_t, 2>& values) {
    return with_array(values, 236, [](float, std::uint16_t a) { return float(a); });
}

image& image::set_values(const arrayStore<float, 2>& values) {
    return with_array(values, 259, [](float, float a) { return a; });
}

image& image::add_values(const arrayStore<std::uint16_t, 2>& values) {
    return with_array(values, 296, [](float v, std::uint16_t a) { return v + float(a); });
}

image& image::add_values(const arrayStore<float, 2>& values) {
    return with_array(values, 318, [](float v, float a) { return v + a; });
}

} // namespace qor
