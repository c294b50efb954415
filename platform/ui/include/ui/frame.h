#pragma once

#include "ui/bars.h"
#include "ui/export.h"
#include "ui/menu.h"
#include "ui/window.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class document;
class view;
class doc_template;

// The main frame: menu bar, tool bars in one row, the view, the status bar. It
// routes commands to the active view (which passes them to its document), then
// its own handlers, then the application's. The first frame made becomes the
// program's main window, the default owner of dialogs; a batch run has none.
class UI_API frame_window : public window {
  public:
    explicit frame_window(int resource_id = 0);
    ~frame_window() override;

    int resource_id() const { return resource_id_; }
    int help_id() const override { return resource_id_; }

    // Makes the window and runs on_create; -1 from it destroys the window again.
    bool load_frame();
    // Builds menu, bars and settings; -1 stops the creation.
    virtual int on_create();

    // Bars.
    tool_bar &add_tool_bar(const std::string &title, const std::vector<int> &buttons);
    const std::vector<std::unique_ptr<tool_bar>> &tool_bars() const { return bars_; }
    status_bar &create_status_bar(const std::vector<int> &indicators);
    status_bar *get_status_bar() const { return status_.get(); }
    // Every tool bar button takes its state from the update handlers (no handler:
    // disabled).
    void update_toolbar_buttons();
    // Pane 0 of the status bar.
    void set_message_text(const std::string &text);
    std::string message_text() const;
    // Bars changed (backends redo the layout).
    void bars_changed();

    void load_accel_table(const accel_table &t) { accel_ = t; }
    const accel_table &accelerators() const { return accel_; }
    // Accelerators: a key of the table runs its command.
    bool pre_translate_message(const msg &m) override;

    // View and document.
    view *get_active_view() const { return active_view_; }
    void set_active_view(view *v);
    document *get_active_document() const;
    // The client area left for the view, in screen pixels.
    rect view_rect() const;
    void recalc_layout();

    // Title: "<document title> - <application title>".
    void set_app_title(const std::string &t);
    const std::string &app_title() const { return app_title_; }
    virtual void on_update_frame_title();

    // Routing: the active view (and its document), this frame, the application.
    bool on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) override;
    void init_menu_popup(menu &m) override;
    // The highlighted item's prompt in pane 0; none: the idle text ("Ready").
    void on_menu_select(int id) override;
    int tracking_id() const { return tracking_id_; }

    // Help: every request of the program ends here. The default opens the page of
    // the program's help file ("<program>.chm") for the context data.
    virtual void win_help(unsigned long data, unsigned command);
    // F1: a highlighted menu item asks 0x10000 + its id, otherwise the frame 0x20000 + its id.
    void on_help() override;
    // Context-help mode (Shift+F1): the next command asks for its help instead.
    bool in_context_help() const { return context_help_; }
    void leave_context_help() { context_help_ = false; }

    // The view's window goes first, then the frame's.
    bool destroy_window() override;

    // Close: the document's save prompt (Cancel keeps the frame); then the window
    // goes and the program's loop ends.
    void on_close() override;
    bool close_frame();
    // Dropped files open in turn through the application.
    void on_drop_files(const std::vector<std::string> &paths) override;

    void user_moved(const rect &r) override;
    // Repaints the frame and its view at once (no events handled).
    void repaint_now();

  private:
    friend class doc_template;
    friend class view;
    int resource_id_;
    std::vector<std::unique_ptr<tool_bar>> bars_;
    std::unique_ptr<status_bar> status_;
    accel_table accel_;
    view *active_view_ = nullptr;
    document *document_ = nullptr;
    std::string app_title_;
    int tracking_id_ = 0;
    bool context_help_ = false;
};

// The main frame's update_toolbar_buttons (nothing without a main frame).
UI_API void update_toolbar_buttons();

} // namespace ui
