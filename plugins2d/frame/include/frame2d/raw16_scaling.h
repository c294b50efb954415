#pragma once

// Float values to 16-bit stored counts and back: stored = offset + scale *
// value, rounded and kept within 1..65535; 0 is left for background.
#include "api/array_store.h"

#include <cstdint>

struct raw16_scaling {
    double offset = 1.0;
    double scale = 1.0;
    bool constant = false; // every value the same, not zero: stored as 65535
    bool all_zero = false; // every value zero: stored as 1
};

// Over every value, or over those whose mask is false.
raw16_scaling raw16_scale(const qor::arrayStore<float, 2>& values);
raw16_scaling raw16_scale_masked(const qor::arrayStore<float, 2>& values,
                                 const qor::arrayStore<bool, 2>& mask);

// floor(scale * value + offset + 0.5) kept within 1..65535, NaN giving 1.
// Below 1 the floor is 0 or less, from 65536 up it is above 65535, and in
// between it is the truncation: so no floor is called, and rows vectorise.
inline std::uint16_t raw16_rounded(float value, double scale, double offset) {
    double v = scale * double(value) + offset + 0.5;
    v = v >= 1.0 ? v : 1.0;
    v = v < 65535.0 ? v : 65535.0;
    return std::uint16_t(std::int32_t(v));
}

// The stored count of one value: 1 for an all-zero image, 65535 for a
// constant one, else the rounded value kept within 1..65535 (never 0).
inline std::uint16_t raw16_count(float value, const raw16_scaling& s) {
    if (s.all_zero)
        return 1;
    if (s.constant)
        return 65535;
    return raw16_rounded(value, s.scale, s.offset);
}

// A row of counts, little-endian 16-bit, from a row of values; 0 where the
// mask (when given) is set.
void raw16_row(const float* values, const bool* mask, int n, const raw16_scaling& s,
               unsigned char* counts);

// A row of little-endian 16-bit counts into image values: count * scale +
// offset in double, stored as float; a count of 0 gives 0 and background.
void raw16_row_to_values(const unsigned char* counts, int n, double scale, double offset,
                         float* values, bool* background);

// Fills the target (re-sized to the source when it differs). With flip the
// last source row is stored first. The masked form stores 0 where the mask is
// set.
void float_to_raw16(qor::arrayStore<std::uint16_t, 2>& target,
                    const qor::arrayStore<float, 2>& values, const raw16_scaling& s, bool flip);
void float_to_raw16_masked(qor::arrayStore<std::uint16_t, 2>& target,
                           const qor::arrayStore<float, 2>& values,
                           const qor::arrayStore<bool, 2>& mask, const raw16_scaling& s, bool flip);

// The inverse: value = stored * scale + offset with mask 0; a stored 0 gives
// value 0 and mask 1. Both targets take the source's size.
void raw16_to_float(qor::arrayStore<float, 2>& values, qor::arrayStore<float, 2>& mask,
                    const qor::arrayStore<std::uint16_t, 2>& stored, double offset, double scale,
                    bool flip);
