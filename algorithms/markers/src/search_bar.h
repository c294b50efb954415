#pragma once
// The marker searches' bar: rectangle (200, 300)-(700, 320), id 1, range
// 1 .. 1000; each advance adds to the position, which wraps past 1000. A
// closed bar takes no calls.

#include "algorithms/core/progress.h"

#include <cmath>
#include <optional>

namespace algo::detail {

class search_bar {
  public:
    search_bar() { _bar.emplace(algo::progress_box{200, 300, 700, 320}, 1, 1, 1000); }
    void advance(double step) {
        _p += step;
        if (_p > 1000)
            _p -= 1000;
        if (_bar)
            _bar->set_pos(int(std::floor(_p + 0.5)));
    }
    void close() { _bar.reset(); }
    double position() const { return _p; }

  private:
    std::optional<algo::library_progress> _bar;
    double _p = 0;
};

} // namespace algo::detail
