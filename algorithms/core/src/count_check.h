#pragma once
// Checks an array argument against the count a routine is about to read or
// write: a short array is a caller's fault, raised as an IndexError naming the
// routine's source file and line. Masks of another shape than their image are
// raised as a DimError the same way.

#include "algorithms/core/mask_arithmetic.h"
#include "api/generic_error.h"

#include <cstddef>
#include <cstdint>

namespace algo::detail {

constexpr const char *file_part(const char *path) {
    const char *last = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    return last;
}

// need <= 0 asks for nothing.
// The caller's file and line come from the builtins: the clang of the
// sanitizer build has no std::source_location.
inline void require_size(std::size_t have, std::int64_t need, const char *file = __builtin_FILE(),
                         int line = __builtin_LINE()) {
    if (need > 0 && std::uint64_t(need) > have)
        qor::raise<qor::IndexError>(file_part(file), line);
}

// Both masks have the image's columns and rows, or DimError names the caller's line.
template <class Store>
void require_masks(const Store &data, const bool_store &bkgr, const bool_store &roi,
                   const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!algo::masks_fit(data, bkgr, roi))
        qor::raise<qor::DimError>(file_part(file), line);
}

} // namespace algo::detail
