#pragma once

#include "ui/control.h"
#include "ui/dialog_template.h"
#include "ui/export.h"
#include "ui/window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class data_exchange;

// Control notifications a dialog's handlers receive.
enum class event {
    clicked,        // buttons, check boxes (after the toggle), radio buttons
    double_clicked, // list and combo boxes
    change,         // edit text changed (typing, or code setting a different text)
    set_focus,
    kill_focus,  // delivered before the click of the control that took the focus
    sel_change,  // combo or list selection changed by the user
    custom_draw, // a slider repaints (also after a position set from code)
    scroll,      // the user moved a slider
    dispatch,    // an event of a control with a dispatch interface (on_dispatch)
};

// A dialog: a template, the state of its controls, data exchange and handlers.
// The object works unshown (settings, members); each show makes a new window whose
// controls start from the template. Control state stays readable after the window
// ended or closed, until it is shown again.
class UI_API dialog : public window {
  public:
    explicit dialog(const dialog_template &t, window *parent = nullptr);
    ~dialog() override;

    const dialog_template &get_template() const { return template_; }
    int template_id() const { return template_.id; }

    // Modal run: IDOK, IDCANCEL or the code given to end_dialog; -1 when the dialog
    // is already running.
    int do_modal();
    // Modeless: makes and shows the window; false when it exists already.
    bool create(window *owner = nullptr);
    // Ends a modal run with the result; a modeless dialog is hidden.
    void end_dialog(int result);
    bool is_modal() const { return modal_; }
    bool running() const { return running_; }
    bool ended() const { return ended_; }
    int result() const { return result_; }
    bool modal_ended() const override { return ended_; }

    // Hooks; the defaults: init exchanges into the controls and returns true (focus
    // on the first control), OK exchanges from the controls and ends with IDOK,
    // Cancel ends with IDCANCEL.
    virtual bool on_init_dialog();
    virtual void do_data_exchange(data_exchange &dx);
    virtual void on_ok();
    virtual void on_cancel();
    // The close box: a tool window hides, any other dialog cancels.
    void on_close() override;
    bool destroy_window() override;

    // Runs do_data_exchange; false when a control failed (message shown, focus on it).
    bool update_data(bool save_and_validate = true);

    // Controls by id; null when the template has no such control or the dialog was
    // never shown.
    control *item(int id);
    const control *item(int id) const;
    const std::vector<std::unique_ptr<control>> &controls() const { return controls_; }

    std::string get_item_text(int id) const;
    void set_item_text(int id, const std::string &text);
    void enable_item(int id, bool on);
    bool is_item_enabled(int id) const;
    void show_item(int id, bool on);
    bool is_item_visible(int id) const;
    void check_dlg_button(int id, int state);
    int is_dlg_button_checked(int id) const;
    // Checks `id` and unchecks the other radio buttons with ids first..last; other
    // kinds of control in that range are left alone.
    void check_radio_button(int first, int last, int id);
    // The checked radio button in first..last, 0 when none.
    int get_checked_radio_button(int first, int last) const;
    // Moves the focus (the previous control gets its focus loss); 0 clears it.
    void set_focus_item(int id);
    int focus_item() const { return focus_; }
    // Folder listing into a list box: path_spec is "folder/pattern" (or a pattern);
    // the folder becomes current, the list is refilled (control::dir) and the
    // static shows the folder; path_spec keeps the pattern. False when the folder
    // cannot be entered. The combo form lists drives (one "[-/-]") and folders.
    bool dlg_dir_list(std::string &path_spec, int list_id, int static_id, unsigned attributes);
    bool dlg_dir_list_combo_box(std::string &path_spec, int combo_id, int static_id,
                                unsigned attributes);

    // The id Enter presses: the default button, else IDOK.
    int default_id() const;

    // Message map: the handler runs when the control sends the event. One handler
    // per event and control; a later registration replaces an earlier one.
    using handler = std::function<void()>;
    void on(event e, int id, handler h);
    // A command as a button sends it: its click handler, else OK or Cancel.
    void send_command(int id);
    // Runs the handler of (e, id) inside the dispatcher; false when none is mapped.
    bool notify(event e, int id);
    // The event `dispid` of the control `id` (ui/dispatch_slider.h), mapped and
    // sent as the others, without arguments.
    void on_dispatch(int id, int dispid, handler h);
    bool notify_dispatch(int id, int dispid);

    // Input from the user (backends and scripts).
    void user_click(int id);                           // focus moves there, then the click
    void user_focus(int id);                           // 0: none
    void user_type(int id, const std::string &text);   // replaces the text key by key
    void user_edit(int id, const std::string &text);   // the backend's edit now holds this
    void user_select(int id, int index);               // combo or list choice
    void user_select_more(int id, int index, bool on); // extended list: Ctrl+click
    void user_double_click(int id, int index);
    // A slider or dispatch slider moved (a dispatch slider sends its change event).
    void user_slide(int id, int pos);
    void user_escape();
    void user_enter();
    // Repaints due: each slider repainted sends custom_draw; loops until settled.
    void paint_controls();

    // Owner-drawn buttons (style::owner_draw): the handler draws the button in its
    // own client pixels (0, 0, width, height).
    using draw_handler = std::function<void(dc &, const rect &)>;
    void on_draw_item(int id, draw_handler h);
    // Runs the button's handler in the dispatcher; false when it has none.
    bool draw_item(int id, dc &d);
    // Own paint (window_style::own_paint) on the button face, then the owner-drawn
    // buttons in their places: the dialog's whole picture.
    void paint() override;
    bool on_erase_bkgnd(dc &d) override;
    int help_id() const override { return template_.id; }
    bool in_modal_run() const override { return running_ && modal_; }
    // Menu commands reach the click handlers too.
    bool on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) override;

    // The layout of the controls (client pixels), made when the window is made.
    size layout_size() const { return layout_size_; }
    void set_layout_size(size s) { layout_size_ = s; }

    // For the owning framework: a control's state changed; the backend follows.
    void control_changed(control &c);
    // A key typed into an edit: true when it is taken (digits only, length limit).
    bool accepts_key(const control &c, const std::string &current, char key) const;

  protected:
    // Makes the controls from the template and lays them out; the window now exists.
    void make_window(bool modal);
    void close_window();
    void init_dialog();

  private:
    friend class property_sheet;
    struct map_entry {
        event e;
        int id;
        handler h;
        int dispid = 0; // event::dispatch: which of the control's events
    };
    bool run_mapped(event e, int id, int dispid);
    void map_handler(event e, int id, int dispid, handler h);

    dialog_template template_;
    std::vector<std::unique_ptr<control>> controls_;
    std::vector<map_entry> map_;
    std::vector<std::pair<int, draw_handler>> draw_handlers_;
    bool modal_ = false;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
    int focus_ = 0;
    size layout_size_;
};

} // namespace ui
