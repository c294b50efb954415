/*
 * Forwards progress bars to callbacks held in one shared set of hooks, which has to be installed
 * before a bar is constructed for that bar to be created; without a create hook the calls do
 * nothing.
 */
#include "algorithms/core/progress.h"

#include <cmath>

namespace algo {
namespace {

progress_hooks installed;

} // namespace

void set_progress_hooks(const progress_hooks &hooks) {
    installed = hooks;
}

const progress_hooks &installed_progress_hooks() {
    return installed;
}

int progress_position(std::int64_t done, std::int64_t total) {
    if (total <= 0)
        return 0;
    const float q = float(done) / float(total);
    // Rounds to the nearest of 500 steps: 1 of 3 gives 166.67 and so 167.
    const double p = std::trunc(double(q) * 500.0 + 0.5);
    return p < 500.0 ? int(p) : 500;
}

library_progress::library_progress(const progress_box &box, int id, int lo, int hi)
    : _hooks(installed) {
    if (_hooks.create)
        _bar = _hooks.create(_hooks.context, box, id, lo, hi);
}

library_progress::~library_progress() {
    if (_hooks.create && _hooks.destroy)
        _hooks.destroy(_hooks.context, _bar);
}

void library_progress::set_pos(int pos) {
    if (_hooks.create && _hooks.set_pos)
        _hooks.set_pos(_hooks.context, _bar, pos);
}

} // namespace algo
