#include "algorithms/core/row_workers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace algo::detail {
namespace {

std::atomic<int> forced{0};

// Below this many operations a pass is not worth the threads. The pool's
// threads are kept and watch for the next pass, so a pass of a millisecond or
// two on one thread already gains from them; below that, waking them on a
// busy machine can cost more than the pass.
constexpr std::int64_t threaded_work = std::int64_t(1) << 22;

// Each worker of a pass gets at least this much of it: a worker costs a wake
// and its watch for the next pass (CPU time spent without work), which a
// share this size keeps small beside the share itself.
constexpr std::int64_t worker_share = threaded_work / 2;

// The workers of a pass of this much work, at most `most`.
int automatic_share(std::int64_t total, int most) {
    if (total < threaded_work)
        return 1;
    return int(std::min<std::int64_t>(most, total / worker_share));
}

int automatic_workers() {
    static const int n = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    return n;
}

// One pass handed to the pool: its rows are taken from `next` by the caller
// and by up to workers - 1 pool threads, each under its own worker number.
struct pass {
    const std::function<void(int, int)> *body;
    std::atomic<int> *next;
    int ny;
    int workers;
    std::atomic<int> slot{1};
};

// Passes often follow one another closely (the passes of one routine, or the
// next call's): a thread that waits for the next pass or for the end of this
// one watches for it this long before it sleeps, as waking a sleeping thread
// takes longer than a small pass.
constexpr auto spin_time = std::chrono::microseconds(50);

// Whether ready() came true within spin_time.
template <class Ready> bool spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + spin_time;
    for (unsigned k = 1;; ++k) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (k % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

// Whether this thread runs rows of a pass that other threads share.
thread_local int rows_of_pass = 0;

struct in_pass {
    in_pass() { ++rows_of_pass; }
    ~in_pass() { --rows_of_pass; }
    in_pass(const in_pass &) = delete;
    in_pass &operator=(const in_pass &) = delete;
};

void take_rows(pass &p, int w) {
    const in_pass rows;
    for (int y; (y = p.next->fetch_add(1)) < p.ny;)
        (*p.body)(w, y);
}

// Threads kept between passes: starting threads for every pass cost more
// than a small image's whole pass. One pass at a time; a pass started while
// the pool is busy (another caller, or a pass inside a row) starts its own.
class row_pool {
  public:
    row_pool(int threads, row_pool *before) : before_(before) {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { serve(); });
    }
    // One pass at a time: true when the caller may use the pool, until release().
    bool claim() { return !busy_.exchange(true, std::memory_order_acquire); }
    void release() { busy_.store(false, std::memory_order_release); }

    // The caller holds the claim for the whole pass.
    void start(pass &p) {
        {
            std::lock_guard lock(m_);
            current_ = &p;
            generation_.fetch_add(1, std::memory_order_release);
        }
        // Only as many sleepers as the pass has parts for: a woken thread that
        // finds no part costs a wake for nothing, and all of them would queue on
        // the mutex. Threads still watching take their parts without a wake.
        for (int k = 1; k < p.workers; ++k)
            wake_.notify_one();
    }
    // Returns once no pool thread works on p any more; later wakers skip it.
    void finish() {
        spin_until([this] { return running_.load(std::memory_order_acquire) == 0; });
        std::unique_lock lock(m_);
        current_ = nullptr;
        idle_.wait(lock, [this] { return running_ == 0; });
    }

  private:
    void serve() {
        std::uint64_t seen = 0;
        // Only a thread that has just worked watches for the next pass: the
        // watching is CPU time, worth it only where passes follow closely.
        bool worked = false;
        std::unique_lock lock(m_);
        for (;;) {
            if (worked && generation_.load(std::memory_order_acquire) == seen) {
                lock.unlock();
                spin_until([&] { return generation_.load(std::memory_order_acquire) != seen; });
                lock.lock();
            }
            wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
            seen = generation_.load(std::memory_order_relaxed);
            worked = false;
            pass *p = current_;
            if (!p)
                continue;
            int w = p->slot.fetch_add(1);
            if (w >= p->workers)
                continue;
            ++running_;
            lock.unlock();
            take_rows(*p, w);
            lock.lock();
            worked = true;
            if (--running_ == 0)
                idle_.notify_all();
        }
    }

    std::atomic<bool> busy_{false};
    std::mutex m_;
    std::condition_variable wake_, idle_;
    pass *current_ = nullptr;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<int> running_{0};
    std::vector<std::thread> threads_;
    [[maybe_unused]] row_pool *before_;
};

// Made on first use and never deleted, so no pass meets a pool that static
// destruction took at exit. A child after fork has none of its parent's
// threads and makes its own; the parent's stays reachable through it.
row_pool *shared_pool() {
    static std::mutex made;
    static pid_t owner = 0;
    static row_pool *pool = nullptr;
    std::lock_guard lock(made);
    if (!pool || owner != getpid()) {
        pool = new row_pool(automatic_workers() - 1, pool);
        owner = getpid();
    }
    return pool;
}

void run_with_own_threads(pass &p, const std::function<void(int y)> &before_row,
                          const std::function<void(int, int)> &body) {
    std::vector<std::jthread> threads;
    for (int w = 1; w < p.workers; ++w)
        threads.emplace_back([&p, w] { take_rows(p, w); });
    int reported = 0;
    try {
        {
            const in_pass rows;
            for (int y; (y = p.next->fetch_add(1)) < p.ny;) {
                while (reported <= y)
                    before_row(reported++);
                body(0, y);
            }
        }
        threads.clear(); // joins
        while (reported < p.ny)
            before_row(reported++);
    } catch (...) {
        *p.next = p.ny; // the others stop at their next row and are joined
        throw;
    }
}

} // namespace

bool in_row_pass() {
    return rows_of_pass > 0;
}

int row_workers() {
    int f = forced.load();
    return f > 0 ? f : automatic_workers();
}

void force_row_workers(int n) {
    forced = n;
}

bool row_workers_forced() {
    return forced.load() > 0;
}

void for_rows(int ny, std::int64_t work, const std::function<void(int worker, int y)> &body,
              const std::function<void(int y)> &before_row) {
    int workers = row_workers();
    if (forced.load() == 0)
        workers = automatic_share(work * ny, workers);
    workers = std::min(workers, ny);
    if (workers <= 1) {
        for (int y = 0; y < ny; ++y) {
            before_row(y);
            body(0, y);
        }
        return;
    }
    std::atomic<int> next{0};
    pass p{&body, &next, ny, workers};
    row_pool *pool = workers <= automatic_workers() ? shared_pool() : nullptr;
    if (!pool || !pool->claim()) {
        run_with_own_threads(p, before_row, body);
        return;
    }
    struct claim_guard {
        row_pool *pool;
        ~claim_guard() { pool->release(); }
    } claimed{pool};
    pool->start(p);
    int reported = 0;
    try {
        const in_pass rows;
        for (int y; (y = next.fetch_add(1)) < ny;) {
            while (reported <= y)
                before_row(reported++);
            body(0, y);
        }
    } catch (...) {
        next = ny; // the pool threads stop at their next row
        pool->finish();
        throw;
    }
    pool->finish();
    while (reported < ny)
        before_row(reported++);
}

} // namespace algo::detail
