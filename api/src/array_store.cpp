#include "api/array_store.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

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

void* allocate_large(std::size_t bytes) {
    constexpr std::size_t huge_page = std::size_t(2) << 20;
    // Whole huge pages, so the last one is ours too.
    if (bytes > SIZE_MAX - huge_page)
        throw std::bad_alloc();
    const std::size_t rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
    void* p = nullptr;
    if (posix_memalign(&p, huge_page, rounded) != 0)
        throw std::bad_alloc();
    // Where the system has no huge pages this fails and changes nothing.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void free_large(void* p) noexcept { std::free(p); }

} // namespace qor::detail
