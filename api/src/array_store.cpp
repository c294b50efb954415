#include "api/array_store.h"

#include <climits>
#include <new>

namespace qor::detail {

std::uint64_t shape_count(const int* sizes, int n, std::size_t element_size, int* strides) {
    const std::uint64_t max_count = std::uint64_t(PTRDIFF_MAX) / element_size;
    std::uint64_t count = 1;
    for (int k = 0; k < n; ++k) {
        if (sizes[k] < 0 || count > std::uint64_t(INT_MAX))
            throw std::bad_alloc();
        strides[k] = int(count);
        if (sizes[k] > 0 && count > max_count / std::uint64_t(sizes[k]))
            throw std::bad_alloc();
        count *= std::uint64_t(sizes[k]);
    }
    return count;
}

} // namespace qor::detail
