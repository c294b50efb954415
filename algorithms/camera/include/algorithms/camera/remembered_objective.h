#pragma once
// An objective that remembers the values of the points it was last evaluated
// at, so a point met again (a collapsed simplex steps over the same few points
// for thousands of steps) costs a look-up instead of an evaluation. Points are
// the same only when all their bits are (-0 is not 0). Only for objectives
// whose value depends on the point alone and whose side effects a second call
// at the same point would not change.

#include "algorithms/camera/quasi_newton.h"

#include <cstdint>
#include <span>
#include <vector>

class remembered_objective {
  public:
    // f of n parameters; up to 2^slots_log2 points are kept, one per slot,
    // a new point taking its slot's place. Everything is allocated here.
    remembered_objective(objective_function f, int n, int slots_log2 = 13);

    double operator()(std::span<const double> x);
    // Calls this object, which must outlive it.
    objective_function function() {
        return [this](std::span<const double> x) { return (*this)(x); };
    }

    long evaluations() const { return _evaluations; } // calls that reached f
    long calls() const { return _calls; }

  private:
    objective_function _f;
    int _n, _shift;
    // A slot: whether it holds a point, the value, then the point's n words,
    // side by side so that a look-up reads one stretch of memory.
    std::vector<std::uint64_t> _slots;
    long _evaluations = 0, _calls = 0;
};
