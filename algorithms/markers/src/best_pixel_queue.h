#pragma once
// The pixel a marker search takes next: the largest value, the first in the
// search's scan order among equals. Values of a search only ever drop or get
// blocked, so an entry whose pixel changed since it was queued is stale and
// is skipped when it comes up (the caller says which are still good).

#include <algorithm>
#include <cstdint>
#include <vector>

namespace algo::detail {

template <class T> class best_pixel_queue {
  public:
    // `at` is the pixel's place in the scan order.
    void push(T value, std::int64_t at) { _heap.push_back({value, at}); }
    // Call once after the pushes.
    void build() { std::make_heap(_heap.begin(), _heap.end(), later); }

    // The best entry for which still_good(value, at) holds; false when none is
    // left. The entry is taken off the queue.
    template <class Good> bool next(T &value, std::int64_t &at, Good still_good) {
        while (!_heap.empty()) {
            const entry e = _heap.front();
            std::pop_heap(_heap.begin(), _heap.end(), later);
            _heap.pop_back();
            if (still_good(e.value, e.at)) {
                value = e.value;
                at = e.at;
                return true;
            }
        }
        return false;
    }
  private:
    struct entry {
        T value;
        std::int64_t at;
    };
    static bool later(const entry &a, const entry &b) {
        return a.value != b.value ? a.value < b.value : a.at > b.at;
    }
    std::vector<entry> _heap;
};

} // namespace algo::detail
