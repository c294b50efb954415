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

std::string label_of(const Fl_Widget *w) {
    std::string s = w->label() ? w->label() : "";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&')
            continue;
        out += s[i];
    }
    return out;
}

Fl_Widget *find(Fl_Group &g, const std::string &label) {
    for (int i = 0; i < g.children(); ++i) {
        Fl_Widget *c = g.child(i);
        if (label_of(c) == label || (c->label() && label == c->label()))
            return c;
        if (Fl_Group *sub = c->as_group())
            if (Fl_Widget *found = find(*sub, label))
                return found;
    }
    return nullptr;
}

template <class W> W *widget(Fl_Window &w, const std::string &label) {
    Fl_Widget *found = find(w, label);
    W *typed = found ? dynamic_cast<W *>(found) : nullptr;
    if (!typed)
        headless_script().fail("no widget \"" + label + "\" of that kind in \"" +
                               std::string(w.label() ? w.label() : "") + "\"");
    return typed;
}

void run_scripted(Fl_Window &w) {
    script &s = headless_script();
    const std::string name = w.label() ? w.label() : "";
    script::entry e{script::entry_kind::fltk_window};
    bool scripted = s.take(script::entry_kind::fltk_window, {name}, e);
    w.set_visible(); // shown, as far as the plug-in can tell
    if (scripted) {
        for (const auto &a : e.window_steps.actions()) {
            if (!w.visible())
                break;
            a(w);
        }
    } else {
        get_log().set_level(3).write("Headless: FLTK window \"").write(name).write("\" closed");
    }
    if (w.visible())
        w.do_callback(); // the close box
    if (w.visible())
        w.hide();
    s.record({shown_kind::fltk_window, name, 0, {}, scripted ? 1 : 0, scripted});
}

} // namespace

fltk_entry &fltk_entry::set(const std::string &label, const std::string &text) {
    return then([label, text](Fl_Window &w) {
        Fl_Widget *x = find(w, label);
        if (auto *in = dynamic_cast<Fl_Input_ *>(x)) {
            in->value(text.c_str());
            in->do_callback();
        } else if (auto *v = dynamic_cast<Fl_Valuator *>(x)) {
            v->value(std::atof(text.c_str()));
            v->do_callback();
        } else {
            headless_script().fail("no input \"" + label + "\"");
        }
    });
}

fltk_entry &fltk_entry::check(const std::string &label, bool on) {
    return then([label, on](Fl_Window &w) {
        if (auto *b = widget<Fl_Button>(w, label)) {
            b->value(on ? 1 : 0);
            b->do_callback();
        }
    });
}

fltk_entry &fltk_entry::choose(const std::string &label, int index) {
    return then([label, index](Fl_Window &w) {
        if (auto *c = widget<Fl_Choice>(w, label)) {
            c->value(index);
            c->do_callback();
        }
    });
}

fltk_entry &fltk_entry::press(const std::string &label) {
    return then([label](Fl_Window &w) {
        if (auto *b = widget<Fl_Button>(w, label))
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
        detail::modal_scope modal;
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
        if (auto *f = dynamic_cast<frame_window *>(main))
            f->repaint_now();
        else
            main->update_window();
    }
}

} // namespace ui
