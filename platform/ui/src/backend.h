#pragma once

// The interface between the model and a backend. Every call has a harmless
// default, so a backend overrides only what it shows.
#include "ui/common_dialogs.h"
#include "ui/framework.h"
#include "ui/types.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class window;
class dialog;
class control;
class property_sheet;
class menu;
class frame_window;
class view;
class progress_ctrl;
} // namespace ui

namespace ui::detail {

struct file_request {
    bool open = true;
    const std::vector<filter_entry> *filters = nullptr;
    int filter_index = 1;
    std::string name; // initial name ("*", "*.pk", "report")
    std::string dir;  // initial folder
    std::string title;
    bool multi = false;
    window *owner = nullptr;
};

struct file_answer {
    bool ok = false;
    std::vector<std::string> names; // as chosen: full paths or names in `dir`
    int filter_index = 1;
};

class backend {
  public:
    virtual ~backend() = default;
    virtual backend_kind kind() const = 0;

    // A dialog or sheet window is made (after its controls and layout exist) or
    // closed; run_modal returns when the window's modal run ended.
    virtual void open_window(window &, bool /*modal*/) {}
    virtual void close_window(window &) {}
    virtual void run_modal(window &w) = 0;
    // Model state changed: caption, place, shown, enabled; a control; the page.
    virtual void window_changed(window &) {}
    virtual void control_changed(dialog &, control &) {}
    virtual void page_changed(property_sheet &) {}

    // Layout measure of a label's text in pixels: the widest line and the
    // height of all lines.
    virtual size text_extent(const std::string &s) const;
    virtual size screen_size() const { return {1280, 1024}; }
    // The window manager's frame round a top-level window's client area: the
    // widths of its left, top, right and bottom sides.
    virtual rect frame_margins() const { return {}; }

    virtual int message_box(const std::string &text, const std::string &caption, unsigned type,
                            window *owner) = 0;
    virtual file_answer file_dialog(const file_request &r) = 0;
    virtual bool color_dialog(colorref &c, window *owner) = 0;
    virtual std::vector<std::string> font_faces() const {
        return {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"};
    }

    // Frames and views: made, changed (bars, menu, title, layout), painted.
    virtual void open_frame(frame_window &) {}
    virtual void frame_changed(frame_window &) {}
    virtual void menu_changed(window &) {}
    virtual void open_view(view &) {}
    // A paint is due: the backend repaints when it can (headless: next turn).
    virtual void invalidate(window &) {}
    // Paint now, without handling events.
    virtual void update_window(window &w);
    // The window's screen picture changed outside a paint (a window DC).
    virtual void present(window &) {}
    // A popup menu at a screen point: the chosen command, 0 for none.
    virtual int track_popup_menu(menu &, point, window *) { return 0; }

    // The event loop: input pending now, a wake-up for queued work, the program's
    // loop while the main window lives, timers on the backend's clock.
    virtual void pump() {}
    virtual void wake() {}
    virtual void run_loop(window &) {}
    virtual bool runs_timers() const { return false; }
    virtual void start_timer(window &, int /*id*/, int /*ms*/) {}
    virtual void stop_timer(window &, int /*id*/) {}

    // Cursor shown, pointer position (screen pixels).
    virtual void cursor_changed() {}
    virtual bool pointer(point &) const { return false; }
    virtual bool warp_pointer(point) { return false; }

    // Clipboard text; the default keeps it in the process.
    virtual bool clipboard_set(const std::string &text);
    virtual bool clipboard_get(std::string &text);

    // Progress bar of the main window: made, changed (repainted at once), gone.
    virtual void open_progress(progress_ctrl &) {}
    virtual void progress_changed(progress_ctrl &) {}
    virtual void close_progress(progress_ctrl &) {}

    // OpenGL of views shown on screen; the headless backend draws them offscreen.
    virtual bool gl_make_current(view &) { return false; }
    virtual bool gl_swap(view &) { return false; }
    // The window context current now, released so that another API can be made
    // current; given back afterwards (null: none was current).
    virtual void *gl_release_window_context() { return nullptr; }
    virtual void gl_restore_window_context(void *) {}
    virtual const void *gl_window_context_key() const { return nullptr; }
};

// The process's backend; starts the framework from the environment when needed.
backend &current();
// Null before the framework started (the model works unshown).
backend *current_if_started();

std::unique_ptr<backend> make_headless();
std::unique_ptr<backend> make_fltk();

} // namespace ui::detail
