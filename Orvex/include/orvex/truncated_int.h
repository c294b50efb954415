#pragma once

// Doubles made into the integers of controls without an undefined conversion:
// NaN or a value outside int gives 0.
#include <cmath>

inline int truncated_int(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return int(std::trunc(v));
}

// A colour component (0 to 1) as a byte of a colour dialog: truncated, then
// the low 8 bits.
inline int colour_byte(double component) {
    return truncated_int(component * 255.0) & 0xFF;
}
