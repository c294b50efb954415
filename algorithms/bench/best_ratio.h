#pragma once
// Best time of ours over best time of the peer, measured in turns, so that load
// from other processes on a shared machine counts the same against both.

#include "peer.h"

#include <algorithm>
#include <vector>

namespace bench {

inline double best_ratio(const std::function<void()>& ours, const std::function<void()>& peer,
                         int turns = 4) {
    double o = 1e300, p = 1e300;
    for (int t = 0; t < turns; ++t) {
        o = std::min(o, seconds_per_call(ours, 3));
        p = std::min(p, seconds_per_call(peer, 3));
    }
    return o / p;
}

// Ours and the peer called one after the other, one call each per turn, with
// prepare (untimed) before each call of ours. best: the best of our calls over
// the best of the peer's; paired: the median over the turns of the ratio of the
// two calls made side by side, which a host whose speed drifts from second to
// second moves less than it moves two bests taken apart.
struct turn_ratios {
    double ours = 0, peer = 0; // best seconds per call
    double best = 0, paired = 0;
};

inline turn_ratios ratios_in_turns(const std::function<void()>& ours,
                                   const std::function<void()>& peer, int turns,
                                   const std::function<void()>& prepare = {}) {
    const auto seconds = [](const std::function<void()>& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double o = 1e300, p = 1e300;
    std::vector<double> each;
    for (int t = 0; t < turns; ++t) {
        if (prepare)
            prepare();
        const double a = seconds(ours), b = seconds(peer);
        o = std::min(o, a), p = std::min(p, b);
        each.push_back(a / b);
    }
    if (each.empty())
        return {};
    std::sort(each.begin(), each.end());
    const std::size_t h = each.size() / 2;
    return {o, p, o / p, each.size() % 2 ? each[h] : (each[h - 1] + each[h]) / 2};
}

} // namespace bench
