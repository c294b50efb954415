#pragma once

#include "ui/export.h"
#include "ui/types.h"

namespace ui {

class window;

// Progress control styles (accepted; the bar always draws smooth).
constexpr unsigned WS_CHILD = 0x40000000;
constexpr unsigned WS_VISIBLE = 0x10000000;
constexpr unsigned WS_THICKFRAME = 0x00040000;
constexpr unsigned PBS_SMOOTH = 0x01;

// A progress bar, child of a window (normally the main window). Without a parent
// (no main window: a batch run) or after destroy_window it is a null object that
// ignores every call. Each position set repaints it at once without handling
// events, so no command or click runs while a filter works; input that comes
// meanwhile waits for the next turn of the event loop.
class UI_API progress_ctrl {
  public:
    progress_ctrl() = default;
    ~progress_ctrl();
    progress_ctrl(const progress_ctrl &) = delete;
    progress_ctrl &operator=(const progress_ctrl &) = delete;

    // r in the parent's client pixels; parent null means the main window.
    bool create(unsigned style, const rect &r, window *parent, int id);
    bool created() const { return parent_ != nullptr; }
    void destroy_window();

    void set_range(int lo, int hi) { set_range32(lo, hi); }
    void set_range32(int lo, int hi);
    int set_pos(int pos); // the previous position
    int get_pos() const { return pos_; }
    int lower() const { return lo_; }
    int upper() const { return hi_; }
    int id() const { return id_; }
    const rect &get_rect() const { return rect_; }
    window *parent() const { return parent_; }
    // Repaints done (one per change), for tests.
    int repaints() const { return repaints_; }

    // Backend data.
    void *native = nullptr;

  private:
    void repaint();
    window *parent_ = nullptr;
    rect rect_;
    int id_ = 0;
    int lo_ = 0, hi_ = 100, pos_ = 0;
    int repaints_ = 0;
};

} // namespace ui
