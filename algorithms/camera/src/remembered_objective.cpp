#include "algorithms/camera/remembered_objective.h"

#include "count_check.h"

#include <algorithm>
#include <cstring>
#include <utility>

remembered_objective::remembered_objective(objective_function f, int n, int slots_log2)
    : _f(std::move(f)), _n(std::max(n, 0)) {
    const int bits = std::clamp(slots_log2, 0, 20);
    const std::size_t slots = std::size_t(1) << bits;
    _shift = 64 - bits;
    _slots.resize(slots * (std::size_t(_n) + 2));
}

double remembered_objective::operator()(std::span<const double> x) {
    algo::detail::require_size(x.size(), _n);
    ++_calls;
    if (_n == 0) {
        ++_evaluations;
        return _f(x);
    }
    // Words multiplied apart and added, so the multiplications do not wait
    // on one another; then mixed so that the top bits, the slot, hang on all.
    std::uint64_t h = 0;
    for (int i = 0; i < _n; ++i) {
        std::uint64_t w;
        std::memcpy(&w, &x[std::size_t(i)], sizeof w);
        h += (w ^ (w >> 29)) * (0x9e3779b97f4a7c15u + 2 * std::uint64_t(i));
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93u;
    h ^= h >> 29;
    // A shift by 64 is undefined: one slot takes every point.
    const std::size_t slot = _shift >= 64 ? 0 : std::size_t(h >> _shift);
    std::uint64_t *held = _slots.data() + slot * (std::size_t(_n) + 2), *key = held + 2;
    const std::size_t bytes = std::size_t(_n) * sizeof(double);
    double value;
    if (*held && std::memcmp(key, x.data(), bytes) == 0) {
        std::memcpy(&value, held + 1, sizeof value);
        return value;
    }
    ++_evaluations;
    value = _f(x);
    std::memcpy(key, x.data(), bytes);
    std::memcpy(held + 1, &value, sizeof value);
    *held = 1;
    return value;
}
