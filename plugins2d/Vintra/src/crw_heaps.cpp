// The walk through a file's heaps. Every offset comes from the file, so each
// table, record and nested heap must lie inside its heap, nesting stops at a
// depth of 8 and the records visited in all are limited by the file's size;
// a file whose heaps name themselves or each other cannot make it run away.
#include "crw_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace crw_io {

namespace {

constexpr std::uint16_t make_and_model = 0x080A;
constexpr int deepest = 8;
constexpr std::uint64_t record_bytes = 10;

class heap_walk {
public:
    explicit heap_walk(const input& in) : in_(in), budget_(in.size() / record_bytes) {}

    // A heap of the given length at the start, which lies inside the file.
    void walk(std::uint64_t start, std::uint64_t length, int depth) {
        std::uint32_t table = 0;
        std::uint16_t count = 0;
        if (length < 4 || !in_.u32(start + length - 4, table) ||
            std::uint64_t(table) + 2 > length || !in_.u16(start + table, count))
            return;
        // Records that would run past the heap's end are not read.
        std::uint64_t fit = (length - table - 2) / record_bytes;
        std::uint64_t n = std::min({std::uint64_t(count), fit, budget_});
        budget_ -= n;
        std::vector<std::uint8_t> records(n * record_bytes);
        if (n == 0 || !in_.bytes(start + table + 2, records.data(), records.size()))
            return;
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint8_t* r = records.data() + k * record_bytes;
            std::uint16_t tag = in_.u16_of(r);
            std::uint64_t size = in_.u32_of(r + 2);
            std::uint64_t offset = in_.u32_of(r + 6);
            if (offset + size > length)
                continue;
            if (tag == make_and_model) {
                // A later record replaces the text of an earlier one, so only
                // the last is read, once the walk is over.
                make_start = start + offset;
                make_end = make_start + size;
                found = true;
            } else if ((tag >> 8 == 0x28 || tag >> 8 == 0x30) && depth < deepest) {
                walk(start + offset, size, depth + 1);
            }
        }
    }

    bool found = false;
    std::uint64_t make_start = 0;
    std::uint64_t make_end = 0;

private:
    const input& in_;
    std::uint64_t budget_;
};

// Where the model follows the make text: after its zero, or at the record's
// end when the text has none.
std::uint64_t model_start(const input& in, std::uint64_t pos, std::uint64_t end) {
    std::uint8_t chunk[4096];
    while (pos < end) {
        std::uint64_t n = std::min<std::uint64_t>(sizeof chunk, end - pos);
        if (!in.bytes(pos, chunk, n))
            return end;
        if (const void* zero = std::memchr(chunk, 0, n))
            return pos + std::uint64_t(static_cast<const std::uint8_t*>(zero) - chunk) + 1;
        pos += n;
    }
    return end;
}

} // namespace

void find_model(const input& in, std::uint64_t start, std::uint64_t length, char* model) {
    std::memset(model, 0, 64);
    heap_walk w(in);
    w.walk(start, length, 0);
    if (!w.found)
        return;
    // Bytes past the file's end read as 0.
    std::uint64_t pos = model_start(in, w.make_start, w.make_end);
    std::uint64_t n = pos < in.size() ? std::min<std::uint64_t>(64, in.size() - pos) : 0;
    if (n > 0 && !in.bytes(pos, model, n))
        std::memset(model, 0, 64);
}

} // namespace crw_io
