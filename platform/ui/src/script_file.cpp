#include "ui/script_file.h"
#include "ui/dispatcher.h"
#include "ui/events.h"
#include "ui/framework.h"
#include "ui/menu.h"
#include "ui/script.h"
#include "ui/window.h"

#include "api/generic_error.h"
#include "api/path_utils.h"
#include "text_trim.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

namespace ui {

namespace {

using verb = script_line::verb;

// Blank-separated words; double quotes keep blanks inside one word. False for
// an unclosed quote.
bool split_words(const std::string &s, std::vector<std::string> &words) {
    words.clear();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i == s.size())
            break;
        std::string w;
        bool quoted = false;
        for (; i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t')); ++i) {
            if (s[i] == '"')
                quoted = !quoted;
            else
                w += s[i];
        }
        if (quoted)
            return false;
        words.push_back(w);
    }
    return true;
}

bool to_int(const std::string &s, int &v) {
    const char *end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

// The verb's line from its words; an empty text on success.
std::string parse_words(const std::string &head, const std::string &rest, const std::string &path,
                        script_line &out) {
    static const struct {
        const char *word;
        verb what;
    } verbs[] = {{"menu", verb::menu},     {"file", verb::file},     {"folder", verb::folder},
                 {"dialog", verb::dialog}, {"answer", verb::answer}, {"save", verb::save},
                 {"set", verb::set},       {"check", verb::check},   {"select", verb::select},
                 {"ok", verb::ok},         {"cancel", verb::cancel}};
    bool known = false;
    for (const auto &v : verbs)
        if (head == v.word) {
            out.what = v.what;
            known = true;
        }
    if (!known)
        return "unknown step \"" + head + "\"";

    std::vector<std::string> words;
    const bool split = split_words(rest, words);
    switch (out.what) {
    case verb::menu:
    case verb::dialog:
        out.name = rest;
        return rest.empty() ? head + " needs a " + (out.what == verb::menu ? "path" : "caption")
                            : "";
    case verb::file:
    case verb::folder:
    case verb::save:
        if (!split || words.empty() || (out.what != verb::file && words.size() != 1))
            return head + (out.what == verb::file ? " needs one or more paths" : " needs one path");
        for (const auto &w : words)
            out.paths.push_back(full_file_path(w, path));
        return "";
    case verb::answer: {
        static const struct {
            const char *word;
            int button;
        } buttons[] = {{"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
        for (const auto &b : buttons)
            if (rest == b.word) {
                out.value = b.button;
                return "";
            }
        return "answer takes yes, no, ok or cancel";
    }
    case verb::set:
    case verb::check:
    case verb::select: {
        const auto blank = rest.find_first_of(" \t");
        const std::string id = rest.substr(0, blank);
        out.name = blank == std::string::npos ? "" : detail::trim_blanks(rest.substr(blank));
        if (out.name.size() >= 2 && out.name.front() == '"' && out.name.back() == '"')
            out.name = out.name.substr(1, out.name.size() - 2);
        if (!to_int(id, out.id))
            return head + " needs a control id first";
        if (out.what == verb::check &&
            (!to_int(out.name, out.value) || (out.value != 0 && out.value != 1)))
            return "check takes a control id and 0 or 1";
        if (out.what == verb::select && out.name.empty())
            return "select needs a control id and an item";
        return "";
    }
    case verb::ok:
    case verb::cancel:
        return rest.empty() ? "" : head + " takes nothing after it";
    }
    return "";
}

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

std::string answer_text(int b) {
    const char *name = button_name(b);
    return name ? name : std::to_string(b);
}

// A message box's text on one line.
std::string one_line(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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
        if (name.empty())
            continue;
        if (it.popup) {
            if (rest.size() > name.size() && rest.compare(0, name.size(), name) == 0 &&
                rest[name.size()] == '/')
                if (int id = find_in(*it.popup, rest.substr(name.size() + 1)))
                    return id;
        } else if (rest == name) {
            return it.id;
        }
    }
    return 0;
}

// One run: the headless script set up for the file and put back afterwards.
class runner {
  public:
    runner(const script_file &file, const script_hooks &hooks)
        : file_(file), hooks_(hooks), s_(headless_script()) {
        if (!hooks_.report)
            hooks_.report = [](const std::string &line) {
                std::fprintf(stderr, "%s: %s\n", app_name().c_str(), line.c_str());
            };
        s_.clear();
        s_.set_in_order(false);
        s_.set_failure_handler([this](const std::string &text) {
            if (failure_.reason.empty()) {
                failure_.line = action_line_;
                failure_.reason = text;
            }
        });
        s_.set_shown_handler([this](const shown_record &r) {
            const std::string text = shown_text(r);
            if (!text.empty())
                hooks_.report(text);
            if (r.kind == shown_kind::message && (r.type & MB_ICONMASK) == MB_ICONERROR &&
                failure_.reason.empty())
                failure_.reason = one_line(r.text);
        });
    }

    ~runner() {
        s_.clear();
        s_.set_in_order(true);
        s_.set_failure_handler(nullptr);
        s_.set_shown_handler(nullptr);
    }

    bool run() {
        bool ok = true;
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

    void fail(const std::string &reason) {
        if (failure_.reason.empty())
            failure_.reason = reason;
    }

    void run_step(const script_line &step) {
        switch (step.what) {
        case verb::menu:
            run_menu(step);
            break;
        case verb::file:
            s_.file(step.paths);
            s_.tag_last(source(step.number));
            break;
        case verb::folder:
            if (!hooks_.folder)
                return fail("this program has no folder chooser");
            hooks_.folder(s_, step.paths.front());
            s_.tag_last(source(step.number));
            break;
        case verb::dialog:
            add_dialog(step);
            break;
        case verb::answer:
            s_.answer(step.value);
            s_.tag_last(source(step.number));
            break;
        case verb::save:
            run_save(step);
            break;
        default:
            break;
        }
    }

    void run_menu(const script_line &step) {
        window *main = main_window();
        menu *bar = main && main->created() ? main->get_menu() : nullptr;
        if (!bar)
            return fail("no main window with a menu");
        const int id = find_menu_path(*bar, step.name);
        if (id == 0)
            return fail("no menu item " + step.name);
        bool enabled = false;
        dispatch([&] { enabled = query_command_state(*main, id).enabled(); });
        if (!enabled)
            return fail("menu item " + step.name + " is disabled");
        main->user_command(id);
        // Work the command queued for the next turns (views, posted commands).
        for (int turn = 0; turn < 8; ++turn)
            do_events();
    }

    void add_dialog(const script_line &step) {
        auto tag = [this](int line) { return [this, line](window &) { action_line_ = line; }; };
        dialog_entry &d = s_.dialog(step.name);
        s_.tag_last(source(step.number));
        d.then(tag(step.number));
        for (const script_line &a : step.actions) {
            d.then(tag(a.number));
            switch (a.what) {
            case verb::set:
                d.set(a.id, a.name);
                break;
            case verb::check:
                d.check(a.id, a.value);
                break;
            case verb::select:
                d.select(a.id, a.name);
                break;
            case verb::ok:
                d.ok();
                break;
            case verb::cancel:
                d.cancel();
                break;
            default:
                break;
            }
        }
    }

    void run_save(const script_line &step) {
        if (!hooks_.save)
            return fail("this program saves no image");
        try {
            hooks_.save(step.paths.front());
        } catch (const qor::GenericError &e) {
            fail(e.what ? e.what : "the image was not saved");
        } catch (const std::exception &e) {
            fail(e.what());
        }
    }

    const script_file &file_;
    script_hooks hooks_;
    script &s_;
    script_failure failure_;
    int action_line_ = 0;
};

} // namespace

bool parse_script(const std::string &text, const std::string &path, script_file &out,
                  script_failure &failure) {
    out = {};
    out.path = path;
    std::istringstream in(text);
    std::string raw;
    bool block_open = false; // the last step is a dialog still taking lines
    for (int number = 1; std::getline(in, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = detail::trim_blanks(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        const auto blank = line.find_first_of(" \t");
        const std::string head = line.substr(0, blank);
        const std::string rest =
            blank == std::string::npos ? "" : detail::trim_blanks(line.substr(blank));
        script_line step;
        step.number = number;
        step.text = line;
        std::string problem = parse_words(head, rest, path, step);
        const bool action = step.what >= verb::set;
        if (problem.empty() && action && !indented)
            problem = head + " belongs indented under a dialog line";
        else if (problem.empty() && indented && !action)
            problem = head + " is no dialog action (indented)";
        else if (problem.empty() && action && !block_open)
            problem = head + " follows no open dialog";
        if (!problem.empty()) {
            failure = {number, line, "cannot parse the line: " + problem};
            return false;
        }
        if (action) {
            out.steps.back().actions.push_back(step);
            block_open = step.what != verb::ok && step.what != verb::cancel;
        } else {
            block_open = step.what == verb::dialog;
            out.steps.push_back(std::move(step));
        }
    }
    return true;
}

bool read_script(const std::string &path, script_file &out, script_failure &failure) {
    std::ifstream in(path, std::ios::binary);
    if (!in || is_directory(path)) {
        failure = {0, {}, "cannot read the script " + path};
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_script(text.str(), path, out, failure);
}

bool run_script(const script_file &file, const script_hooks &hooks) {
    runner r(file, hooks);
    return r.run();
}

std::string failure_line(const std::string &path, const script_failure &f) {
    if (f.line == 0)
        return f.reason;
    return path + ":" + std::to_string(f.line) + ": " + f.step + ": " + f.reason;
}

int find_menu_path(const menu &bar, const std::string &path) {
    return path.empty() ? 0 : find_in(bar, path);
}

} // namespace ui
