#include "kept_buffers.h"

#include "api/array_store.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace algo::detail {
namespace {

// Below this a buffer is cheap enough to take from the heap every time.
constexpr std::size_t kept_from = std::size_t(1) << 20;
// At most this many buffers and bytes are kept; the oldest go first.
constexpr std::size_t kept_count = 6;
constexpr std::size_t kept_bytes = std::size_t(512) << 20;

struct kept_list {
    std::mutex lock;
    std::vector<std::pair<std::size_t, void *>> free; // oldest first
    std::size_t bytes = 0;

    void *take(std::size_t want, std::size_t &got) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            // The smallest that fits, and not more than twice the size asked.
            auto best = free.end();
            for (auto k = free.begin(); k != free.end(); ++k)
                if (k->first >= want && k->first / 2 <= want &&
                    (best == free.end() || k->first < best->first))
                    best = k;
            if (best != free.end()) {
                got = best->first;
                void *p = best->second;
                bytes -= got;
                free.erase(best);
                return p;
            }
        }
        got = want;
        return qor::detail::allocate_large(want);
    }

    void give(void *p, std::size_t size) {
        std::vector<void *> drop;
        {
            const std::lock_guard<std::mutex> hold(lock);
            free.emplace_back(size, p);
            bytes += size;
            while (!free.empty() && (free.size() > kept_count || bytes > kept_bytes)) {
                drop.push_back(free.front().second);
                bytes -= free.front().first;
                free.erase(free.begin());
            }
        }
        for (void *q : drop)
            qor::detail::free_large(q);
    }
};

// Never destroyed, so buffers given back while the program ends still find it;
// what it holds stays reachable until exit.
kept_list &kept() {
    static kept_list *list = new kept_list;
    return *list;
}

} // namespace

kept_buffer::kept_buffer(std::size_t bytes) {
    if (bytes < kept_from) {
        _data = ::operator new(std::max<std::size_t>(bytes, 1));
        _bytes = 0; // from the heap
    } else {
        _data = kept().take(bytes, _bytes);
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
        kept().give(_data, _bytes);
    _data = nullptr;
    _bytes = 0;
}

} // namespace algo::detail
