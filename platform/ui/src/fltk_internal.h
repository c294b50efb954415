#pragma once

// Shared parts of the fltk backend. Only the fltk backend files include FLTK.
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

#include <string>
#include <vector>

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
unsigned mouse_flags();
int text_width(const std::string &s);

// Common dialogs shown with FLTK.
int show_message_box(const std::string &text, const std::string &caption, unsigned type);

} // namespace ui::fltk_detail
