#pragma once
// Best time of ours over best time of the peer, measured in turns, so that load
// from other processes on a shared machine counts the same against both.

#include "peer.h"

#include <algorithm>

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

} // namespace bench
