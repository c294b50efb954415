/*
 * Backs the progress hooks with ui::progress_ctrl windows: a bar is made, moved and deleted
 * through an untyped pointer, and install_ui_progress hands the three functions to
 * set_progress_hooks.
 */
#include "algorithms/core/ui_progress.h"

#include "ui/progress.h"

namespace algo {
namespace {

void *create_bar(void *, const progress_box &box, int id, int lo, int hi) {
    // The caller owns the bar through the returned pointer and must give it back to destroy_bar.
    auto *bar = new ui::progress_ctrl;
    bar->create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_THICKFRAME | ui::PBS_SMOOTH,
                ui::rect{box.left, box.top, box.right, box.bottom}, nullptr, id);
    bar->set_range(lo, hi);
    return bar;
}

void set_bar_pos(void *, void *bar, int pos) {
    static_cast<ui::progress_ctrl *>(bar)->set_pos(pos);
}

void destroy_bar(void *, void *bar) {
    delete static_cast<ui::progress_ctrl *>(bar); // its destructor removes the window
}

const progress_hooks hooks{nullptr, create_bar, set_bar_pos, destroy_bar};

} // namespace

const progress_hooks &ui_progress_hooks() {
    return hooks;
}

void install_ui_progress() {
    set_progress_hooks(hooks);
}

} // namespace algo
