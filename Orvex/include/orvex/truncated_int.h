#pragma once

// A double made into a control's integer (a slider position) without an
// undefined conversion: NaN or a value outside int gives 0.
#include <cmath>

inline int truncated_int(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return int(std::trunc(v));
}
