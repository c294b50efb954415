/*
 * Collects log entries from several threads in a fixed ring and hands them on in order. A writer
 * takes an entry with new_entry, fills its text through log_access and commits it; a flush then
 * copies committed entries out, gives each to the callback if one is set, and passes it to the
 * write_out of the concrete log. The ring's counters and per-slot stamps decide who owns a slot,
 * and the flushing flag lets one thread at a time empty the ring.
 */
#include "api/log.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

template <class T>
ring_buffer<T>::ring_buffer(unsigned capacity_)
    : entries(new T[capacity_]), ready(new std::atomic<uint64_t>[capacity_]), capacity(capacity_) {
    for (unsigned i = 0; i < capacity; ++i) {
        entries[i].reset();
        ready[i].store(~uint64_t(0));
    }
}

template <class T>
ring_buffer<T>::~ring_buffer() {
    delete[] entries;
    delete[] ready;
}

// Claims the next slot by advancing write_count; the winner of that exchange owns the slot until
// it commits. Counts run on and are reduced only for indexing, so with 64 slots count 70 uses slot
// 6.
template <class T>
T* ring_buffer<T>::acquire() {
    for (;;) {
        uint32_t w = write_count.load(std::memory_order_acquire);
        uint32_t r = read_count.load(std::memory_order_acquire);
        // Unsigned subtraction stays right when the counters wrap: w = 5 and r = 4294967290 give
        // 11 entries.
        if (w - r >= capacity) {
            // Full: drop the oldest entry, but only once its writer has committed it.
            if (ready[r % capacity].load(std::memory_order_acquire) == stamp(r, true)) {
                read_count.compare_exchange_strong(r, r + 1, std::memory_order_acq_rel);
                continue;
            }
            // If read_count has moved, the slot just examined is no longer the oldest, so the
            // decision is taken afresh.
            if (read_count.load(std::memory_order_acquire) != r)
                continue;
            return nullptr;
        }
        if (write_count.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel)) {
            last.store(w, std::memory_order_relaxed);
            T* e = &entries[w % capacity];
            e->reset();
            // The stamp carries the count, so a commit left from the slot's previous round is not
            // taken for this one.
            ready[w % capacity].store(stamp(w, false), std::memory_order_release);
            return e;
        }
    }
}

// Sets the low bit of the slot's stamp; the release order makes the entry's text visible to a
// reader that sees the bit.
template <class T>
void ring_buffer<T>::commit(T* entry) {
    size_t slot = size_t(entry - entries);
    uint64_t state = ready[slot].load(std::memory_order_relaxed);
    ready[slot].store(state | 1u, std::memory_order_release);
}

// Stops at the first entry that is still open, even if later ones are committed, which keeps the
// output in order.
template <class T>
bool ring_buffer<T>::pop(T& out) {
    for (;;) {
        uint32_t r = read_count.load(std::memory_order_acquire);
        if (r == write_count.load(std::memory_order_acquire))
            return false;
        if (ready[r % capacity].load(std::memory_order_acquire) != stamp(r, true))
            return false;
        out = entries[r % capacity];
        // The copy is good only if nobody released the slot meanwhile.
        if (read_count.compare_exchange_strong(r, r + 1, std::memory_order_acq_rel))
            return true;
    }
}

// The member templates are defined here, so only element types instantiated here can be linked
// from elsewhere.
template class ring_buffer<log_entry>;

namespace {
constexpr unsigned log_capacity = 64;
constexpr uint32_t batch_size = 42;

// A writer that finds the ring full of open entries writes into its own spare;
// the spare is dropped at commit.
thread_local log_entry spare_entry;

const char* prefix_of(int level) {
    switch (level) {
    case 0: return "F:";
    case 1: return "C:";
    case 2: return "W:";
    case 3: return "N:";
    case 4: return "I:";
    default: return "D:";
    }
}
} // namespace

log_ring_base::log_ring_base() : ring(log_capacity) {}

log_ring_base::~log_ring_base() {}

log_entry* log_ring_base::new_entry() {
    if (log_entry* e = ring.acquire())
        return e;
    spare_entry.reset();
    return &spare_entry;
}

// The user pointer goes in first, so a flush that already sees the new callback does not call it
// with the previous pointer.
void log_ring_base::set_callback(log_callback callback_, void* user_) {
    user.store(user_);
    callback.store(callback_);
}

// An entry outside the ring is a spare: it is counted as dropped and its text goes nowhere.
// Entries pushed out by acquire are not counted here.
bool log_ring_base::commit_to_ring(log_entry* entry) {
    if (!ring.holds(entry)) {
        dropped_count.fetch_add(1);
        return false;
    }
    ring.commit(entry);
    return true;
}

// The request is raised before trying for the flushing flag, and looked at again after that flag
// is released. An entry committed just after the last pop is therefore picked up by one thread or
// the other. A callback that logs returns at once from the inner flush instead of recursing.
void log_ring_base::flush_ring() {
    flush_again.store(true);
    while (flush_again.load()) {
        if (flushing.exchange(true))
            return; // the thread that flushes sees the request and goes round again
        flush_again.store(false);
        log_entry copy;
        while (ring.pop(copy)) {
            if (log_callback cb = callback.load())
                cb(user.load(), &copy);
            write_out(copy);
        }
        flushing.store(false);
    }
}

log_ring::log_ring() {}

log_ring::log_ring(const char* path, bool hold_) { open(path, hold_); }

// The flush belongs in this destructor, since the base destructor can no longer reach this class's
// write_out, and it must come before the file is closed.
log_ring::~log_ring() {
    flush_ring();
    if (file)
        fclose(file);
}

void log_ring::commit(log_entry* entry) {
    if (!commit_to_ring(entry))
        return;
    // Holding wins over every reason to flush. While held, the ring keeps at most 64 entries, and
    // a 65th pushes out the oldest committed one.
    if (!hold.load() && (entry->flush_now || ring.pending() >= batch_size || auto_flush.load()))
        flush_ring();
}

// A null path just closes the current file; later entries still reach the callback but are not
// written.
void log_ring::open(const char* path, bool hold_) {
    if (file) {
        fclose(file);
        file = nullptr;
    }
    hold.store(hold_);
    if (path)
        file = fopen(path, "a");
}

void log_ring::set_auto_flush(bool on) {
    auto_flush.store(on);
    if (on && !hold.load())
        flush_ring();
}

// Larger levels are less urgent, and those above the threshold are skipped for the file only; the
// callback has already had them.
void log_ring::write_out(const log_entry& entry) {
    if (!file || entry.level > threshold.load())
        return;
    fputs(prefix_of(entry.level), file);
    fputs(entry.text, file);
    fputc('\n', file);
}

log_win_dbg::log_win_dbg() {}

log_win_dbg::~log_win_dbg() { flush_ring(); }

// Flushes on each successful commit and does not look at hold.
void log_win_dbg::commit(log_entry* entry) {
    if (commit_to_ring(entry))
        flush_ring();
}

void log_win_dbg::open(const char*, bool hold_) { hold.store(hold_); }

void log_win_dbg::write_out(const log_entry& entry) { output_debug_string(entry.text); }

void output_debug_string(const char* text) {
    if (!std::getenv("VARNOK_DEBUG"))
        return;
    fputs(text, stderr);
    fflush(stderr);
}

// Appends what fits and silently cuts the rest. The text array needs one byte beyond capacity,
// because the terminator may land at index capacity.
log_access& log_access::write(const char* text) {
    if (!text)
        return *this;
    int room = log_entry::capacity - entry->length;
    if (room <= 0)
        return *this;
    size_t n = strnlen(text, size_t(room));
    memcpy(entry->text + entry->length, text, n);
    entry->length += int(n);
    entry->text[entry->length] = '\0';
    return *this;
}

log_access& log_access::write(char value) {
    char text[2] = {value, '\0'};
    return write(text);
}

log_access& log_access::format(const char* fmt, ...) {
    int room = log_entry::capacity - entry->length;
    if (room <= 0)
        return *this;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(entry->text + entry->length, size_t(room) + 1, fmt, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it stored: with room 10 and a result of 25,
    // only 10 characters were added. A negative result adds nothing, and the terminator below
    // restores the old end.
    if (n > 0)
        entry->length += n < room ? n : room;
    entry->text[entry->length] = '\0';
    return *this;
}
