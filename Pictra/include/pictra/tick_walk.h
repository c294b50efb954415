#pragma once

// The tick values of the chart's axes, the view's axes and lattice and the colour
// bar's scale.
#include <cmath>

// Walks from trunc(start / step) * step by a fifth of the step up to end * 1.001;
// a value within a tenth of a step of 0 becomes 0. Every value is counted from 0;
// visit(value, count) gets those from start on and returns false when it can take
// no more (a full table). The walk also ends when the value stops growing: a step
// below the precision of the values (limits 1e20 and 1e20 + 1e5) would otherwise
// never end it.
template <class Visit>
void walk_ticks(double start, double end, double step, Visit&& visit) {
    double t = std::trunc(start / step) * step;
    const double last = end * 1.001;
    for (long long count = 0; t <= last; ++count) {
        if (t >= start && !visit(t, count))
            return;
        double next = t + 0.2 * step;
        if (std::abs(next) < 0.1 * step)
            next = 0.0;
        if (!(next > t))
            return;
        t = next;
    }
}
