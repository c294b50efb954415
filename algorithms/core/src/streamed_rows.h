#pragma once
// Rows made in a small buffer first and then written to their image with
// stores that bypass the caches: the image's lines are not read in before
// they are overwritten, and they do not push out what the next rows read.

#include "algorithms/core/mask_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// One row of an image: values and both masks.
struct image_row {
    float *value;
    bool *bkgr;
    bool *roi;
};

// Exchanges the buffers, with their ownership, of two stores of one shape.
template <class T> void swap_buffers(qor::arrayStore<T, 2> &a, qor::arrayStore<T, 2> &b) {
    std::swap(a.data, b.data);
    std::swap(a.owned, b.owned);
    std::swap(a.large, b.large);
}

// An owned store of the image's shape whose buffer comes from the allocator's
// kept blocks from a megabyte up, not only from the image-sized threshold: a
// mask buffer taken from the heap afresh on every call faults in page by page.
template <class T> void kept_blocks_store(qor::arrayStore<T, 2> &s, int nx, int ny) {
    const std::size_t bytes = std::size_t(nx) * std::size_t(ny) * sizeof(T);
    if (bytes < (std::size_t(1) << 20) || bytes >= qor::detail::large_store_bytes ||
        !qor::detail::large_blocks_kept())
        return s.init({nx, ny});
    s.init({nx, ny}, static_cast<T *>(qor::detail::allocate_large(bytes)), true);
    s.large = true; // freed back to the kept blocks
}

// Result stores of one image, written in full and then exchanged with the
// image's own (the allocator hands back kept blocks for them).
struct image_stores {
    float_store data;
    bool_store bkgr, roi;
    image_stores(int nx, int ny) : data(nx, ny) {
        kept_blocks_store(bkgr, nx, ny);
        kept_blocks_store(roi, nx, ny);
    }
    void swap_with(float_store &d, bool_store &b, bool_store &r) {
        swap_buffers(d, data);
        swap_buffers(b, bkgr);
        swap_buffers(r, roi);
    }
};

// The result rows of a pass over an image, made in row buffers (one per
// worker, or one per row of a worker's band) and then streamed out. Stores
// that own their buffers (two distinct masks) take new ones, exchanged with
// the image's by finish(), so the pass reads the image itself meanwhile; any
// other image is rewritten in place, and the pass must then read a copy of it
// (in_place()).
class streamed_rows {
  public:
    streamed_rows(float_store &data, bool_store &bkgr, bool_store &roi, std::size_t buffers)
        : _data(data), _bkgr(bkgr), _roi(roi), _nx(std::size_t(data.size[0])),
          _pitch((_nx + 63) / 64 * 64), _values(buffers * _pitch),
          _masks(new bool[2 * buffers * _pitch]) {
        if (data.owned && bkgr.owned && roi.owned && &bkgr != &roi)
            _result.emplace(data.size[0], data.size[1]);
    }

    bool in_place() const { return !_result; }

    image_row buffer(int k) {
        const std::size_t at = std::size_t(k) * _pitch;
        return {_values.data() + at, _masks.get() + 2 * at, _masks.get() + 2 * at + _pitch};
    }

    // A row buffer into row y of the result.
    void write(const image_row &from, int y) {
        float_store &data = _result ? _result->data : _data;
        bool_store &bkgr = _result ? _result->bkgr : _bkgr, &roi = _result ? _result->roi : _roi;
        stream_copy(from.value, data.row(y), _nx * sizeof(float));
        stream_copy(from.bkgr, bkgr.row(y), _nx);
        stream_copy(from.roi, roi.row(y), _nx);
        stream_fence();
    }

    // After the last row.
    void finish() {
        if (_result)
            _result->swap_with(_data, _bkgr, _roi);
    }

  private:
    float_store &_data;
    bool_store &_bkgr, &_roi;
    std::optional<image_stores> _result;
    std::size_t _nx, _pitch;
    std::vector<float> _values;
    std::unique_ptr<bool[]> _masks;
};

} // namespace algo::detail
