#pragma once

#include "ui/export.h"
#include "ui/types.h"

#include <string>

namespace ui {

enum class mouse_kind {
    move,
    left_down,
    left_up,
    left_double,
    right_down,
    right_up,
    right_double,
    middle_down,
    middle_up,
    wheel,
};

// A mouse event in the window's client pixels; flags is the MK_ flag word.
struct mouse_event {
    mouse_kind kind = mouse_kind::move;
    unsigned flags = 0;
    point pt;
    int wheel_delta = 0;
};

// Window kinds that change how the framework treats a top-level window.
namespace window_style {
constexpr unsigned topmost = 1u << 0;     // stays above every other window of the program
constexpr unsigned resizable = 1u << 1;   // sizing border; on_size reports the client size
constexpr unsigned tool_window = 1u << 2; // small caption; its close box only hides it
constexpr unsigned no_caption = 1u << 3;
} // namespace window_style

// The model of a top-level window: everything a backend shows, kept here so that
// it survives while no backend window exists (hidden, destroyed, unshown).
// Handlers run inside the dispatcher (ui/dispatcher.h).
class UI_API window {
  public:
    window();
    virtual ~window();
    window(const window &) = delete;
    window &operator=(const window &) = delete;

    // Caption: set_window_text works before, while and after the window is shown.
    const std::string &window_text() const { return caption_; }
    virtual void set_window_text(const std::string &text);

    // The owner: stays below this window. Null means the main window, once the
    // program has one (ui::main_window()).
    window *owner() const;
    void set_owner(window *w) { owner_ = w; }

    unsigned window_styles() const { return wstyles_; }
    void set_window_styles(unsigned s);

    // Created: a backend window exists. Visible: it is shown.
    bool created() const { return created_; }
    bool visible() const { return created_ && visible_; }
    bool enabled() const { return enabled_; }
    void enable_window(bool on);

    // Screen rectangle of the client area. A position is kept while the window is
    // destroyed and reused when it is made again.
    const rect &window_rect() const { return rect_; }
    bool has_position() const { return placed_; }
    void move_window(const rect &r);
    void set_position(point top_left);
    size client_size() const { return {rect_.width(), rect_.height()}; }
    void set_client_size(size s);

    // Shows or hides an existing window (the window stays).
    void show_window(bool show);
    // Destroys the backend window; the object, its state and position stay.
    virtual bool destroy_window();

    // Hooks.
    virtual void on_show_window(bool shown);
    virtual void on_size(int cx, int cy);
    // The close box (or Alt+F4). Default: a tool window hides, others destroy.
    virtual void on_close();
    virtual void on_destroy();
    virtual void on_mouse_move(unsigned flags, point pt);
    virtual void on_lbutton_down(unsigned flags, point pt);
    virtual void on_lbutton_up(unsigned flags, point pt);
    virtual void on_lbutton_dbl_clk(unsigned flags, point pt);
    virtual void on_rbutton_down(unsigned flags, point pt);
    virtual void on_rbutton_up(unsigned flags, point pt);
    virtual void on_rbutton_dbl_clk(unsigned flags, point pt);
    virtual void on_mouse_wheel(unsigned flags, int delta, point pt);

    // A modal run of this window is over (dialogs and sheets end theirs).
    virtual bool modal_ended() const { return true; }

    // Input from the user (backends and scripts), each handler in the dispatcher.
    void user_mouse(const mouse_event &e);
    void user_close();
    void user_moved(const rect &r); // the user moved or sized the window
    void user_shown(bool shown);    // the backend showed or hid it

    // Backend data (one backend per process).
    void *native = nullptr;

  protected:
    // For derived windows: the backend window now exists / no longer exists.
    void mark_created(bool on);
    void set_visible_quiet(bool on) { visible_ = on; }
    void set_rect_quiet(const rect &r);

  private:
    std::string caption_;
    window *owner_ = nullptr;
    unsigned wstyles_ = 0;
    bool created_ = false;
    bool visible_ = false;
    bool enabled_ = true;
    bool placed_ = false;
    rect rect_{0, 0, 320, 240};
};

// The program's main window ([platform-3]); null until a program sets it.
UI_API window *main_window();
UI_API void set_main_window(window *w);

} // namespace ui
