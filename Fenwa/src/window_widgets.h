#pragma once

// The widgets of the parameter windows as both windows make them: labels and
// texts in size 12, labels to the left of their field, choices with a bordered
// drop-down box, check buttons with a sunken box and the label to its left.
#include "fenwa/parameter_windows.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>

#include <memory>
#include <string>

namespace fenwa::widgets {

constexpr int text_size = 12;

struct box {
    int x, y, w, h;
};

std::unique_ptr<Fl_Double_Window> window(int w, int h);
Fl_Choice *choice(box b, const char *label);
Fl_Int_Input *int_input(box b, const char *label);
Fl_Value_Input *value_input(box b, const char *label);
Fl_Input *text_input(box b, const char *label);
Fl_Check_Button *check(box b, const char *label, const char *tooltip = nullptr);
Fl_Button *button(box b, const char *label, Fl_Callback *cb, const char *tooltip = nullptr);
Fl_Return_Button *return_button(box b, const char *label, Fl_Callback *cb);

// Ends the window's widgets, makes it modal and the record its user data; the
// close box hides it with the OK flag left as it is.
void finish(Fl_Double_Window &win, parameter_window &record);

// The record of the window a button sits in.
template <class Record> Record &record_of(Fl_Widget *w) {
    return *static_cast<Record *>(w->window()->user_data());
}

// A button that runs a member of its window's record.
template <class Record, void (Record::*Member)()> void on_press(Fl_Widget *w, void *) {
    (record_of<Record>(w).*Member)();
}

// "Ok": hidden, then accepted. "Defaults": filled again from the record.
// "Cancel": hidden, not accepted.
template <class Record> void on_ok(Fl_Widget *w, void *) {
    Record &r = record_of<Record>(w);
    r.window->hide();
    r.accept();
    r.ok = true;
}
template <class Record> void on_defaults(Fl_Widget *w, void *) {
    record_of<Record>(w).fill();
}
template <class Record> void on_cancel(Fl_Widget *w, void *) {
    Record &r = record_of<Record>(w);
    r.window->hide();
    r.ok = false;
}

// The file dialog of a "..." button: a chosen path replaces the input's text.
void choose_into(Fl_Input &input, bool open, const char *description, const char *extension);

} // namespace fenwa::widgets
