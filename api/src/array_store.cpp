#include "api/array_store.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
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

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool keep_spares = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool keep_spares = false;
#else
constexpr bool keep_spares = true;
#endif
#else
constexpr bool keep_spares = true;
#endif

// Large blocks in use with their sizes, and freed ones waiting for a store of
// their size (newest last): a fresh block faults in (and the system clears)
// each of its pages at the first touch, which costs as much as filling it,
// while a program tends to make the stores of one image size again and again
// (a snapshot replacing the previous one, the next image read). The spares are
// bounded in count and bytes, like what the C library keeps of smaller
// blocks, and none are kept under AddressSanitizer, which must see every free.
struct large_blocks {
    static constexpr int slots = 12;
    static constexpr std::size_t max_spare_bytes = std::size_t(256) << 20;
    struct block {
        void* p;
        std::size_t bytes;
    };
    std::mutex lock;
    std::unordered_map<void*, std::size_t> in_use;
    block spare[slots] = {};
    int n_spare = 0;
    std::size_t spare_bytes = 0;

    void* take(std::size_t bytes) {
        for (int k = n_spare - 1; k >= 0; --k)
            if (spare[k].bytes == bytes) {
                void* p = spare[k].p;
                spare_bytes -= bytes;
                for (int j = k; j + 1 < n_spare; ++j)
                    spare[j] = spare[j + 1];
                --n_spare;
                return p;
            }
        return nullptr;
    }

    // Keeps the block, dropping the oldest spares for room (into dropped);
    // false, keeping nothing, for a block larger than all the room.
    bool keep(block b, block* dropped, int& n_dropped) {
        if (b.bytes > max_spare_bytes)
            return false;
        int first = 0;
        while (n_spare - first == slots || spare_bytes + b.bytes > max_spare_bytes) {
            dropped[n_dropped++] = spare[first];
            spare_bytes -= spare[first].bytes;
            ++first;
        }
        for (int j = first; j < n_spare; ++j)
            spare[j - first] = spare[j];
        n_spare -= first;
        spare[n_spare++] = b;
        spare_bytes += b.bytes;
        return true;
    }
};

// Never destroyed: stores may be freed by other objects' destructors at exit.
large_blocks& blocks() {
    static large_blocks* const b = new large_blocks;
    return *b;
}

} // namespace

void* allocate_large(std::size_t bytes) {
    // Whole huge pages, so the last one is ours too.
    if (bytes > SIZE_MAX - huge_page)
        throw std::bad_alloc();
    const std::size_t rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
    large_blocks& all = blocks();
    void* p = nullptr;
    if (keep_spares) {
        std::lock_guard<std::mutex> guard(all.lock);
        p = all.take(rounded);
    }
    if (!p) {
        if (posix_memalign(&p, huge_page, rounded) != 0)
            throw std::bad_alloc();
        // Where the system has no huge pages this fails and changes nothing.
        madvise(p, rounded, MADV_HUGEPAGE);
    }
    try {
        std::lock_guard<std::mutex> guard(all.lock);
        all.in_use.emplace(p, rounded);
    } catch (...) {
        std::free(p);
        throw;
    }
    return p;
}

void free_large(void* p) noexcept {
    if (!p)
        return;
    large_blocks::block dropped[large_blocks::slots];
    int n_dropped = 0;
    bool kept = false;
    {
        large_blocks& all = blocks();
        std::lock_guard<std::mutex> guard(all.lock);
        auto it = all.in_use.find(p);
        if (it != all.in_use.end()) {
            const large_blocks::block b{p, it->second};
            all.in_use.erase(it);
            kept = keep_spares && all.keep(b, dropped, n_dropped);
        }
    }
    for (int k = 0; k < n_dropped; ++k)
        std::free(dropped[k].p);
    if (!kept)
        std::free(p);
}

} // namespace qor::detail
