#pragma once

// Shared parts of the fltk backend. Only the fltk backend files include FLTK.
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Widget.H>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class Fl_Menu_Bar;
class Fl_RGB_Image;

namespace ui {
class frame_window;
class view;
class menu;
struct msg;
} // namespace ui

namespace ui::fltk_detail {

// The model of a widget's owner, found from the widget.
struct native;

// A top-level FLTK window of a model window: keys, close box, moves and the
// mouse go to the model.
class top_window : public Fl_Double_Window {
  public:
    top_window(native *n, int w, int h, const char *title);
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    native *owner;
};

// The page area of a sheet: mouse events in page client pixels.
class page_group : public Fl_Group {
  public:
    page_group(native *n, int x, int y, int w, int h);
    int handle(int event) override;
    native *owner;
};

// What the backend keeps per model window.
struct native {
    window *model = nullptr;
    dialog *dlg = nullptr;                       // a dialog or page
    property_sheet *sheet = nullptr;             // a sheet
    Fl_Double_Window *win = nullptr;             // own window (dialogs and sheets)
    Fl_Group *group = nullptr;                   // the page's group inside its sheet's window
    int origin_x = 0, origin_y = 0;              // client origin of the controls in `win`
    std::vector<Fl_Widget *> widgets;            // parallel to dlg->controls()
    std::vector<std::vector<std::string>> items; // list and combo items shown
    std::vector<Fl_Button *> tabs;               // sheets
    int focus_synced = 0;                        // the model's focus last given to FLTK
    bool sync_due = false;
    bool paint_due = false;

    // Frames, views and menus.
    frame_window *frame = nullptr;        // a frame: its window holds bars and the view
    view *view_model = nullptr;           // a view: its widget in the frame's window
    Fl_Widget *widget = nullptr;          // the view's widget (a GL window for GL views)
    Fl_Menu_Bar *menubar = nullptr;       // a window with a menu bar
    int menu_h = 0;                       // its height above the client area
    std::vector<Fl_Menu_Item> menu_items; // the menu as FLTK shows it
    std::deque<std::string> menu_labels;  // their texts
    Fl_Group *toolbar = nullptr;          // the tool bars' row
    Fl_Group *statusbar = nullptr;        // the status panes
    std::string bars_shape;               // what the bars were built from
    std::vector<std::unique_ptr<Fl_RGB_Image>> pictures;
    Fl_Widget *canvas_box = nullptr; // own-painted windows: the painted background
    std::vector<unsigned char> rgb;  // a picture converted for FLTK
};

native *of(const window &w);

// Widgets of a dialog's controls, built into the current group.
void build_widgets(native &n);
void free_links(native &n);
// Brings the widgets in line with the model.
void sync_widgets(native &n);
void sync_window(native &n);
// Schedules a sync (several model changes make one).
void schedule_sync(native &n);
void schedule_paint(native &n);
void cancel_scheduled(native &n);

// Text with '&' marks removed ("&&" stays one '&').
std::string plain_label(const std::string &s);
// An item's text as added to an FLTK choice: '/', '\\', '&' and '_' are special there.
std::string menu_text(const std::string &s);
unsigned mouse_flags();
bool is_mouse_event(int fl_event);
// The current FLTK mouse event to the model, in the client pixels of a window whose
// client origin is (ox, oy).
void forward_mouse(window &w, int fl_event, int ox, int oy);
int text_width(const std::string &s);
// A label's text as the widgets draw it (widest line, all lines).
size text_extent(const std::string &s);
// The widgets' label font size.
constexpr int label_size = 13;

// A dialog-like window placed centred on its owner (given, else the modal window
// running, else the main window), kept on the screen's work area.
void centre_on_owner(Fl_Window &w, window *owner);

// Common dialogs shown with FLTK.
int show_message_box(const std::string &text, const std::string &caption, unsigned type,
                     window *owner);

// Frames (fltk_frame.cpp): window, menu bar, tool bars, status bar.
void open_frame(native &n);
void sync_frame(native &n);
void close_frame(native &n);
// The window's menu bar follows the model's menu (made, rebuilt or removed).
void sync_menu(native &n);
// A window's menu bar no longer reaches its model.
void detach_menu_bar(native &n);
// A popup menu at a screen point: the command chosen, 0 for none.
int popup_menu(menu &m, int x, int y);
// The window manager's frame round the main window (left, top, right, bottom
// widths); empty when it has none or is not shown.
rect frame_margins();

// Views and painted widgets (fltk_view.cpp).
void open_view(native &n, native &frame_native);
void sync_view(native &n);
void close_view(native &n);
// A painted background for own-painted windows, made at the back of the current group.
void add_canvas_box(native &n, int x, int y, int w, int h);
void detach_canvas_box(native &n);
// Draws the model window's picture at (x, y) of the current FLTK window.
void blit(native &n, int x, int y);
// An owner-drawn button: the dialog's handler draws it.
void draw_owner_button(Fl_Widget &w, dialog &d, int id);
// The GL window of a view: made current, swapped (false when not shown).
bool gl_window_current(native &n);
bool gl_window_swap(native &n);

// Keys and services (fltk_services.cpp).
bool key_message(int fl_event, msg &m); // false when no key event
void install_key_hook();

// Draws in progress. A flush asked for while a window draws (a paint handler
// updating another window, a progress step) would draw again inside that draw
// and overflow FLTK's clip stack; the damage stays queued for the next flush.
inline int &draw_depth() {
    static int depth = 0;
    return depth;
}
struct draw_scope {
    draw_scope() { ++draw_depth(); }
    ~draw_scope() { --draw_depth(); }
    draw_scope(const draw_scope &) = delete;
    draw_scope &operator=(const draw_scope &) = delete;
};
inline void flush_unless_drawing() {
    if (draw_depth() == 0)
        Fl::flush();
}

} // namespace ui::fltk_detail
