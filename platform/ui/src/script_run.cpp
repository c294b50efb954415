// A script file run on the program: each step as the user would take it, the
// answers queued in the headless script for what the steps bring up.
#include "ui/common_dialogs.h"
#include "ui/dispatcher.h"
#include "ui/events.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/menu.h"
#include "ui/script.h"
#include "ui/script_file.h"
#include "ui/view.h"
#include "ui/window.h"

#include "api/generic_error.h"
#include "text_trim.h"

#include <cstdio>
#include <exception>

namespace ui {

namespace {

using verb = script_line::verb;

const char *button_name(int b) {
    switch (b) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    }
    return nullptr;
}

// A button without a name here shows as its number, so a program's own code 1001 reads "1001".
std::string answer_text(int b) {
    const char *name = button_name(b);
    return name ? name : std::to_string(b);
}

// A message box's text on one line.
std::string one_line(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is dropped and its LF writes the separator, so "a\r\nb" becomes
        // "a | b" with one bar, not two. A CR or LF on its own still gives a bar.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += " | ";
        else
            out += text[i];
    }
    return out;
}

// What the report says about a thing shown; empty for nothing to say.
std::string shown_text(const shown_record &r) {
    // A message box is always reported, with the answer it got. The other kinds are reported only
    // when nothing was scripted for them, and the text then says how they ended.
    switch (r.kind) {
    case shown_kind::message:
        return "message box \"" + r.name + "\": " + one_line(r.text) + " -> " +
               answer_text(r.answer) + (r.scripted ? "" : " (not scripted: the default answer)");
    case shown_kind::dialog:
        if (r.scripted)
            return {};
        return "dialog \"" + r.name + "\" not scripted: " +
               (r.answer == IDOK ? std::string("accepted with its current values")
                                 : "ended with " + answer_text(r.answer));
    case shown_kind::file:
        return r.scripted ? "" : "file dialog \"" + r.name + "\" not scripted: cancelled";
    case shown_kind::color:
        return r.scripted ? "" : "colour dialog not scripted: cancelled";
    case shown_kind::fltk_window:
        return r.scripted ? "" : "window \"" + r.name + "\" not scripted: closed";
    case shown_kind::popup:
        return r.scripted ? "" : "popup menu not scripted: dismissed";
    }
    return {};
}

// The text find_in compares with: the shortcut after the tab, the mnemonic mark, a leading "# "
// and the outer blanks are taken off, so "# Grid\tCtrl+G" leaves "Grid". Without a tab, find gives
// npos and substr keeps the whole text.
std::string item_name(const std::string &text) {
    std::string t = strip_mnemonic(text.substr(0, text.find('\t')));
    if (t.rfind("# ", 0) == 0)
        t.erase(0, 2);
    return detail::trim_blanks(t);
}

// Item texts may hold '/' themselves ("Flip/Rotate..."), so every split is tried.
int find_in(const menu &m, const std::string &rest) {
    for (const auto &it : m.items()) {
        if (it.separator())
            continue;
        const std::string name = item_name(it.text);
        // An empty name would match a path that begins with '/', so such an item is passed over.
        if (name.empty())
            continue;
        if (it.popup) {
            // For "Edit/Flip/Rotate..." the popup "Edit" matches with '/' after it, and
            // "Flip/Rotate..." is looked up inside. There it fits an item of that whole name, or
            // an item "Rotate..." in a popup "Flip". A popup that leads nowhere returns 0 and the
            // search goes on with its siblings.
            if (rest.size() > name.size() && rest.compare(0, name.size(), name) == 0 &&
                rest[name.size()] == '/')
                if (int id = find_in(*it.popup, rest.substr(name.size() + 1)))
                    return id;
        } else if (rest == name) {
            return it.id;
        }
    }
    // 0 stands for not found, so an item whose id is 0 can't be reached by a path.
    return 0;
}

// The mouse buttons held after the event; the event carries them, as the
// system's flag word does (a press includes its button, a release no longer).
mouse_event with_buttons(mouse_event e, unsigned &held) {
    static const struct {
        mouse_kind kind;
        unsigned button;
        bool release;
    } buttons[] = {
        {mouse_kind::left_down, MK_LBUTTON, false},    {mouse_kind::left_double, MK_LBUTTON, false},
        {mouse_kind::left_up, MK_LBUTTON, true},       {mouse_kind::right_down, MK_RBUTTON, false},
        {mouse_kind::right_double, MK_RBUTTON, false}, {mouse_kind::right_up, MK_RBUTTON, true},
        {mouse_kind::middle_down, MK_MBUTTON, false},  {mouse_kind::middle_up, MK_MBUTTON, true},
    };
    // Left down, right down, left up leaves just MK_RBUTTON held. A kind that isn't in the table,
    // such as a move, changes nothing in held but still carries it, which is what makes a drag.
    for (const auto &b : buttons)
        if (b.kind == e.kind)
            held = b.release ? held & ~b.button : held | b.button;
    // Added to the flags already in the event, so those the script line gave are kept.
    e.flags |= held;
    return e;
}

// Null when the main window is no frame, isn't created yet or has no active view; the callers turn
// that into a failed step.
view *active_view() {
    auto *frame = dynamic_cast<frame_window *>(main_window());
    return frame && frame->created() ? frame->get_active_view() : nullptr;
}

// The work queued for the next turns (views, posted commands, repaints).
void settle() {
    // Work done in one turn may queue more for the next, hence several turns. The count is fixed,
    // so the loop ends even if something keeps posting.
    for (int turn = 0; turn < 8; ++turn)
        do_events();
}

// Sizes the view's client area as the user would, through its frame.
bool size_view(view &v, size s) {
    if (frame_window *f = v.get_parent_frame()) {
        // The frame grows by what the client area lacks: with 780 wide now and 800 wanted, the
        // right edge moves by 20. The top left corner stays.
        rect r = f->window_rect();
        r.right += s.cx - v.client_size().cx;
        r.bottom += s.cy - v.client_size().cy;
        f->user_moved(r);
    }
    // Without a parent frame, or when the frame's layout gave another size, the view is placed
    // directly at its present corner.
    if (!(v.client_size() == s)) {
        const rect at = v.window_rect();
        v.place({at.left, at.top, at.left + s.cx, at.top + s.cy});
    }
    settle();
    // Compared only after the queued work has run, since that may lay the view out again.
    return v.client_size() == s;
}

// The report of the script file that runs, for script_report.
const std::function<void(const std::string &)> *running_report = nullptr;

// One run: the headless script set up for the file and put back afterwards.
class runner {
  public:
    // The file is kept by reference and must outlive the runner; the hooks are copied, so a
    // missing report can be filled in here. The headless script is shared, so whatever it held
    // before is cleared.
    runner(const script_file &file, const script_hooks &hooks)
        : file_(file), hooks_(hooks), s_(headless_script()) {
        if (!hooks_.report)
            hooks_.report = [](const std::string &line) {
                std::fprintf(stderr, "%s: %s\n", app_name().c_str(), line.c_str());
            };
        // The report of a run already going is kept, so that a nested run can hand it back when it
        // ends.
        outer_report_ = running_report;
        running_report = &hooks_.report;
        s_.clear();
        s_.set_in_order(false);
        s_.set_reachable_only(true);
        s_.set_failure_handler([this](const std::string &text) {
            // The first failure of a step is kept, as later ones often follow from it. The line is
            // that of the last action begun, or 0 when none has run in this step.
            if (failure_.reason.empty()) {
                failure_.line = action_line_;
                failure_.reason = text;
            }
        });
        s_.set_shown_handler([this](const shown_record &r) {
            const std::string text = shown_text(r);
            if (!text.empty())
                hooks_.report(text);
            // An error box fails the step even when its answer was scripted. The icon is a field
            // of several bits, so it is masked and compared whole: MB_ICONWARNING contains the bit
            // of MB_ICONERROR. The line stays 0, and the report names the step.
            if (r.kind == shown_kind::message && (r.type & MB_ICONMASK) == MB_ICONERROR &&
                failure_.reason.empty())
                failure_.reason = one_line(r.text);
        });
    }

    // Both handlers capture this runner and running_report points into its hooks_, so all three
    // must be let go before the members are destroyed.
    ~runner() {
        running_report = outer_report_;
        s_.clear();
        s_.set_in_order(true);
        s_.set_reachable_only(false);
        s_.set_failure_handler(nullptr);
        s_.set_shown_handler(nullptr);
    }

    bool run() {
        bool ok = true;
        // Stops at the first failed step, since the later ones build on its result. Failure and
        // action line start afresh for each step.
        for (const script_line &step : file_.steps) {
            failure_ = {};
            action_line_ = 0;
            run_step(step);
            if (!failure_.reason.empty()) {
                report_failure(step);
                ok = false;
                break;
            }
        }
        // An answer still queued means that what it was meant for never came up. That makes the
        // run fail even when every step passed.
        for (const std::string &name : s_.remaining_names()) {
            hooks_.report(name + ": scripted answer not used");
            ok = false;
        }
        return ok;
    }

  private:
    std::string source(int line) const { return file_.path + ":" + std::to_string(line); }

    // A dialog's lines come before the step that brings the dialog up.
    const script_line *line_at(int number) const {
        // Looks through the steps and the actions nested in them. An action of an earlier dialog
        // step can fail while a later step runs, so the running step alone wouldn't do.
        for (const auto &step : file_.steps) {
            if (step.number == number)
                return &step;
            for (const auto &a : step.actions)
                if (a.number == number)
                    return &a;
        }
        return nullptr;
    }

    void report_failure(const script_line &step) {
        const script_line *at = failure_.line ? line_at(failure_.line) : nullptr;
        if (!at)
            at = &step;
        hooks_.report(failure_line(file_.path, {at->number, at->text, failure_.reason}));
    }

    // Keeps a reason already recorded, for example one from an error box shown before a hook
    // threw.
    void fail(const std::string &reason) {
        if (failure_.reason.empty())
            failure_.reason = reason;
    }

    // The answer just queued names its line in the reports.
    void tag(const script_line &step) { s_.tag_last(source(step.number)); }

    // The actions of `one` go to `to`, each naming its line for the failures
    // that follow.
    template <class Entry> void append_at(Entry &to, const Entry &one, int line) {
        for (const auto &act : one.actions())
            to.then([this, line, act](auto &w) {
                // Set just before the action, so that a failure inside it names its line. The
                // action is captured by value because the scratch entry it came from is gone by
                // the time the dialog runs.
                action_line_ = line;
                act(w);
            });
    }

    // Answer verbs just queue something and return; the menu, command, mouse, key, picture and
    // save verbs act at once. An answer must therefore stand before the step that needs it. Each
    // tag comes right after its queueing call, as it marks the last answer queued.
    void run_step(const script_line &step) {
        switch (step.what) {
        case verb::menu:
            return run_menu(step);
        case verb::command:
            return run_command(step.id, "command " + std::to_string(step.id), false);
        case verb::file:
            s_.file(step.paths);
            return tag(step);
        case verb::folder:
            if (!hooks_.folder)
                return fail("this program has no folder chooser");
            hooks_.folder(s_, step.paths.front());
            return tag(step);
        case verb::color:
            step.cancel ? s_.color_cancel() : s_.color(step.color);
            return tag(step);
        // The font chooser is answered as a dialog named "Font": face and height are set, then OK
        // is pressed. All these actions carry the number of the one line they come from.
        case verb::font: {
            script scratch;
            append_at(s_.dialog("Font"),
                      scratch.dialog("")
                          .set(font_dialog::id_face, step.name)
                          .set(font_dialog::id_height, std::to_string(step.value))
                          .ok(),
                      step.number);
            return tag(step);
        }
        case verb::dialog:
            return add_dialog(step);
        case verb::window:
            return add_window(step);
        case verb::answer:
            s_.answer(step.value);
            return tag(step);
        case verb::mouse:
            return run_mouse(step);
        case verb::key:
            return run_key(step);
        case verb::picture:
            return run_picture(step);
        case verb::save:
            return guarded([&] {
                if (!hooks_.save)
                    return fail("this program saves no image");
                hooks_.save(step.paths.front());
            });
        default:
            return;
        }
    }

    // The path is only turned into an id here; run_command does the rest, with on_menu set so that
    // a refusal reads as disabled.
    void run_menu(const script_line &step) {
        window *main = main_window();
        menu *bar = main && main->created() ? main->get_menu() : nullptr;
        if (!bar)
            return fail("no main window with a menu");
        const int id = find_menu_path(*bar, step.name);
        if (id == 0)
            return fail("no menu item " + step.name);
        run_command(id, "menu item " + step.name, true);
    }

    // Routed as a click on the item or button: only when its update rule enables
    // it. A command nothing handles is none, unless a menu shows it.
    void run_command(int id, const std::string &what, bool on_menu) {
        window *main = main_window();
        if (!main || !main->created())
            return fail("no main window");
        // Both start as false, so if the query is cut short the command counts as not enabled and
        // the step fails.
        bool enabled = false, handled = false;
        dispatch([&] {
            handler_info info;
            handled = main->on_cmd_msg(id, CN_COMMAND, nullptr, &info);
            enabled = query_command_state(*main, id).enabled();
        });
        // A command line with id 900 that nothing handles gives "no command 900". If a handler
        // exists but the update rule refuses, it gives "command 900 is disabled".
        if (!enabled)
            return fail(handled || on_menu ? what + " is disabled" : "no " + what);
        main->user_command(id);
        settle();
    }

    // Nothing runs here: the actions are queued and carried out when the dialog comes up in a
    // later step.
    void add_dialog(const script_line &step) {
        dialog_entry &d = s_.dialog(step.name);
        tag(step);
        script scratch;    // each line's actions, made there first
        unsigned held = 0; // the mouse buttons down in this dialog
        for (const script_line &a : step.actions) {
            dialog_entry &one = scratch.dialog("");
            switch (a.what) {
            case verb::set:
                one.set(a.id, a.name);
                break;
            case verb::type:
                one.type(a.id, a.name);
                break;
            case verb::check:
                one.check(a.id, a.value);
                break;
            case verb::select:
                one.select(a.id, a.name);
                break;
            case verb::click:
                one.click(a.id);
                break;
            case verb::slide:
                one.slide(a.id, a.value);
                break;
            case verb::tab:
                one.tab(a.value);
                break;
            case verb::mouse:
                // Id 0 aims the event at the dialog itself, not at a control. The held buttons are
                // shared by all lines of the dialog, so a press on one control and a move on
                // another still make a drag.
                if (a.id != 0)
                    one.mouse(a.id, with_buttons(a.mouse, held));
                else
                    one.mouse(with_buttons(a.mouse, held));
                break;
            case verb::ok:
                one.ok();
                break;
            case verb::cancel:
                one.cancel();
                break;
            default:
                break;
            }
            append_at(d, one, a.number);
        }
        // A dialog without actions still gets one that notes the line, so a failure while it is up
        // points here.
        if (step.actions.empty())
            d.then([this, line = step.number](window &) { action_line_ = line; });
    }

    // Works as add_dialog does, but finds its controls by label instead of id.
    void add_window(const script_line &step) {
        fltk_entry &w = s_.fltk_window(step.name);
        tag(step);
        script scratch;
        for (const script_line &a : step.actions) {
            fltk_entry &one = scratch.fltk_window("");
            switch (a.what) {
            case verb::set:
                one.set(a.label, a.name);
                break;
            case verb::check:
                one.check(a.label, a.value != 0);
                break;
            case verb::choose:
                // A value of 0 or more chooses by index; a negative one means the line gave the
                // entry's text.
                if (a.value >= 0)
                    one.choose(a.label, a.value);
                else
                    one.choose(a.label, a.name);
                break;
            case verb::press:
                one.press(a.label, a.value);
                break;
            default:
                break;
            }
            append_at(w, one, a.number);
        }
    }

    void run_mouse(const script_line &step) {
        view *v = active_view();
        if (!v)
            return fail("no active view");
        // view_buttons_ lasts from step to step, so a drag can be written as a press, moves and a
        // release on separate lines.
        mouse_event e = with_buttons(step.mouse, view_buttons_);
        // The line's flags replace the computed ones, but the held buttons have been updated all
        // the same for later steps.
        if (step.whole_flags)
            e.flags = step.mouse.flags;
        post_mouse(*v, e);
        settle();
    }

    // A key goes down and comes up again, as a tap on the keyboard.
    void run_key(const script_line &step) {
        view *v = active_view();
        if (!v)
            return fail("no active view");
        // The release is a copy of the press with only the message changed. Both are posted before
        // the queue is run, so they arrive in that order.
        msg up = step.key;
        up.message = WM_KEYUP;
        post_key(*v, step.key);
        post_key(*v, up);
        settle();
    }

    void run_picture(const script_line &step) {
        if (!hooks_.picture)
            return fail("this program writes no pictures of its view");
        view *v = active_view();
        if (!v)
            return fail("no active view");
        const size s = step.picture;
        // A width of 0 leaves the view at the size it has.
        if (s.cx > 0 && !size_view(*v, s))
            return fail("the view could not be sized to " + std::to_string(s.cx) + " x " +
                        std::to_string(s.cy));
        guarded([&] { hooks_.picture(*v, step.paths.front()); });
    }

    // A program hook; what it throws fails the step.
    template <class F> void guarded(F f) {
        // Only these two kinds are turned into a failed step; anything else thrown passes on to
        // the caller of run_script. The message of a GenericError is a pointer that may be null,
        // hence the substitute text.
        try {
            f();
        } catch (const qor::GenericError &e) {
            fail(e.what ? e.what : "the step failed");
        } catch (const std::exception &e) {
            fail(e.what());
        }
    }

    const script_file &file_;
    script_hooks hooks_;
    script &s_;
    script_failure failure_;
    int action_line_ = 0;
    unsigned view_buttons_ = 0; // the mouse buttons down on the view
    const std::function<void(const std::string &)> *outer_report_ = nullptr;
};

} // namespace

// Usable by code that doesn't know the runner; outside a run the line is dropped.
void script_report(const std::string &line) {
    if (running_report)
        (*running_report)(line);
}

// The runner's destructor puts the headless script back, also when run throws.
bool run_script(const script_file &file, const script_hooks &hooks) {
    runner r(file, hooks);
    return r.run();
}

int find_menu_path(const menu &bar, const std::string &path) {
    return path.empty() ? 0 : find_in(bar, path);
}

} // namespace ui
