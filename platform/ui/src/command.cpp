/*
 * Keeps the prompt and tooltip strings of commands and routes command messages to handlers. A
 * cmd_target holds two lists of id ranges, one for commands and one for state updates; on_cmd_msg
 * searches the list chosen by the message code and runs the first match through dispatch. It can
 * also just report which target would handle a command, and query_command_state uses this to
 * disable commands that nobody handles.
 */
#include "ui/command.h"
#include "ui/dispatcher.h"

#include <map>

namespace ui {

namespace {

// Each text is a prompt, optionally followed by a newline and a tooltip; prompt_of and tooltip_of
// split it there.
std::map<int, std::string> &strings() {
    static std::map<int, std::string> table{
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        {ID_FILE_NEW, "Start a new document\nNew"},
        {ID_FILE_OPEN, "Open a document from a file\nOpen"},
        {ID_FILE_CLOSE, "Close the document\nClose"},
        {ID_FILE_SAVE, "Save the document\nSave"},
        {ID_FILE_SAVE_AS, "Save the document under another name\nSave As"},
        {ID_FILE_PAGE_SETUP, "Set the page margins\nPage Setup"},
        {ID_FILE_PRINT_SETUP, "Set the page margins\nPrint Setup"},
        {ID_FILE_PRINT, "Print the document to a PDF file\nPrint"},
        {ID_FILE_PRINT_PREVIEW, "Show the printed pages\nPrint Preview"},
        {ID_FILE_MRU_FILE1, "Open this document"},
        {ID_EDIT_COPY, "Copy the selection to the clipboard\nCopy"},
        {ID_EDIT_CUT, "Move the selection to the clipboard\nCut"},
        {ID_EDIT_PASTE, "Insert what the clipboard holds\nPaste"},
        {ID_EDIT_UNDO, "Take back the last change\nUndo"},
        {ID_APP_ABOUT, "Show the program's version and this machine's facts\nAbout"},
        {ID_APP_EXIT, "End the program; asks to save changes\nExit"},
        {ID_HELP_FINDER, "Show the help topics\nHelp Topics"},
        {ID_HELP, "Help on the current command\nHelp"},
        {ID_CONTEXT_HELP, "Help on the next command or window clicked\nHelp"},
        {ID_VIEW_TOOLBAR, "Show or hide the tool bars\nToolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nStatus Bar"},
    };
    return table;
}

} // namespace

// Replaces a built-in text as well as adding a new one.
void set_string(int id, const std::string &text) {
    strings()[id] = text;
}

std::string load_string(int id) {
    auto it = strings().find(id);
    return it == strings().end() ? std::string() : it->second;
}

// Without a newline find gives npos and substr takes the whole text, so "Ready" is its own prompt.
std::string prompt_of(int id) {
    std::string s = load_string(id);
    return s.substr(0, s.find('\n'));
}

// "Start a new document\nNew" gives "New"; a text without a newline has no tooltip.
std::string tooltip_of(int id) {
    std::string s = load_string(id);
    size_t nl = s.find('\n');
    return nl == std::string::npos ? std::string() : s.substr(nl + 1);
}

// The flag records that a handler made a choice, which the value alone cannot show when it equals
// the initial one.
void cmd_ui::enable(bool on) {
    enabled_ = on;
    enable_changed_ = true;
}

void cmd_ui::set_check(int state) {
    check_ = state;
    check_changed_ = true;
}

void cmd_ui::set_text(const std::string &text) {
    text_ = text;
    text_changed_ = true;
}

// Stored as a range of one id. An empty handler still occupies the entry, so the command counts as
// handled and does nothing.
void cmd_target::on_command(int id, command_handler h) {
    on_command_range(id, id, [h = std::move(h)](int) {
        if (h)
            h();
    });
}

// Only an entry with exactly the same bounds is replaced. Overlapping ranges stay side by side,
// and the one registered earlier wins in on_cmd_msg.
void cmd_target::on_command_range(int first, int last, range_handler h) {
    for (auto &e : commands_)
        if (e.first == first && e.last == last) {
            e.h = std::move(h);
            return;
        }
    commands_.push_back({first, last, std::move(h)});
}

void cmd_target::on_update(int id, update_handler h) {
    on_update_range(id, id, [h = std::move(h)](cmd_ui &ui, int) {
        if (h)
            h(ui);
    });
}

void cmd_target::on_update_range(int first, int last, std::function<void(cmd_ui &, int)> h) {
    for (auto &e : updates_)
        if (e.first == first && e.last == last) {
            e.h = std::move(h);
            return;
        }
    updates_.push_back({first, last, std::move(h)});
}

bool cmd_target::has_command_handler(int id) const {
    for (const auto &e : commands_)
        if (id >= e.first && id <= e.last)
            return true;
    return false;
}

// The result tells whether an entry covers the id, not how the handler fared. A null ui on an
// update message asks just that and runs nothing.
bool cmd_target::on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) {
    if (code == CN_UPDATE_COMMAND_UI) {
        for (const auto &e : updates_)
            if (id >= e.first && id <= e.last) {
                if (ui) {
                    auto h = e.h; // the handler may change the map
                    dispatch([&] { h(*ui, id); });
                }
                return true;
            }
        return false;
    }
    if (code != CN_COMMAND)
        return false;
    for (const auto &e : commands_)
        if (id >= e.first && id <= e.last) {
            // With info given this is a question only: the target is reported and the handler does
            // not run.
            if (info) {
                info->target = this;
                return true;
            }
            // Copied because the handler may register commands, which can move or replace the
            // entry being run.
            auto h = e.h;
            dispatch([&] { h(id); });
            return true;
        }
    return false;
}

// An update handler decides alone if there is one. Otherwise the state stays as constructed when
// some target handles the command, and is disabled when none does.
cmd_ui query_command_state(cmd_target &route, int id) {
    cmd_ui ui(id);
    if (route.on_cmd_msg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr))
        return ui;
    handler_info info;
    if (!route.on_cmd_msg(id, CN_COMMAND, nullptr, &info))
        ui.enable(false);
    return ui;
}

} // namespace ui
