#pragma once

#include "ui/command.h"
#include "ui/export.h"
#include "ui/types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class dc;
class menu;
struct msg;
namespace detail {
class canvas;
}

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
constexpr unsigned own_paint = 1u << 4; // on_paint draws the window's background
} // namespace window_style

// Hit-test code of on_set_cursor.
constexpr int HTCLIENT = 1;
// Mouse message of on_set_cursor.
constexpr unsigned WM_MOUSEMOVE = 0x0200;

// The model of a top-level window: everything a backend shows, kept here so that
// it survives while no backend window exists (hidden, destroyed, unshown).
// Handlers run inside the dispatcher (ui/dispatcher.h). A window is a command
// target; frames route further (ui/frame.h).
class UI_API window : public cmd_target {
  public:
    window();
    ~window() override;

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
    virtual void on_mbutton_down(unsigned flags, point pt);
    virtual void on_mbutton_up(unsigned flags, point pt);
    virtual void on_mouse_wheel(unsigned flags, int delta, point pt);

    // A modal run of this window is over (dialogs and sheets end theirs).
    virtual bool modal_ended() const { return true; }

    // Menu bar (frames, modeless dialogs and sheets); the window owns it.
    void set_menu(std::unique_ptr<menu> m);
    menu *get_menu() const { return menu_.get(); }
    // Before a menu opens: each item takes its state from the update handlers (no
    // handler and no command handler: disabled); the recent-file list is filled in.
    virtual void init_menu_popup(menu &m);
    // A command chosen by the user (menu, tool bar, accelerator): runs when its
    // update state allows, through on_cmd_msg.
    void user_command(int id);
    // Queued: the command arrives at the next turn of the event loop.
    void post_command(int id);
    // A menu item is highlighted (0: none, the menu closed).
    virtual void on_menu_select(int id);

    // Timers by id and period; on_timer runs in the dispatcher at each period.
    int set_timer(int id, int elapse_ms);
    bool kill_timer(int id);
    virtual void on_timer(int id);

    // Keys. A key goes first to pre_translate_message of the window that has the
    // focus and, unless that window runs modally, of its owners up to the main
    // frame (accelerators work while a modeless sheet has the focus); then to
    // on_key_down. flags: repeat in the low word, not used otherwise.
    virtual bool pre_translate_message(const msg &m);
    // The walk above (this window, then its owners unless it runs modally): true
    // when one of them took the key.
    bool translate_message(const msg &m);
    virtual void on_key_down(int key, int repeat, unsigned flags);
    virtual void on_key_up(int key, int repeat, unsigned flags);
    // F1 that nothing translated: a dialog asks the main window's help with
    // 0x20000 + its template id.
    virtual void on_help();

    // Painting. invalidate marks the client area for a repaint (with erase: the
    // background first); update_window repaints at once without events. Only
    // windows that paint (views, window_style::own_paint) take it.
    virtual bool paints() const { return (wstyles_ & window_style::own_paint) != 0; }
    void invalidate(bool erase = true);
    void update_window();
    bool paint_due() const { return paint_due_; }
    bool erase_due() const { return erase_due_; }
    // A dialog or modeless window with window_style::own_paint paints its
    // background here; views draw in view::on_draw.
    virtual void on_paint(dc &dc);
    virtual bool on_erase_bkgnd(dc &dc);
    // Runs the paint now into the window's screen picture (backends).
    virtual void paint();

    // Coordinates: client rectangle (0, 0, width, height) and conversions.
    rect get_client_rect() const { return {0, 0, rect_.width(), rect_.height()}; }
    point client_to_screen(point p) const { return {p.x + rect_.left, p.y + rect_.top}; }
    point screen_to_client(point p) const { return {p.x - rect_.left, p.y - rect_.top}; }

    // The cursor over the client area: false lets the framework set the arrow.
    virtual bool on_set_cursor(window *w, int hit_test, unsigned message);
    // Right button up (by default) or the menu key; pt in screen pixels, (-1, -1)
    // from the keyboard.
    virtual void on_context_menu(window *w, point pt);
    // Files dropped on the window, in order.
    void drag_accept_files(bool on = true) { accept_files_ = on; }
    bool accepts_files() const { return accept_files_; }
    virtual void on_drop_files(const std::vector<std::string> &paths);

    // Input from the user (backends and scripts), each handler in the dispatcher.
    void user_mouse(const mouse_event &e);
    void user_close();
    virtual void user_moved(const rect &r); // the user moved or sized the window
    void user_shown(bool shown);            // the backend showed or hid it
    void user_key(const msg &m);
    void user_timer(int id);
    void user_drop_files(const std::vector<std::string> &paths);

    // Backend data (one backend per process).
    void *native = nullptr;
    // The window's screen picture (views, own-painted dialogs); null until painted.
    detail::canvas *screen_canvas() const { return canvas_.get(); }
    // The picture at the client size (made when missing).
    detail::canvas &ensure_canvas();
    // Help context of F1 on this window (a dialog: its template id).
    virtual int help_id() const { return 0; }
    // A modal run of this window is going on.
    virtual bool in_modal_run() const { return false; }

  protected:
    // Before any handler of this window runs (GL views make their context current).
    virtual void prepare_handler() {}
    void clear_paint_due() { paint_due_ = erase_due_ = false; }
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
    bool paint_due_ = false;
    bool erase_due_ = false;
    bool accept_files_ = false;
    rect rect_{0, 0, 320, 240};
    std::unique_ptr<menu> menu_;
    std::unique_ptr<detail::canvas> canvas_;
};

// The program's main window ([platform-3]); null until a program sets it.
UI_API window *main_window();
UI_API void set_main_window(window *w);

} // namespace ui
