/*
 * Tells whether a mask holds at least one clear or one set pixel; both questions share a scan that
 * stops at the first hit.
 */
#include "algorithms/mask_arithmetic.h"

namespace {

bool any_equal(const bool_store& mask, bool value)
{
    const int nx = mask.size[0], ny = mask.size[1];
    // Without storage both answers are false.
    if (!mask.data) return false;
    for (int y = 0; y < ny; ++y) {
        const bool* r = mask.row(y);
        for (int x = 0; x < nx; ++x)
            if (r[x] == value) return true;
    }
    return false;
}

}  // namespace

bool mask_any_clear(const bool_store& mask) { return any_equal(mask, false); }

bool mask_any_set(const bool_store& mask) { return any_equal(mask, true); }
