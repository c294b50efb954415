#pragma once
// Records the image library's progress bars while it lives: each bar's
// rectangle, id, range, positions and removal; optionally passes every call on
// to another table, such as the window framework's (tests only).

#include "algorithms/core/progress.h"

#include <functional>
#include <vector>

struct progress_recorder {
    struct bar {
        algo::progress_box box;
        int id, lo, hi;
        std::vector<int> positions;
        int destroyed = 0;
        void *passed = nullptr; // the handle of the table passed on to
    };
    std::vector<bar> bars;
    algo::progress_hooks next{};                      // where the calls go on to, when set
    std::function<void(void *passed)> before_destroy; // sees the passed-on bar last

    // A filter's bar: its rectangle, id 1, the range 1 to 500, removed once.
    static bool filter_bar(const bar &b) {
        return b.box == algo::filter_bar_box && b.id == 1 && b.lo == 1 && b.hi == 500 &&
               b.destroyed == 1;
    }

    explicit progress_recorder(const algo::progress_hooks &pass_on = {}) : next(pass_on) {
        algo::set_progress_hooks({this, create, set_pos, destroy});
    }
    ~progress_recorder() { algo::set_progress_hooks({}); }
    progress_recorder(const progress_recorder &) = delete;
    progress_recorder &operator=(const progress_recorder &) = delete;

  private:
    static progress_recorder &of(void *c) { return *static_cast<progress_recorder *>(c); }
    static void *create(void *c, const algo::progress_box &box, int id, int lo, int hi) {
        progress_recorder &r = of(c);
        r.bars.push_back({box, id, lo, hi, {}, 0, nullptr});
        if (r.next.create)
            r.bars.back().passed = r.next.create(r.next.context, box, id, lo, hi);
        return reinterpret_cast<void *>(r.bars.size()); // 1-based index
    }
    static void set_pos(void *c, void *b, int pos) {
        progress_recorder &r = of(c);
        bar &x = r.bars[reinterpret_cast<std::size_t>(b) - 1];
        x.positions.push_back(pos);
        if (r.next.set_pos)
            r.next.set_pos(r.next.context, x.passed, pos);
    }
    static void destroy(void *c, void *b) {
        progress_recorder &r = of(c);
        bar &x = r.bars[reinterpret_cast<std::size_t>(b) - 1];
        ++x.destroyed;
        if (r.before_destroy)
            r.before_destroy(x.passed);
        if (r.next.destroy)
            r.next.destroy(r.next.context, x.passed);
    }
};
