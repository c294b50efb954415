#pragma once
// Large work buffers kept between calls: an image-sized scratch store made
// afresh on every call costs the system's clearing of its pages each time.

#include <cstddef>

namespace algo::detail {

// Uncleared memory of at least `bytes`, taken from the buffers kept by
// earlier calls when one is large enough, and kept again when it goes out of
// scope (small ones come from the heap and go back to it).
class kept_buffer {
  public:
    explicit kept_buffer(std::size_t bytes);
    ~kept_buffer();
    kept_buffer(kept_buffer &&other) noexcept;
    kept_buffer &operator=(kept_buffer &&other) noexcept;
    kept_buffer(const kept_buffer &) = delete;
    kept_buffer &operator=(const kept_buffer &) = delete;

    void *data() const { return _data; }

  private:
    void release() noexcept;

    void *_data = nullptr;
    std::size_t _bytes = 0;
};

} // namespace algo::detail
