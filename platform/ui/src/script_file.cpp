// The script's text form: lines to steps, each checked whole before anything runs.
#include "ui/script_file.h"
#include "ui/common_dialogs.h"

#include "api/path_utils.h"
#include "api/string_utils.h"
#include "text_trim.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace ui {

namespace {

using verb = script_line::verb;

// Where a verb may stand.
enum place : unsigned { top = 1, in_dialog = 2, in_window = 4 };

// One row of the verb table. The places are bits, so a verb can be allowed in several: mouse has
// top | in_dialog and set has in_dialog | in_window.
struct verb_word {
    const char *word;
    verb what;
    unsigned where;
};

// parse_script matches these words with case and checks the place before parse_words reads the
// rest of the line. A new verb needs a row here and usually a case in parse_words; without one it
// is read as a control or widget line.
const verb_word verbs[] = {
    {"menu", verb::menu, top},
    {"command", verb::command, top},
    {"file", verb::file, top},
    {"folder", verb::folder, top},
    {"color", verb::color, top},
    {"font", verb::font, top},
    {"dialog", verb::dialog, top},
    {"window", verb::window, top},
    {"answer", verb::answer, top},
    {"mouse", verb::mouse, top | in_dialog},
    {"key", verb::key, top},
    {"picture", verb::picture, top},
    {"save", verb::save, top},
    {"set", verb::set, in_dialog | in_window},
    {"type", verb::type, in_dialog},
    {"check", verb::check, in_dialog | in_window},
    {"select", verb::select, in_dialog},
    {"click", verb::click, in_dialog},
    {"slide", verb::slide, in_dialog},
    {"tab", verb::tab, in_dialog},
    {"choose", verb::choose, in_window},
    {"press", verb::press, in_window},
    {"ok", verb::ok, in_dialog},
    {"cancel", verb::cancel, in_dialog},
};

// Mouse events by their word; the buttons they press or release follow from the kind.
const struct {
    const char *word;
    mouse_kind kind;
} mouse_words[] = {
    {"move", mouse_kind::move},         {"down", mouse_kind::left_down},
    {"up", mouse_kind::left_up},        {"dblclk", mouse_kind::left_double},
    {"rdown", mouse_kind::right_down},  {"rup", mouse_kind::right_up},
    {"mdown", mouse_kind::middle_down}, {"mup", mouse_kind::middle_up},
};

// Key names as the menus write them, and their longer forms.
const struct {
    const char *name;
    int key;
} key_names[] = {
    {"Backspace", VK_BACK}, {"Tab", VK_TAB},       {"Enter", VK_RETURN},  {"Return", VK_RETURN},
    {"Esc", VK_ESCAPE},     {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},   {"PgUp", VK_PRIOR},
    {"PageUp", VK_PRIOR},   {"PgDn", VK_NEXT},     {"PageDown", VK_NEXT}, {"End", VK_END},
    {"Home", VK_HOME},      {"Left", VK_LEFT},     {"Up", VK_UP},         {"Right", VK_RIGHT},
    {"Down", VK_DOWN},      {"Ins", VK_INSERT},    {"Insert", VK_INSERT}, {"Del", VK_DELETE},
    {"Delete", VK_DELETE},  {"Apps", VK_APPS},
};

// Pictures larger than this each way are refused (the whole picture is in memory).
constexpr int largest_picture = 8192;

// Blank-separated words; double quotes keep blanks inside one word. False for
// an unclosed quote.
bool split_words(const std::string &s, std::vector<std::string> &words) {
    words.clear();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        // Blanks at the end of the text must not produce an empty last word.
        if (i == s.size())
            break;
        std::string w;
        bool quoted = false;
        for (; i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t')); ++i) {
            // A quote only switches the mode and is not copied, and it may stand inside a word: a"
            // b"c gives the one word a bc. A pair of quotes with nothing between them gives an
            // empty word.
            if (s[i] == '"')
                quoted = !quoted;
            else
                w += s[i];
        }
        // The words completed before the unclosed quote stay in the list, so callers need the
        // return value to tell the difference.
        if (quoted)
            return false;
        words.push_back(w);
    }
    return true;
}

bool to_int(const std::string &s, int &v) {
    const char *end = s.data() + s.size();
    // The whole text must be a number: "-5" passes, while "+5", " 5", "12x" and numbers too large
    // for int fail. The value may still be written on failure, as "12x" stores 12, so it must not
    // be used then.
    auto r = std::from_chars(s.data(), end, v);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

bool to_int_in(const std::string &s, int &v, int lo, int hi) {
    return to_int(s, v) && v >= lo && v <= hi;
}

// A text with the double quotes round it removed.
std::string unquoted(const std::string &s) {
    // The length test keeps a single quote character from counting as both ends. Only the outer
    // pair goes; quotes further in stay.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

// The first word (a quoted one may hold blanks) and the text after it, itself
// unquoted; false for an unclosed quote.
bool first_word(const std::string &rest, std::string &word, std::string &tail) {
    size_t end = 0;
    if (!rest.empty() && rest[0] == '"') {
        end = rest.find('"', 1);
        if (end == std::string::npos)
            return false;
        // For "My box" 1 the closing quote is at index 7, so six characters form the word, and the
        // step past the quote leaves 1 as the tail.
        word = rest.substr(1, end - 1);
        ++end;
    } else {
        // Without a blank the search gives npos, and min turns that into the full length, so the
        // whole text is the word and the tail is empty.
        end = std::min(rest.find_first_of(" \t"), rest.size());
        word = rest.substr(0, end);
    }
    tail = unquoted(detail::trim_blanks(rest.substr(end)));
    return true;
}

// "Ctrl+Shift+Del", "F5", "A": the key and its modifiers; false for no key.
bool parse_key(const std::string &text, msg &m) {
    std::string rest = text;
    m = {};
    const struct {
        const char *prefix;
        unsigned modifier;
    } modifiers[] = {{"Ctrl+", FCONTROL}, {"Shift+", FSHIFT}, {"Alt+", FALT}};
    // Passes repeat until no prefix fits, so modifiers may come in any order and case:
    // "shift+CTRL+del" ends with both modifiers and "del" as the rest.
    for (bool found = true; found;) {
        found = false;
        for (const auto &p : modifiers) {
            const std::string prefix = p.prefix;
            // Something must remain after the prefix; "Ctrl+" alone is not stripped and ends as an
            // unknown key.
            if (rest.size() > prefix.size() &&
                same_ascii_case(rest.substr(0, prefix.size()), prefix)) {
                m.modifiers |= p.modifier;
                rest.erase(0, prefix.size());
                found = true;
            }
        }
    }
    // Keys with Alt arrive as WM_SYSKEYDOWN, which accel_table::translate accepts alongside
    // WM_KEYDOWN.
    m.message = (m.modifiers & FALT) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // The cast matters because isalnum must not be given a negative char. A longer text gives 0,
    // which is not alphanumeric, so it falls through to the names below.
    const unsigned char c = rest.size() == 1 ? static_cast<unsigned char>(rest[0]) : 0;
    if (std::isalnum(c)) {
        m.key = std::toupper(c);
        return true;
    }
    // F1 to F24 follow VK_F1 in sequence, so "F5" gives VK_F1 + 4. A lone "F" was already taken as
    // the letter.
    int f = 0;
    if (rest.size() > 1 && (rest[0] == 'F' || rest[0] == 'f') &&
        to_int_in(rest.substr(1), f, 1, 24)) {
        m.key = VK_F1 + f - 1;
        return true;
    }
    for (const auto &k : key_names)
        if (same_ascii_case(rest, k.name)) {
            m.key = k.key;
            return true;
        }
    return false;
}

// mouse VERB [ID] X Y [shift] [ctrl]; the id only inside a dialog. On the view
// a third number is the whole flag word: mouse VERB X Y [FLAGS].
std::string parse_mouse(const std::vector<std::string> &words, bool in_dlg, script_line &out) {
    const std::string usage = in_dlg ? "mouse takes a verb, [a control id,] X, Y"
                                     : "mouse takes a verb, X, Y, [the flag word]";
    bool known = false;
    for (const auto &m : mouse_words)
        if (!words.empty() && words[0] == m.word) {
            out.mouse.kind = m.kind;
            known = true;
        }
    if (!known)
        return "mouse takes move, down, up, rdown, rup, mdown, mup or dblclk";
    // Counts the leading numbers after the verb, three at most. The count alone tells which form
    // of the line was written.
    size_t numbers = 0;
    int v[3] = {0, 0, 0};
    while (numbers < 3 && 1 + numbers < words.size() && to_int(words[1 + numbers], v[numbers]))
        ++numbers;
    if (numbers < 2)
        return usage + " and then shift or ctrl";
    // In a dialog, "down 1001 5 6 shift" means control 1001 at point (5, 6), while "down 5 6"
    // leaves the id at 0 and gives just the point. Outside a dialog the third number is not an id.
    const bool with_id = numbers == 3 && in_dlg;
    out.id = with_id ? v[0] : 0;
    out.mouse.pt = with_id ? point{v[1], v[2]} : point{v[0], v[1]};
    if (numbers == 3 && !in_dlg) {
        // A flag word already holds the whole state, so shift or ctrl after it is refused, as is a
        // negative number.
        if (v[2] < 0 || 1 + numbers < words.size())
            return usage + ", the flag word alone";
        out.mouse.flags = unsigned(v[2]);
        out.whole_flags = true;
    }
    for (size_t i = 1 + numbers; i < words.size(); ++i) {
        if (words[i] == "shift")
            out.mouse.flags |= MK_SHIFT;
        else if (words[i] == "ctrl")
            out.mouse.flags |= MK_CONTROL;
        else
            return usage + " and then shift or ctrl";
    }
    return "";
}

// A dialog line: the control id first, then the verb's own words.
std::string parse_control(const std::string &head, const std::string &rest, script_line &out) {
    // For 1001 "My text" the id is 1001 and the name becomes My text. With no blank the id takes
    // everything and the name is empty.
    const auto blank = rest.find_first_of(" \t");
    const std::string id = rest.substr(0, blank);
    out.name = blank == std::string::npos ? "" : unquoted(detail::trim_blanks(rest.substr(blank)));
    if (!to_int(id, out.id))
        return head + " needs a control id first";
    switch (out.what) {
    case verb::check:
        return to_int_in(out.name, out.value, 0, 1) ? "" : "check takes a control id and 0 or 1";
    case verb::select:
        return out.name.empty() ? "select needs a control id and an item" : "";
    case verb::click:
        return out.name.empty() ? "" : "click takes a control id alone";
    case verb::slide:
        return to_int(out.name, out.value) ? "" : "slide takes a control id and a position";
    // What remains is set and type, where any text is accepted, an empty one included.
    default:
        return "";
    }
}

// A window line: the widget's label first (quoted when it holds blanks).
std::string parse_widget(const std::string &head, const std::string &rest, script_line &out) {
    if (rest.empty() || !first_word(rest, out.label, out.name))
        return head + " needs a widget label first";
    switch (out.what) {
    case verb::check:
        return to_int_in(out.name, out.value, 0, 1) ? "" : "check takes a label and 0 or 1";
    // A value of -1 tells the user of the step to match by text. The reset is needed because a
    // failed conversion can leave a number behind: "70000" is above the limit and is therefore
    // taken as text.
    case verb::choose:
        // A number is the item's 0-based index, anything else its text.
        if (!to_int_in(out.name, out.value, 0, 0xFFFF))
            out.value = -1;
        return out.name.empty() ? "choose needs a label and an item" : "";
    case verb::press:
        // The count may be left out and is then 1.
        out.value = 1;
        return out.name.empty() || to_int_in(out.name, out.value, 1, 1000)
                   ? ""
                   : "press takes a label and a count from 1";
    default:
        return "";
    }
}

// The verb's line from its words; an empty text on success.
std::string parse_words(const std::string &head, const std::string &rest, unsigned where,
                        const std::string &path, script_line &out) {
    std::vector<std::string> words;
    // The split is done for all verbs, but its result counts only where words are needed. A menu
    // path or dialog caption is taken from the raw text, so quotes in it are kept and an unclosed
    // one is no error.
    const bool split = split_words(rest, words);
    switch (out.what) {
    case verb::menu:
    case verb::dialog:
        out.name = rest;
        return rest.empty() ? head + " needs a " + (out.what == verb::menu ? "path" : "caption")
                            : "";
    case verb::window:
        out.name = unquoted(rest);
        return out.name.empty() ? "window needs a label" : "";
    case verb::file:
    case verb::folder:
    case verb::save:
        // Only file may name several paths; folder and save take exactly one, quoted if it holds
        // blanks.
        if (!split || words.empty() || (out.what != verb::file && words.size() != 1))
            return head + (out.what == verb::file ? " needs one or more paths" : " needs one path");
        for (const auto &w : words)
            out.paths.push_back(full_file_path(w, path));
        return "";
    case verb::picture:
        if (!split || (words.size() != 1 && words.size() != 3))
            return "picture needs a path, or a path, a width and a height";
        // The path goes through full_file_path with the script's own path, like those of file,
        // folder and save.
        out.paths.push_back(full_file_path(words[0], path));
        if (words.size() == 3 && (!to_int_in(words[1], out.picture.cx, 1, largest_picture) ||
                                  !to_int_in(words[2], out.picture.cy, 1, largest_picture)))
            return "picture width and height take 1 to " + std::to_string(largest_picture);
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
    case verb::command:
        // Command ids start at 1, as 0 stands for "no command" elsewhere, for instance in
        // accel_table::translate.
        return to_int_in(rest, out.id, 1, 0xFFFF) ? "" : "command takes a command id";
    case verb::color: {
        int c[3] = {0, 0, 0};
        // On cancel the colour is left as it was, and only the flag counts.
        out.cancel = rest == "cancel";
        if (out.cancel)
            return "";
        if (words.size() != 3 || !to_int_in(words[0], c[0], 0, 255) ||
            !to_int_in(words[1], c[1], 0, 255) || !to_int_in(words[2], c[2], 0, 255))
            return "color takes red, green and blue from 0 to 255, or cancel";
        out.color = rgb(c[0], c[1], c[2]);
        return "";
    }
    case verb::font: {
        // The size is what follows the last blank, so a face with blanks needs no quotes: "Courier
        // New 12" gives the face Courier New and the size 12. With no blank the face stays empty
        // and the line is refused.
        const auto blank = rest.find_last_of(" \t");
        out.name =
            blank == std::string::npos ? "" : unquoted(detail::trim_blanks(rest.substr(0, blank)));
        if (out.name.empty() || !to_int_in(rest.substr(blank + 1), out.value, 1, 1000))
            return "font needs a face and a size";
        return "";
    }
    case verb::mouse:
        return split ? parse_mouse(words, where == in_dialog, out) : "mouse: unclosed quote";
    case verb::key:
        out.name = rest;
        return parse_key(rest, out.key) ? "" : "no key \"" + rest + "\"";
    case verb::ok:
    case verb::cancel:
        return rest.empty() ? "" : head + " takes nothing after it";
    case verb::tab:
        return to_int_in(rest, out.value, 0, 1000) ? "" : "tab takes a page number from 0";
    default:
        // Verbs such as set and check are allowed in both blocks, so the open block decides
        // whether a label or a control id comes first.
        return where == in_window ? parse_widget(head, rest, out) : parse_control(head, rest, out);
    }
}

// The block the indented lines go to.
struct open_block {
    unsigned kind = 0; // in_dialog, in_window or 0
    const char *name() const { return kind == in_window ? "window" : "dialog"; }
};

} // namespace

bool parse_script(const std::string &text, const std::string &path, script_file &out,
                  script_failure &failure) {
    out = {};
    out.path = path;
    std::istringstream in(text);
    std::string raw;
    open_block block;
    for (int number = 1; std::getline(in, raw); ++number) {
        // Lines ending in CR LF keep the CR after getline; without this it would end up in the
        // step's text.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = detail::trim_blanks(raw);
        // Blank lines and comments are skipped but still counted in the line number, and they do
        // not close an open block.
        if (line.empty() || line[0] == '#')
            continue;
        // Taken from the raw line, because trimming has removed the indent. The line is known not
        // to be empty here.
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        const auto blank = line.find_first_of(" \t");
        const std::string head = line.substr(0, blank);
        const std::string rest =
            blank == std::string::npos ? "" : detail::trim_blanks(line.substr(blank));
        script_line step;
        step.number = number;
        step.text = line;
        const verb_word *v = nullptr;
        for (const auto &w : verbs)
            if (head == w.word)
                v = &w;
        std::string problem;
        // An indented line stands in the open block, or in 0 when none is open; any other line
        // stands at the top. The checks below report the first thing wrong, from an unknown word
        // to a verb in the wrong place.
        const unsigned where = indented ? block.kind : unsigned(top);
        if (!v)
            problem = "unknown step \"" + head + "\"";
        else if (indented && !(v->where & (in_dialog | in_window)))
            problem = head + " is no " + block.name() + " action (indented)";
        else if (indented && block.kind == 0)
            problem = head + " follows no open " +
                      ((v->where & in_dialog) && (v->where & in_window) ? "dialog or window"
                       : (v->where & in_window)                         ? "window"
                                                                        : "dialog");
        else if (indented && !(v->where & block.kind))
            problem = head + " is no " + block.name() + " action (indented)";
        else if (!indented && !(v->where & top))
            problem = head + " belongs indented under a " +
                      ((v->where & in_dialog) ? "dialog" : "window") + " line";
        // The verb's own words are read only once the verb is known and allowed here, so v is not
        // null at this point.
        if (problem.empty()) {
            step.what = v->what;
            problem = parse_words(head, rest, where, path, step);
        }
        if (!problem.empty()) {
            // Parsing stops at the first bad line. The steps before it remain in the result, so
            // callers must go by the return value.
            failure = {number, line, "cannot parse the line: " + problem};
            return false;
        }
        if (indented) {
            // An open block means the last top step is its dialog or window line, so there is
            // always a step to attach to. After ok or cancel the block is closed, and a further
            // indented line is an error.
            out.steps.back().actions.push_back(step);
            if (step.what == verb::ok || step.what == verb::cancel)
                block.kind = 0;
        } else {
            // A new top line replaces the block: dialog and window open one, other verbs close
            // whatever was open.
            block.kind = step.what == verb::dialog   ? unsigned(in_dialog)
                         : step.what == verb::window ? unsigned(in_window)
                                                     : 0u;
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
    // An empty file gives an empty text, which parses as a script without steps.
    text << in.rdbuf();
    return parse_script(text.str(), path, out, failure);
}

std::string failure_line(const std::string &path, const script_failure &f) {
    // A failure without a line already names the file in its reason. Otherwise the parts are
    // joined, as in: a.txt:3: tab x: cannot parse the line: tab takes a page number from 0.
    if (f.line == 0)
        return f.reason;
    return path + ":" + std::to_string(f.line) + ": " + f.step + ": " + f.reason;
}

} // namespace ui
