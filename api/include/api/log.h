#pragma once

#include "api/visibility.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// The process log: writers fill fixed entries of a ring, a manager writes them
// out in batches. No allocation per entry.

struct log_entry {
    static constexpr int capacity = 500;
    char text[capacity + 1];
    int level;
    int length;
    bool flush_now;

    void reset() {
        text[0] = '\0';
        level = 5;
        length = 0;
        flush_now = false;
    }
};

// Fixed ring of entries. Entry number n lives in slot n % capacity. A slot's
// state records which number it holds and whether it is committed, so a slot is
// released only once, and only when its writer is done with it.
template <class T>
class ring_buffer {
public:
    std::atomic<uint32_t> write_count{0};
    std::atomic<uint32_t> read_count{0};
    std::atomic<uint32_t> last{0};
    T* entries;
    std::atomic<uint64_t>* ready; // (number << 1) | committed; all ones when never used
    unsigned capacity;

    explicit ring_buffer(unsigned capacity_);
    virtual ~ring_buffer();
    ring_buffer(const ring_buffer&) = delete;
    ring_buffer& operator=(const ring_buffer&) = delete;

    uint32_t pending() const {
        return write_count.load(std::memory_order_acquire) - read_count.load(std::memory_order_acquire);
    }
    // A fresh entry; null when the ring is full and its oldest entry is still open.
    // Committed entries that do not fit are dropped, oldest first.
    T* acquire();
    void commit(T* entry);
    // Copies the oldest entry out and releases it; false when it is not committed.
    bool pop(T& out);
    bool holds(const T* entry) const { return entry >= entries && entry < entries + capacity; }

private:
    static uint64_t stamp(uint32_t n, bool committed) { return (uint64_t(n) << 1) | (committed ? 1u : 0u); }
};

typedef void (*log_callback)(void* user, log_entry* entry);

class log_mgr {
public:
    virtual ~log_mgr() {}
    virtual log_entry* new_entry() = 0;
    virtual void commit(log_entry* entry) = 0;
    virtual void set_threshold(int level) = 0;
    virtual void flush() = 0;
    virtual void set_callback(log_callback callback, void* user) = 0;
    virtual void open(const char* path, bool hold) = 0;
    virtual void set_hold(bool hold) = 0;
    virtual void set_auto_flush(bool on) = 0;
};

// Shared work of both managers: the ring, flags, callback, spare entries.
class log_ring_base : public log_mgr {
public:
    log_ring_base();
    ~log_ring_base() override;
    log_entry* new_entry() override;
    void set_threshold(int level) override { threshold.store(level); }
    void set_callback(log_callback callback_, void* user_) override;
    void set_hold(bool hold_) override { hold.store(hold_); }
    // Entries dropped because the ring was full of open entries.
    uint32_t dropped() const { return dropped_count.load(); }

protected:
    // Returns true when the entry went into the ring (false: a spare, now dropped).
    bool commit_to_ring(log_entry* entry);
    // Writes out committed entries in order; one thread at a time, others skip.
    void flush_ring();
    virtual void write_out(const log_entry& entry) = 0;

    ring_buffer<log_entry> ring;
    std::atomic<bool> hold{false};
    std::atomic<int> threshold{6};
    std::atomic<log_callback> callback{nullptr};
    std::atomic<void*> user{nullptr};
    std::atomic<bool> auto_flush{false};

private:
    std::atomic<bool> flushing{false};
    std::atomic<bool> flush_again{false};
    std::atomic<uint32_t> dropped_count{0};
};

// The file log.
class log_ring : public log_ring_base {
public:
    log_ring();
    log_ring(const char* path, bool hold);
    ~log_ring() override;
    void commit(log_entry* entry) override;
    void flush() override { flush_ring(); }
    void open(const char* path, bool hold) override;
    void set_auto_flush(bool on) override;
    bool is_open() const { return file != nullptr; }

protected:
    void write_out(const log_entry& entry) override;

private:
    FILE* file = nullptr;
};

// The debugger log: every commit is written at once, bare, to the debug output.
class log_win_dbg : public log_ring_base {
public:
    log_win_dbg();
    ~log_win_dbg() override;
    void commit(log_entry* entry) override;
    void flush() override { flush_ring(); }
    void open(const char* path, bool hold) override;
    void set_auto_flush(bool) override {}

protected:
    void write_out(const log_entry& entry) override;
};

// The debugger's output: stderr, only while VARNOK_DEBUG is set.
void output_debug_string(const char* text);

// While one lives, keeps the reason behind the first error raised on its
// thread: the last warning (or worse) logged before it, else the error's own
// entry. Readers often log what is wrong and then throw a plain file error;
// the message the user sees can then tell why. Scopes nest; the innermost
// keeps it. Kept by libDaxo, so that every module's entries reach it.
class QOR_VISIBLE log_reason_scope {
public:
    log_reason_scope();
    ~log_reason_scope();
    log_reason_scope(const log_reason_scope&) = delete;
    log_reason_scope& operator=(const log_reason_scope&) = delete;

    // Empty while no error was raised.
    const std::string& reason() const { return reason_; }
    // The text after an error's message: a line break and the reason, when
    // the reason says more than the error's own entry (whose text is `what`).
    std::string beyond(const std::string& what) const;

    // Each entry committed, and each error raised, on the thread.
    static void note_entry(const log_entry& entry);
    static void note_error(const std::string& own_entry);

private:
    log_reason_scope* outer_;
    std::string last_, reason_;
    bool error_seen_ = false;
};

// The writer of one entry; commits it once, when it ends.
class log_access {
public:
    log_entry* entry;
    log_mgr* mgr;

    log_access(log_entry* entry_, log_mgr* mgr_) : entry(entry_), mgr(mgr_) {}
    log_access(log_access&& other) noexcept : entry(other.entry), mgr(other.mgr) {
        other.mgr = nullptr;
    }
    log_access(const log_access&) = delete;
    log_access& operator=(const log_access&) = delete;
    log_access& operator=(log_access&&) = delete;
    ~log_access() {
        if (mgr && entry) {
            log_reason_scope::note_entry(*entry);
            mgr->commit(entry);
        }
    }

    log_access& write(const char* text);
    log_access& write(const std::string& text) { return write(text.c_str()); }
    log_access& write(int value) { return format("%d", value); }
    log_access& write(unsigned int value) { return format("%u", value); }
    log_access& write(long value) { return format("%ld", value); }
    log_access& write(unsigned long value) { return format("%lu", value); }
    log_access& write(long long value) { return format("%lld", value); }
    log_access& write(unsigned long long value) { return format("%llu", value); }
    log_access& write(short value) { return format("%d", int(value)); }
    log_access& write(unsigned short value) { return format("%u", unsigned(value)); }
    log_access& write(float value) { return format("%f", double(value)); }
    log_access& write(double value) { return format("%f", value); }
    log_access& write(char value);
    log_access& write(const void* value) { return format("%p", value); }
    log_access& set_level(int level) {
        entry->level = level;
        return *this;
    }
    log_access& manip(int code) {
        if (code == 3)
            entry->flush_now = true;
        return *this;
    }

private:
    log_access& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// Services of libDaxo: a writer on a fresh entry of the process log, and its manager.
QOR_VISIBLE log_access get_log();
QOR_VISIBLE log_mgr* get_log_mgr();
