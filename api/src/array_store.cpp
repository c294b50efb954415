#include "api/array_store.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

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

std::size_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return 0;
    return std::size_t(pages) * std::size_t(page);
}

// A sixteenth of the physical memory, within [256 MB, 2 GB].
std::size_t room_for(std::size_t physical) {
    return std::clamp(physical / 16, std::size_t(256) << 20, std::size_t(2) << 30);
}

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

// Freed large blocks waiting for a store of their size, newest last: a fresh
// block faults in (and the system clears) each of its pages at the first
// touch, which costs as much as filling it, while a program tends to make the
// stores of one image size again and again (a snapshot replacing the previous
// one, the next image read). Bounded in count and in bytes: a share of the
// physical memory, room for ten 2048 x 2048 images at least and for five
// 8192 x 8192 ones at most. A block's size is what the C library says it
// holds, so a block made by another module's copy of this code is sized right
// too. None are kept under AddressSanitizer, which must see every free.
struct spare_blocks {
    static constexpr int slots = 12;
    const std::size_t max_bytes = room_for(physical_memory());
    // A block serves a request of at most this much less than it holds.
    static constexpr std::size_t slack = 2 * huge_page;
    struct block {
        void* p;
        std::size_t bytes;
    };
    std::mutex lock;
    block kept[slots] = {};
    int n = 0;
    std::size_t total = 0;

    void* take(std::size_t bytes) {
        std::lock_guard<std::mutex> guard(lock);
        for (int k = n - 1; k >= 0; --k)
            if (kept[k].bytes >= bytes && kept[k].bytes - bytes < slack) {
                void* p = kept[k].p;
                total -= kept[k].bytes;
                for (int j = k; j + 1 < n; ++j)
                    kept[j] = kept[j + 1];
                --n;
                return p;
            }
        return nullptr;
    }

    // Keeps the block, dropping the oldest ones for room (into dropped);
    // false, keeping nothing, for a block larger than all the room.
    bool keep(block b, block* dropped, int& n_dropped) {
        if (b.bytes > max_bytes)
            return false;
        std::lock_guard<std::mutex> guard(lock);
        int first = 0;
        while (n - first == slots || total + b.bytes > max_bytes) {
            dropped[n_dropped++] = kept[first];
            total -= kept[first].bytes;
            ++first;
        }
        for (int j = first; j < n; ++j)
            kept[j - first] = kept[j];
        n -= first;
        kept[n++] = b;
        total += b.bytes;
        return true;
    }
};

// Never destroyed: stores may be freed by other objects' destructors at exit.
spare_blocks& spares() {
    static spare_blocks* const s = new spare_blocks;
    return *s;
}

} // namespace

bool large_blocks_kept() noexcept {
    return keep_spares;
}

std::size_t large_blocks_room() noexcept {
    return keep_spares ? spares().max_bytes : 0;
}

void* allocate_large(std::size_t bytes) {
    // Whole huge pages, so the last one is ours too.
    if (bytes > SIZE_MAX - huge_page)
        throw std::bad_alloc();
    const std::size_t rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
    if (keep_spares)
        if (void* p = spares().take(rounded))
            return p;
    void* p = nullptr;
    if (posix_memalign(&p, huge_page, rounded) != 0)
        throw std::bad_alloc();
    // Where the system has no huge pages this fails and changes nothing.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void free_large(void* p) noexcept {
    if (!p)
        return;
    if (keep_spares) {
        spare_blocks::block dropped[spare_blocks::slots];
        int n_dropped = 0;
        const bool kept = spares().keep({p, malloc_usable_size(p)}, dropped, n_dropped);
        for (int k = 0; k < n_dropped; ++k)
            std::free(dropped[k].p);
        if (kept)
            return;
    }
    std::free(p);
}

} // namespace qor::detail
