/*
 * Makes the FLTK widgets of the parameter windows in one style and ties a finished window to its
 * record. Constructing a window opens it as FLTK's current group, and new widgets join that group,
 * so the factories must run between window() and finish(). The window then owns and deletes its
 * widgets, which is why they are returned as plain pointers.
 */
#include "window_widgets.h"

#include "api/file_dialogs.h"

namespace fenwa::widgets {

namespace {

// FLTK keeps the label's pointer without copying the text, so the string must outlive the widget,
// as a literal does.
template <class W> W *labelled(box b, const char *label) {
    auto *w = new W(b.x, b.y, b.w, b.h, label);
    w->labelsize(text_size);
    return w;
}

// The close box: hidden, nothing accepted.
void on_close(Fl_Widget *w, void *) {
    w->hide();
}

} // namespace

std::unique_ptr<Fl_Double_Window> window(int w, int h) {
    auto win = std::make_unique<Fl_Double_Window>(w, h, "Fenwa");
    win->labelsize(text_size);
    return win;
}

Fl_Choice *choice(box b, const char *label) {
    auto *c = labelled<Fl_Choice>(b, label);
    c->down_box(FL_BORDER_BOX);
    c->textsize(text_size);
    return c;
}

Fl_Int_Input *int_input(box b, const char *label) {
    auto *in = labelled<Fl_Int_Input>(b, label);
    in->textsize(text_size);
    return in;
}

Fl_Value_Input *value_input(box b, const char *label) {
    auto *in = labelled<Fl_Value_Input>(b, label);
    in->textsize(text_size);
    return in;
}

Fl_Input *text_input(box b, const char *label) {
    auto *in = labelled<Fl_Input>(b, label);
    in->textsize(text_size);
    return in;
}

Fl_Check_Button *check(box b, const char *label, const char *tooltip) {
    auto *c = labelled<Fl_Check_Button>(b, label);
    c->down_box(FL_DOWN_BOX);
    c->align(FL_ALIGN_LEFT);
    if (tooltip)
        c->tooltip(tooltip);
    return c;
}

Fl_Button *button(box b, const char *label, Fl_Callback *cb, const char *tooltip) {
    auto *bt = labelled<Fl_Button>(b, label);
    bt->callback(cb);
    if (tooltip)
        bt->tooltip(tooltip);
    return bt;
}

Fl_Return_Button *return_button(box b, const char *label, Fl_Callback *cb) {
    auto *bt = labelled<Fl_Return_Button>(b, label);
    bt->callback(cb);
    return bt;
}

// Call it after the last widget is made. The user data is what record_of reads when a button is
// pressed, and it is a bare address, so the record must outlive the window's use.
void finish(Fl_Double_Window &win, parameter_window &record) {
    win.end();
    win.set_modal();
    win.callback(on_close);
    win.user_data(&record);
    record.window = &win;
}

void choose_into(Fl_Input &input, bool open, const char *description, const char *extension) {
    // The path starts out as a pattern, such as "*.csv" for the extension "csv". The input is
    // changed only when the dialog reports a choice, and FLTK copies the text, so the local string
    // may end here.
    std::string path = std::string("*.") + extension;
    if (choose_file(open, description, extension, path, "", nullptr))
        input.value(path.c_str());
}

} // namespace fenwa::widgets
