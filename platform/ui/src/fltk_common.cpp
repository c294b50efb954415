// Message box and file chooser of the fltk backend.
#include "ui/common_dialogs.h"

#include "backend.h"
#include "fltk_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_draw.H>

#include <filesystem>

namespace ui::fltk_detail {

namespace {

// Shared between the widgets and the loop in show_message_box. It lives on that function's stack,
// and the window that points to it is deleted before the function returns. done is kept apart from
// answer so that a window hidden some other way is not taken for a choice.
struct box_state {
    int answer = 0;
    bool done = false;
};

// The button carries the id it answers with, so on_answer can serve every button of the box.
struct answer_button : Fl_Button {
    answer_button(int x, int y, int w, int h, const char *l, int id_)
        : Fl_Button(x, y, w, h, l), id(id_) {}
    int id;
};

void on_answer(Fl_Widget *w, void *data) {
    auto *s = static_cast<box_state *>(data);
    s->answer = static_cast<answer_button *>(w)->id;
    s->done = true;
}

// Esc and the close box: Cancel when the box has it, OK in an OK box.
struct message_window : Fl_Double_Window {
    message_window(int w, int h, const char *t, box_state *s_, int escape_)
        : Fl_Double_Window(w, h, t), s(s_), escape(escape_) {}
    int handle(int e) override {
        if (e == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
            // With escape 0, as in a Yes/No box, the key is swallowed and the box stays open.
            // Returning 1 also keeps FLTK from its own Escape handling, which would run the
            // window's callback.
            if (escape) {
                s->answer = escape;
                s->done = true;
            }
            return 1;
        }
        return Fl_Double_Window::handle(e);
    }
    box_state *s;
    int escape;
};

void on_close(Fl_Widget *w, void *) {
    // The cast holds because show_message_box sets this callback on a message_window. Replacing
    // the default callback also means that the close box does not hide the window: with escape 0
    // nothing happens.
    auto *m = static_cast<message_window *>(w);
    if (m->escape) {
        m->s->answer = m->escape;
        m->s->done = true;
    }
}

} // namespace

int show_message_box(const std::string &text, const std::string &caption, unsigned type) {
    struct choice {
        const char *label;
        int id;
    };
    std::vector<choice> buttons;
    int escape = 0;
    // Types other than the three below fall to the plain OK box, where Escape answers IDOK. The
    // Yes/No box leaves escape at 0, so it has to be answered with a button.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{"OK", IDOK}, {"Cancel", IDCANCEL}};
        escape = IDCANCEL;
        break;
    case MB_YESNO:
        buttons = {{"Yes", IDYES}, {"No", IDNO}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
        escape = IDCANCEL;
        break;
    default:
        buttons = {{"OK", IDOK}};
        escape = IDOK;
        break;
    }
    const char *mark = "i";
    Fl_Color mark_color = FL_BLUE;
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        mark = "X";
        mark_color = FL_RED;
        break;
    case MB_ICONQUESTION:
        mark = "?";
        mark_color = FL_BLUE;
        break;
    case MB_ICONEXCLAMATION:
        mark = "!";
        mark_color = fl_rgb_color(200, 140, 0);
        break;
    default:
        break;
    }
    // fl_measure uses the current font, so the font is set first. A width of 0 passed in asks for
    // no wrapping, and tw comes back as the width of the longest line.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int tw = 0, th = 0;
    fl_measure(text.c_str(), tw, th, 0);
    // The wider of text and button row decides. With tw 300 and two buttons that is max(390, 196)
    // = 390, which leaves the body 314 pixels, a little more than the text needs.
    int w = std::max(tw + 90, int(buttons.size()) * 88 + 20);
    int h = std::max(th, 40) + 70;
    box_state state;
    // The constructor makes the window the current group, so the widgets created up to end()
    // become its children and are deleted with it. The caption is not copied, but it outlives the
    // window.
    auto *win = new message_window(w, h, caption.c_str(), &state, escape);
    auto *icon = new Fl_Box(12, 12, 40, 40, mark);
    icon->box(FL_OVAL_BOX);
    icon->color(mark_color);
    icon->labelcolor(FL_WHITE);
    icon->labelfont(FL_HELVETICA_BOLD);
    icon->labelsize(24);
    auto *body = new Fl_Box(64, 12, w - 76, std::max(th, 40));
    body->copy_label(text.c_str());
    body->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    // Right-aligns the row of 80 pixel buttons with gaps of 8. For w 390 and two buttons x starts
    // at 212, and the last button ends at 380, 10 short of the edge.
    int x = w - 10 - int(buttons.size()) * 88 + 8;
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto *b = new answer_button(x, h - 36, 80, 26, buttons[i].label, buttons[i].id);
        b->callback(on_answer, &state);
        if (i == 0)
            b->take_focus();
        x += 88;
    }
    win->end();
    win->callback(on_close);
    win->set_modal();
    win->show();
    // The loop also ends when the window is hidden without an answer; the return below then gives
    // the escape id, or IDNO for a Yes/No box.
    while (!state.done && win->shown())
        Fl::wait(0.5);
    win->hide();
    delete win;
    return state.done ? state.answer : (escape ? escape : IDNO);
}

detail::file_answer choose_files(const detail::file_request &r) {
    std::string filter;
    if (r.filters)
        for (const auto &f : *r.filters) {
            std::string label = f.label;
            // FLTK's filter string puts the pattern in parentheses and separates entries with
            // tabs, so the label must hold neither. "Text (*.txt)" with the pattern *.txt becomes
            // "Text [*.txt] (*.txt)".
            for (char &c : label)
                if (c == '(' || c == ')' || c == '\t')
                    c = c == '(' ? '[' : c == ')' ? ']' : ' ';
            std::string pattern;
            if (f.patterns.size() == 1) {
                pattern = f.patterns[0];
            } else {
                // Several patterns become one alternation, such as {*.jpg,*.png}.
                pattern = "{";
                for (size_t i = 0; i < f.patterns.size(); ++i)
                    pattern += (i ? "," : "") + f.patterns[i];
                pattern += "}";
            }
            if (!filter.empty())
                filter += "\t";
            filter += label + " (" + pattern + ")";
        }
    int type = r.open ? (r.multi ? Fl_File_Chooser::MULTI : Fl_File_Chooser::SINGLE)
                      : Fl_File_Chooser::CREATE;
    std::string start = r.dir;
    // A name that starts with '*' is a wildcard and not a file to preselect, so the chooser then
    // starts at the folder alone.
    if (!r.name.empty() && r.name[0] != '*')
        start = (std::filesystem::path(r.dir) / r.name).string();
    Fl_File_Chooser chooser(start.c_str(), filter.empty() ? "*" : filter.c_str(), type,
                            r.title.c_str());
    // The request counts filters from 1 and the chooser from 0. An index out of range leaves the
    // chooser's own choice.
    if (r.filters && r.filter_index >= 1 && r.filter_index <= int(r.filters->size()))
        chooser.filter_value(r.filter_index - 1);
    chooser.show();
    // show() returns at once, so the events are run here until the chooser closes.
    while (chooser.shown())
        Fl::wait();
    detail::file_answer a;
    // No value means that the user cancelled; the answer goes back as it was constructed.
    if (!chooser.value())
        return a;
    a.ok = true;
    for (int i = 1; i <= chooser.count(); ++i)
        if (const char *v = chooser.value(i))
            a.names.emplace_back(v);
    a.filter_index = chooser.filter_value() + 1;
    return a;
}

} // namespace ui::fltk_detail
