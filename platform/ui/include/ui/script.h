#pragma once

#include "ui/common_dialogs.h"
#include "ui/export.h"
#include "ui/types.h"
#include "ui/window.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class dialog;
} // namespace ui

class Fl_Window;

namespace ui {

// What the headless backend showed, in order, with the answer it gave.
enum class shown_kind { dialog, message, file, color, fltk_window, popup };
struct shown_record {
    shown_kind kind;
    std::string name;  // dialog caption, message box caption, file dialog title
    unsigned type = 0; // message box: MB_ buttons | MB_ICON flag
    std::string text;  // message box text
    int answer = 0;    // modal result, button pressed, IDOK/IDCANCEL
    bool scripted = false;
    int cursor = 0; // the cursor shown meanwhile (ui/cursor.h ids)
    // File dialog: the start folder and name, the types offered and their choice.
    std::string folder{};
    std::string file_name{};
    std::vector<filter_entry> filters{};
    int filter_index = 0;
    // Colour dialog: the colour it opened with.
    colorref initial_color{};
};

// The scripted user of one dialog (or property sheet) run. Actions run in order;
// control actions of a sheet go to its active page. When the actions leave the
// dialog open, it is accepted (OK); if that fails the run ends IDCANCEL and the
// script reports a failure.
class UI_API dialog_entry {
  public:
    using action = std::function<void(window &)>;

    dialog_entry &set(int id, const std::string &text);  // focus there, text set at once
    dialog_entry &type(int id, const std::string &text); // focus there, typed key by key
    dialog_entry &click(int id);                         // focus there, then the click
    dialog_entry &check(int id, int state);              // a click when the state differs
    dialog_entry &select(int id, int index);
    dialog_entry &select(int id, const std::string &item); // exact item text
    dialog_entry &select_more(int id, int index, bool on = true);
    dialog_entry &double_click(int id, int index);
    dialog_entry &slide(int id, int pos);
    dialog_entry &focus(int id);
    dialog_entry &tab(int index);
    dialog_entry &mouse(const mouse_event &e); // to the dialog or the active page
    // In the client pixels of a control: the dialog (or page) under it gets the
    // event, as a picture or a static passes the mouse through.
    dialog_entry &mouse(int id, const mouse_event &e);
    dialog_entry &ok();     // the OK button (or the OK command)
    dialog_entry &cancel(); // the Cancel button (or the Cancel command)
    dialog_entry &apply();  // a sheet's Apply
    dialog_entry &escape();
    dialog_entry &enter();
    dialog_entry &close(); // the close box
    // Any check or action in between (the window is the dialog or the sheet).
    dialog_entry &then(action f);

    const std::string &expected() const { return name_; }
    const std::vector<action> &actions() const { return actions_; }

  private:
    friend class script;
    explicit dialog_entry(std::string name) : name_(std::move(name)) {}
    std::string name_;
    std::vector<action> actions_;
};

// The scripted user of a plug-in's own FLTK window (ui/plugin_window.h): widgets
// found by their label (n: the n-th widget of that label and kind, in creation
// order). An inactive widget or one missing is a failure. When the actions leave
// the window shown, it is closed.
class UI_API fltk_entry {
  public:
    using action = std::function<void(Fl_Window &)>;

    fltk_entry &set(const std::string &label, const std::string &text); // an input's text
    fltk_entry &check(const std::string &label, bool on);    // a check button, clicked if need be
    fltk_entry &choose(const std::string &label, int index); // a choice's item
    fltk_entry &choose(const std::string &label, const std::string &item); // by its text
    fltk_entry &press(const std::string &label, int n = 1); // a button: its callback runs
    fltk_entry &then(action f);

    const std::string &expected() const { return name_; }
    const std::vector<action> &actions() const { return actions_; }

  private:
    friend class script;
    explicit fltk_entry(std::string name) : name_(std::move(name)) {}
    std::string name_;
    std::vector<action> actions_;
};

// The test script of the headless backend, one per process. Each entry names what
// it expects: a dialog (by caption or template id), a message box (optionally by
// its text), a file or a colour dialog. What comes up takes the next entry; an
// entry for something else is a failure. Nothing left: a dialog is accepted with
// its current values (its OK failing ends it IDCANCEL), a question answered No, a
// file or colour dialog cancelled; each is logged.
class UI_API script {
  public:
    dialog_entry &dialog(const std::string &name);
    void answer(int button, const std::string &text = {});
    void file(const std::vector<std::string> &names, int filter_index = 0);
    void file_cancel();
    void color(colorref c);
    void color_cancel();
    // A run of the framework's font dialog choosing this font.
    void font(const log_font &f);
    // A plug-in's FLTK window (by its label) and what the user does in it.
    fltk_entry &fltk_window(const std::string &label);
    // A popup (context) menu: the command chosen, 0 for none.
    void popup(int command);

    std::size_t remaining() const { return entries_.size(); }
    // What each unused entry expects, with its source when tagged.
    std::vector<std::string> remaining_names() const;
    void clear();

    // In order (the default), each entry answers the next thing shown, and a
    // thing of another kind is a failure. Otherwise an entry answers the next
    // thing of its kind (a dialog entry only the dialog it names, blanks round
    // the caption aside); what finds no entry takes the default answer.
    void set_in_order(bool on) { in_order_ = on; }
    bool in_order() const { return in_order_; }
    // Reachable only (off by default): an action on a disabled or hidden control
    // is a failure, where otherwise the control ignores it as it ignores the
    // user's input then.
    void set_reachable_only(bool on) { reachable_only_ = on; }
    bool reachable_only() const { return reachable_only_; }
    // Where the last entry made came from ("script.txt:4"), for the reports.
    void tag_last(const std::string &source);
    // Called with every record as it is kept (the scripted runs echo them).
    void set_shown_handler(std::function<void(const shown_record &)> f) {
        shown_handler_ = std::move(f);
    }

    // Failures (wrong or unused entries) go here; without a handler they are logged.
    void set_failure_handler(std::function<void(const std::string &)> f) {
        failure_ = std::move(f);
    }
    void fail(const std::string &text);

    const std::vector<shown_record> &shown() const { return shown_; }
    void clear_shown() { shown_.clear(); }

    // For the headless backend.
    enum class entry_kind { dialog, message, file, color, fltk_window, popup };
    struct entry {
        explicit entry(entry_kind k) : kind(k) {}
        entry_kind kind;
        dialog_entry steps{""};
        fltk_entry window_steps{""};
        int button = 0;
        std::string text;
        std::vector<std::string> names;
        int filter_index = 0;
        colorref color = 0;
        bool cancel = false;
        std::string source;
    };
    // The entry answering this thing (see set_in_order): false when the script
    // is empty or expects something else (in order, then a failure is reported).
    bool take(entry_kind kind, const std::vector<std::string> &names, entry &out);
    void record(shown_record r);

  private:
    std::deque<entry> entries_;
    std::vector<shown_record> shown_;
    std::function<void(const std::string &)> failure_;
    std::function<void(const shown_record &)> shown_handler_;
    bool in_order_ = true;
    bool reachable_only_ = false;
};

UI_API script &headless_script();

} // namespace ui
