// Runs under Xvfb: the user's actions on "Select" shown by the fltk backend,
// as the server's events, reach its handlers exactly as the script's steps do
// headless.
#include "script_dialogs.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/script.h"
#include "ui/script_file.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;
using verb = ui::script_line::verb;

// The lines of a case, parsed as the script reads them.
std::vector<ui::script_line> lines_of(const std::string &lines) {
    ui::script_file f;
    ui::script_failure failure;
    EXPECT_TRUE(ui::parse_script("dialog Select\n" + lines, "case.txt", f, failure))
        << ui::failure_line("case.txt", failure);
    return f.steps.empty() ? std::vector<ui::script_line>{} : f.steps[0].actions;
}

// The user at the keyboard and mouse of the shown dialog.
struct user {
    ui::dialog &d;
    Fl_Window *win = nullptr;
    int held = 0; // FL_BUTTON1 while the left button is down
    int slid = -1, slid_id = 0;

    Fl_Widget *widget(int id) { return ui::fltk::widget(d, id); }
    // What the toolkit does between two events (the model's changes reach the widgets).
    static void settle() {
        for (int i = 0; i < 5; ++i)
            Fl::check();
    }
    // A mouse event at a point of the widget, as the server sends it.
    void send(int event, Fl_Widget *w, ui::point at, int state) {
        Fl::e_x = w->x() + at.x;
        Fl::e_y = w->y() + at.y;
        Fl::e_x_root = win->x() + Fl::e_x;
        Fl::e_y_root = win->y() + Fl::e_y;
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        Fl::e_state = state;
        Fl::e_clicks = 0;
        Fl::e_is_click = 0;
        Fl::handle(event, win);
        settle();
    }
    void click(int id, ui::point at) {
        Fl_Widget *w = widget(id);
        send(FL_PUSH, w, at, FL_BUTTON1);
        send(FL_RELEASE, w, at, 0);
    }
    void click(int id) { click(id, {widget(id)->w() / 2, widget(id)->h() / 2}); }
    // Into the edit, its whole text selected, as a triple click leaves it.
    Fl_Input *enter(int id) {
        click(id);
        auto *in = static_cast<Fl_Input *>(widget(id));
        in->position(in->size(), 0);
        return in;
    }
    void key(char c) {
        char text[2] = {c, '\0'};
        Fl::e_text = text;
        Fl::e_length = 1;
        Fl::e_keysym = static_cast<unsigned char>(c);
        Fl::e_state = 0;
        Fl::handle(FL_KEYBOARD, win);
        settle();
    }

    void play(const ui::script_line &a) {
        switch (a.what) {
        case verb::type:
            enter(a.id);
            for (char c : a.name)
                key(c);
            break;
        case verb::set: {
            Fl_Input *in = enter(a.id);
            std::string text = a.name;
            Fl::e_text = text.data();
            Fl::e_length = int(text.size());
            in->handle(FL_PASTE);
            settle();
            break;
        }
        case verb::check:
            if (static_cast<Fl_Button *>(widget(a.id))->value() != a.value)
                click(a.id);
            break;
        case verb::click:
            click(a.id);
            break;
        case verb::slide: {
            // One press on the track, somewhere past the knob.
            auto *s = static_cast<Fl_Slider *>(widget(a.id));
            click(a.id, {s->w() * 2 / 5, s->h() / 2});
            slid = int(s->value());
            slid_id = a.id;
            break;
        }
        case verb::mouse: {
            const int keys = ((a.mouse.flags & ui::MK_SHIFT) ? FL_SHIFT : 0) |
                             ((a.mouse.flags & ui::MK_CONTROL) ? FL_CTRL : 0);
            int event = held ? FL_DRAG : FL_MOVE;
            if (a.mouse.kind == ui::mouse_kind::left_down) {
                event = FL_PUSH;
                held = FL_BUTTON1;
            } else if (a.mouse.kind == ui::mouse_kind::left_up) {
                event = FL_RELEASE;
                held = 0;
            }
            send(event, widget(a.id), a.mouse.pt, held | keys);
            break;
        }
        default:
            break;
        }
    }
};

struct shown_case {
    const script_sample::notice_case *c;
    strings seen;
    int slid = -1, slid_id = 0;
    bool done = false;
};

void drive(void *data) {
    auto *run = static_cast<std::pair<script_sample::select_dialog *, shown_case *> *>(data);
    script_sample::select_dialog &d = *run->first;
    user u{d, ui::fltk::native_window(d)};
    if (!u.win || !u.win->shown()) {
        Fl::repeat_timeout(0.05, drive, data);
        return;
    }
    for (const ui::script_line &a : lines_of(run->second->c->lines))
        u.play(a);
    run->second->slid = u.slid;
    run->second->slid_id = u.slid_id;
    run->second->done = true;
    u.click(ui::IDOK);
}

// The same lines run by the script, headless; a slide goes where the user's did.
strings scripted(const shown_case &s) {
    std::string lines = s.c->lines;
    if (s.slid >= 0)
        lines = "  slide " + std::to_string(s.slid_id) + " " + std::to_string(s.slid) + "\n";
    ui::frame_window main(100);
    EXPECT_TRUE(main.load_frame());
    ui::set_main_window(&main);
    strings seen;
    main.on_command(33010, [&] {
        script_sample::select_dialog d;
        d.do_modal();
        seen = d.seen;
    });
    ui::script_file file;
    ui::script_failure failure;
    EXPECT_TRUE(ui::parse_script("dialog Select\n" + lines + "  ok\ncommand 33010\n", "s.txt", file,
                                 failure));
    ui::script_hooks hooks;
    hooks.report = [](const std::string &line) { ADD_FAILURE() << line; };
    EXPECT_TRUE(ui::run_script(file, hooks));
    ui::set_main_window(nullptr);
    return seen;
}

// Hovering is no step: the toolkit sends the dialog moves without a button
// wherever the pointer rests (after a release, when a window opens), so those
// are left out of what the user's run saw.
strings without_hovering(const strings &seen) {
    strings out;
    for (const std::string &s : seen)
        if (!(s.rfind("move ", 0) == 0 && s.size() > 2 && s.compare(s.size() - 2, 2, " 0") == 0))
            out.push_back(s);
    return out;
}

TEST(Ui_FltkScript, the_users_actions_reach_the_handlers_as_the_scripts_steps_do) {
    std::vector<shown_case> shown;
    for (const auto &c : script_sample::notice_cases())
        shown.push_back({&c, {}});
    ui::start(ui::backend_kind::fltk);
    for (shown_case &s : shown) {
        script_sample::select_dialog d;
        std::pair<script_sample::select_dialog *, shown_case *> run{&d, &s};
        Fl::add_timeout(0.1, drive, &run);
        EXPECT_EQ(d.do_modal(), ui::IDOK) << s.c->name;
        EXPECT_TRUE(s.done) << s.c->name;
        s.seen = without_hovering(d.seen);
    }
    ui::stop();

    ui::start(ui::backend_kind::headless);
    for (const shown_case &s : shown) {
        SCOPED_TRACE(s.c->name);
        EXPECT_EQ(s.seen, scripted(s));
        if (s.slid >= 0) {
            EXPECT_GT(s.slid, 0); // the press moved the knob
        }
    }
    ui::stop();
}

} // namespace
