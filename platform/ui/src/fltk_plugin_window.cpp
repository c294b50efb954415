// Plug-ins' own FLTK windows: a nested loop for that window only, the main
// window disabled meanwhile; headless, the script plays the user.
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/plugin_window.h"
#include "ui/script.h"

#include "api/log.h"
#include "events_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Valuator.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <cstdlib>

namespace ui {

namespace {

// Runs an FLTK window as a modal step of the program, either on screen in a nested event loop or
// headless, where recorded script actions act on its widgets. The fltk_entry methods only queue
// closures; these run later, in order, once a window matches the entry. Each closure looks its
// widget up by label at that moment, sets the value and calls the callback itself, because setting
// a value from code does not trigger it.
std::string label_of(const Fl_Widget *w) {
    std::string s = w->label() ? w->label() : "";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Drops a '&' that marks a shortcut but keeps the first of a pair: "&Save" gives "Save",
        // and "A && B" gives "A & B".
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&')
            continue;
        out += s[i];
    }
    return out;
}

bool labelled(const Fl_Widget *w, const std::string &label) {
    return label_of(w) == label || (w->label() && label == w->label());
}

// The n-th widget of the label that W's kind takes, depth first in creation order.
template <class W> W *find(Fl_Group &g, const std::string &label, int &n) {
    for (int i = 0; i < g.children(); ++i) {
        Fl_Widget *c = g.child(i);
        // `n` is shared by the whole recursion and drops only on a match, so the test on it must
        // stay last. For n = 2 the first match leaves 1 and the search goes on, also into
        // subgroups.
        if (auto *typed = dynamic_cast<W *>(c); typed && labelled(c, label) && --n == 0)
            return typed;
        if (Fl_Group *sub = c->as_group())
            if (W *found = find<W>(*sub, label, n))
                return found;
    }
    return nullptr;
}

std::string window_name(const Fl_Window &w) {
    std::string name(1, '"');
    name += w.label() ? w.label() : "";
    name += '"';
    return name;
}

// A widget the user can reach. A missing one fails the script; an inactive one
// ignores the action as it ignores the user, and fails a script that asks for
// reachable widgets only.
template <class W>
W *widget(Fl_Window &w, const std::string &kind, const std::string &label, int n = 1) {
    script &s = headless_script();
    int left = n;
    // A number below 1 skips the search and is reported as a missing widget.
    W *found = n >= 1 ? find<W>(w, label, left) : nullptr;
    const std::string what =
        kind + " \"" + label + "\"" + (n > 1 ? " number " + std::to_string(n) : "");
    if (!found)
        s.fail("no " + what + " in window " + window_name(w));
    else if (found->active_r())
        return found;
    else if (s.reachable_only())
        s.fail(what + " in window " + window_name(w) + " is inactive");
    return nullptr;
}

void run_scripted(Fl_Window &w) {
    script &s = headless_script();
    const std::string name = w.label() ? w.label() : "";
    script::entry e{script::entry_kind::fltk_window};
    bool scripted = s.take(script::entry_kind::fltk_window, {name}, e);
    // Sets only the visible flag, without opening a window on a display. The checks below read
    // this flag to learn whether an action closed the window.
    w.set_visible(); // shown, as far as the plug-in can tell
    if (scripted) {
        const auto &actions = e.window_steps.actions();
        for (size_t i = 0; i < actions.size(); ++i) {
            // Checked before each action: if the first of three closes the window, i is 1 here and
            // 2 actions are reported left.
            if (!w.visible()) {
                s.fail("window \"" + name + "\" closed with " + std::to_string(actions.size() - i) +
                       " script actions left");
                break;
            }
            actions[i](w);
        }
    } else {
        get_log().set_level(3).write("Headless: FLTK window \"").write(name).write("\" closed");
    }
    if (w.visible())
        w.do_callback(); // the close box
    // A plug-in's callback may leave its window visible, so it is hidden here to end the run in
    // every case.
    if (w.visible())
        w.hide();
    s.record({shown_kind::fltk_window, name, 0, {}, scripted ? 1 : 0, scripted});
}

} // namespace

fltk_entry &fltk_entry::set(const std::string &label, const std::string &text) {
    // The label and text are captured by value because the closure outlives this call.
    return then([label, text](Fl_Window &w) {
        int n = 1;
        // Probes with find, which reports nothing, so that a numeric input can be tried next. Only
        // the second lookup fails the script when neither kind has the label.
        if (find<Fl_Input_>(w, label, n)) {
            if (auto *in = widget<Fl_Input_>(w, "input", label)) {
                in->value(text.c_str());
                in->do_callback();
            }
        } else if (auto *v = widget<Fl_Valuator>(w, "input", label)) {
            // Text that does not start with a number becomes 0.
            v->value(std::atof(text.c_str()));
            v->do_callback();
        }
    });
}

fltk_entry &fltk_entry::check(const std::string &label, bool on) {
    return then([label, on](Fl_Window &w) {
        auto *b = widget<Fl_Button>(w, "check button", label);
        // A button already in the wanted state is left alone and its callback does not run.
        if (b && (b->value() != 0) != on) {
            b->value(on ? 1 : 0);
            b->do_callback();
        }
    });
}

fltk_entry &fltk_entry::choose(const std::string &label, int index) {
    return then([label, index](Fl_Window &w) {
        auto *c = widget<Fl_Choice>(w, "choice", label);
        if (!c)
            return;
        // With three items size() is 4, so indices 0 to 2 pass.
        if (index < 0 || index >= c->size() - 1) // size() counts the menu's end mark
            return headless_script().fail("no item " + std::to_string(index) + " in choice \"" +
                                          label + "\"");
        c->value(index);
        c->do_callback();
    });
}

fltk_entry &fltk_entry::choose(const std::string &label, const std::string &item) {
    return then([label, item](Fl_Window &w) {
        auto *c = widget<Fl_Choice>(w, "choice", label);
        if (!c)
            return;
        for (int i = 0; i + 1 < c->size(); ++i)
            if (const char *text = c->text(i); text && item == text) {
                c->value(i);
                c->do_callback();
                return;
            }
        headless_script().fail("no item \"" + item + "\" in choice \"" + label + "\"");
    });
}

fltk_entry &fltk_entry::press(const std::string &label, int n) {
    return then([label, n](Fl_Window &w) {
        if (auto *b = widget<Fl_Button>(w, "button", label, n))
            b->do_callback();
    });
}

fltk_entry &fltk_entry::then(action f) {
    actions_.push_back(std::move(f));
    return *this;
}

void run_fltk_window(Fl_Window &w) {
    window *main = main_window();
    if (main)
        main->enable_window(false);
    {
        // The inner block ends this scope before the main window is enabled again.
        detail::modal_scope modal;
        // Before the framework has started there is no display loop to rely on, so the script path
        // is taken as in headless mode.
        if (!started() || current_backend() == backend_kind::headless) {
            run_scripted(w);
        } else {
            w.show();
            while (w.shown())
                Fl::wait(); // this window only: others stay shown
        }
    }
    if (main) {
        main->enable_window(true);
        // A frame is repainted at once; other main windows get an update_window call.
        if (auto *f = dynamic_cast<frame_window *>(main))
            f->repaint_now();
        else
            main->update_window();
    }
}

} // namespace ui
