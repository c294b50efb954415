#include "kept_buffers.h"

#include "api/array_store.h"

#include <algorithm>
#include <new>
#include <utility>

namespace algo::detail {
namespace {

// Below this a buffer is cheap enough to take from the heap every time.
constexpr std::size_t kept_from = std::size_t(1) << 20;

} // namespace

// Large buffers come from the stores' allocator, which keeps freed blocks for
// the next request of their size.
kept_buffer::kept_buffer(std::size_t bytes) {
    if (bytes < kept_from) {
        _data = ::operator new(std::max<std::size_t>(bytes, 1));
        _bytes = 0; // from the heap
    } else {
        _data = qor::detail::allocate_large(bytes);
        _bytes = bytes;
    }
}

kept_buffer::~kept_buffer() {
    release();
}

kept_buffer::kept_buffer(kept_buffer &&other) noexcept
    : _data(std::exchange(other._data, nullptr)), _bytes(std::exchange(other._bytes, 0)) {}

kept_buffer &kept_buffer::operator=(kept_buffer &&other) noexcept {
    if (this != &other) {
        release();
        _data = std::exchange(other._data, nullptr);
        _bytes = std::exchange(other._bytes, 0);
    }
    return *this;
}

void kept_buffer::release() noexcept {
    if (!_data)
        return;
    if (_bytes == 0)
        ::operator delete(_data);
    else
        qor::detail::free_large(_data);
    _data = nullptr;
    _bytes = 0;
}

} // namespace algo::detail
