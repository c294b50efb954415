#pragma once
// Rows made in a small buffer first and then written to their image with
// stores that bypass the caches: the image's lines are not read in before
// they are overwritten, and they do not push out what the next rows read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace algo::detail {

// Copies `bytes` from `from` to `to` (the ranges do not overlap).
inline void stream_copy(const void *from, void *to, std::size_t bytes) {
    const auto *s = static_cast<const unsigned char *>(from);
    auto *d = static_cast<unsigned char *>(to);
#if defined(__SSE2__)
    const std::size_t head =
        std::min(bytes, (16 - (reinterpret_cast<std::uintptr_t>(d) & 15)) & 15);
    std::memcpy(d, s, head);
    std::size_t k = head;
    for (; k + 16 <= bytes; k += 16)
        _mm_stream_si128(reinterpret_cast<__m128i *>(d + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k)));
    std::memcpy(d + k, s + k, bytes - k);
#else
    std::memcpy(d, s, bytes);
#endif
}

// Orders the streamed stores before whatever this thread writes next (the
// workers' join then publishes them).
inline void stream_fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace algo::detail
