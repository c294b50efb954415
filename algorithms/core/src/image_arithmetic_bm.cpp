/*
 * Adds, subtracts, multiplies or divides two images pixel by pixel, chosen by a code from 1 to 4,
 * either on the values alone or together with background and ROI masks. The run-time code is
 * turned into a template argument once, in by_code, so the pixel loops carry no branch on the
 * operation. The masked entry point validates sizes and code, then writes straight into the result
 * stores, or goes through temporaries when one of them overlaps an operand. Both routes end in
 * combine, whose return value tells the masked loop whether a quotient exists.
 */
#include "algorithms/core/image_arithmetic_bm.h"

#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <cmath>

namespace {

// r = a op b; false (and r = 0) for a division by |b| <= 1e-10.
template <int Code> inline bool combine(float a, float b, float &r) {
    if constexpr (Code == 1)
        r = a + b;
    else if constexpr (Code == 2)
        r = a - b;
    else if constexpr (Code == 3)
        r = a * b;
    else {
        // Written as a negated comparison so that a NaN divisor also counts as no quotient, which
        // `fabs(b) <= 1e-10f` would let through.
        if (!(std::fabs(b) > 1e-10f)) {
            r = 0;
            return false;
        }
        r = a / b;
    }
    return true;
}

// The flag from combine is dropped here, so a division by a near-zero value shows only as a 0 in
// the result. Operands reach combine by value, hence `r` may be the same store as `a` or `b`.
template <int Code> void values_only(const float_store &a, const float_store &b, float_store &r) {
    const int nx = a.size[0], ny = a.size[1];
    for (int y = 0; y < ny; ++y) {
        const float *av = a.row(y), *bv = b.row(y);
        float *rv = r.row(y);
        for (int x = 0; x < nx; ++x)
            combine<Code>(av[x], bv[x], rv[x]);
    }
}

struct operand {
    const float_store &v;
    const bool_store &bkgr, &roi;
};
struct target {
    float_store &v;
    bool_store &bkgr, &roi;
};

// Every result pixel is written from the operands' pixels at the same place.
template <int Code> void with_masks(const operand &a, const operand &b, const target &r) {
    const int nx = a.v.size[0], ny = a.v.size[1];
    for (int y = 0; y < ny; ++y) {
        const float *av = a.v.row(y), *bv = b.v.row(y);
        const bool *ab = a.bkgr.row(y), *ar = a.roi.row(y);
        const bool *bb = b.bkgr.row(y), *br = b.roi.row(y);
        float *rv = r.v.row(y);
        bool *rb = r.bkgr.row(y), *rr = r.roi.row(y);
        for (int x = 0; x < nx; ++x) {
            float value = 0;
            bool background = false, inside = true;
            // Background in either operand wins, even where an ROI flag is false, and leaves the
            // pixel inside the ROI with value 0. Otherwise both ROI flags are needed, or the pixel
            // ends outside the ROI and not background. A refused division, such as 5 / 0, gives
            // value 0, background true, inside true.
            if (ab[x] || bb[x])
                background = true;
            else if (ar[x] && br[x])
                background = !combine<Code>(av[x], bv[x], value);
            else
                inside = false;
            rv[x] = value;
            rb[x] = background;
            rr[x] = inside;
        }
    }
}

// Run is a class template because a function template cannot be passed as a template argument;
// that is what the small run_ structs are for. A code outside 1 to 4 matches no case and leaves
// the result untouched.
template <template <int> class Run, class... Args> void by_code(int code, Args &&...args) {
    switch (code) {
    case 1:
        Run<1>{}(args...);
        break;
    case 2:
        Run<2>{}(args...);
        break;
    case 3:
        Run<3>{}(args...);
        break;
    case 4:
        Run<4>{}(args...);
        break;
    }
}

template <int Code> struct run_values {
    void operator()(const float_store &a, const float_store &b, float_store &r) const {
        values_only<Code>(a, b, r);
    }
};
template <int Code> struct run_masks {
    void operator()(const operand &a, const operand &b, const target &r) const {
        with_masks<Code>(a, b, r);
    }
};

// Tests one output store against all six operand stores, since an output mask may overlap an
// operand's values or masks just as an output image may.
template <class Store> bool shares(const Store &out, const operand &a, const operand &b) {
    using masked_ops::overlap;
    return overlap(out, a.v) || overlap(out, a.bkgr) || overlap(out, a.roi) || overlap(out, b.v) ||
           overlap(out, b.bkgr) || overlap(out, b.roi);
}

bool same_size(const float_store &a, const float_store &b, const float_store &r) {
    return masked_ops::same_sizes(a, b) && masked_ops::same_sizes(a, r);
}

} // namespace

void ImageArithmeticBM(const float_store &a, const bool_store &a_bkgr, const bool_store &a_roi,
                       const float_store &b, const bool_store &b_bkgr, const bool_store &b_roi,
                       float_store &result, bool_store &result_bkgr, bool_store &result_roi,
                       int code, int &error) {
    // Cleared up front, then set to 1 on either refusal below, where the result stores have not
    // yet been written.
    error = 0;
    algo::detail::require_masks(a, a_bkgr, a_roi);
    algo::detail::require_masks(b, b_bkgr, b_roi);
    algo::detail::require_masks(result, result_bkgr, result_roi);
    if (!same_size(a, b, result)) {
        algo::report("ImageArithmeticBM: Images Have Different Dimensions. Operation is Canceled");
        error = 1;
        return;
    }
    if (code < 1 || code > 4) {
        algo::report("ImageArithmeticBM: Unknown Arithmetic Operation. Operation is Canceled");
        error = 1;
        return;
    }
    const operand A{a, a_bkgr, a_roi}, B{b, b_bkgr, b_roi};
    if (!shares(result, A, B) && !shares(result_bkgr, A, B) && !shares(result_roi, A, B)) {
        by_code<run_masks>(code, A, B, target{result, result_bkgr, result_roi});
        return;
    }
    // A result that shares an operand's store gets what separate stores get.
    const int nx = a.size[0], ny = a.size[1];
    // The temporaries need no initial contents, because with_masks writes value, background and
    // ROI flag for each pixel.
    float_store v(nx, ny);
    bool_store bk(nx, ny), in(nx, ny);
    by_code<run_masks>(code, A, B, target{v, bk, in});
    // Copied back only after the whole computation, when the operands are no longer read, so
    // overwriting a shared store cannot disturb later pixels.
    result = v;
    result_bkgr = bk;
    result_roi = in;
}

void ImageArithmetic(const float_store &a, const float_store &b, float_store &result, int code) {
    if (!same_size(a, b, result)) {
        algo::report("ImageArithmetic: Images Have Different Dimensions. Operation is Canceled");
        return;
    }
    // Each result value depends on the operands' values at its own place only.
    by_code<run_values>(code, a, b, result);
}
