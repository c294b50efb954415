#pragma once

#include "ui/export.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

// Standard command identifiers of the framework.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PAGE_SETUP = 57605;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_FILE_MRU_FILE1 = 57616; // "Recent File"; entries 57616 .. 57631
constexpr int ID_FILE_MRU_LAST = 57631;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_INDEX = 57666;
constexpr int ID_HELP_FINDER = 57667;
constexpr int ID_HELP_USING = 57668;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP = 57670;
constexpr int ID_DEFAULT_HELP = 57671;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
constexpr int ID_SEPARATOR = 0;
// Strings of the framework: the application title and the idle status text.
constexpr int AFX_IDS_APP_TITLE = 57344;
constexpr int AFX_IDS_IDLEMESSAGE = 57345;

// Help commands of win_help and the offsets of its context data.
constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_QUIT = 0x0002;
constexpr unsigned HELP_INDEX = 0x0003;
constexpr unsigned HELP_HELPONHELP = 0x0004;
constexpr unsigned HELP_FINDER = 0x000B;
constexpr unsigned long HID_BASE_COMMAND = 0x10000;
constexpr unsigned long HID_BASE_RESOURCE = 0x20000;

// Notification codes of on_cmd_msg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// The string table: a command's "prompt\ntooltip" and the framework's texts.
// Programs put their strings here at start-up; an absent id gives "".
UI_API void set_string(int id, const std::string &text);
UI_API std::string load_string(int id);
// The part before the first '\n' (the status prompt) and after it (the tooltip).
UI_API std::string prompt_of(int id);
UI_API std::string tooltip_of(int id);

// The state a menu item or tool bar button asks for before it is shown.
class UI_API cmd_ui {
  public:
    explicit cmd_ui(int id) : id_(id) {}
    int id() const { return id_; }

    void enable(bool on = true);
    void set_check(int state = 1);
    void set_text(const std::string &text);

    bool enabled() const { return enabled_; }
    int checked() const { return check_; }
    const std::string &text() const { return text_; }
    bool enable_changed() const { return enable_changed_; }
    bool check_changed() const { return check_changed_; }
    bool text_changed() const { return text_changed_; }

  private:
    int id_;
    bool enabled_ = true;
    int check_ = 0;
    std::string text_;
    bool enable_changed_ = false;
    bool check_changed_ = false;
    bool text_changed_ = false;
};

// Filled by a handler query: the target that would run the command.
struct handler_info {
    class cmd_target *target = nullptr;
};

// Anything that handles commands: a message map of command and update handlers,
// searched by on_cmd_msg. Frames route further (view, document, frame, application).
class UI_API cmd_target {
  public:
    cmd_target() = default;
    virtual ~cmd_target() = default;
    cmd_target(const cmd_target &) = delete;
    cmd_target &operator=(const cmd_target &) = delete;

    using command_handler = std::function<void()>;
    using range_handler = std::function<void(int id)>;
    using update_handler = std::function<void(cmd_ui &)>;

    // One handler per id (a later one replaces an earlier one).
    void on_command(int id, command_handler h);
    void on_command_range(int first, int last, range_handler h);
    void on_update(int id, update_handler h);
    void on_update_range(int first, int last, std::function<void(cmd_ui &, int id)> h);

    // code CN_COMMAND: with info set, only answers whether a handler exists (and
    // fills info); without, runs the handler in the dispatcher. CN_UPDATE_COMMAND_UI:
    // runs the update handler on ui. True when handled. Overrides claim ids of
    // their own and call the base for the rest.
    virtual bool on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info);

    // Only this target's own map (no routing).
    bool has_command_handler(int id) const;

  private:
    struct command_entry {
        int first, last;
        range_handler h;
    };
    struct update_entry {
        int first, last;
        std::function<void(cmd_ui &, int)> h;
    };
    std::vector<command_entry> commands_;
    std::vector<update_entry> updates_;
};

// The state of a command as a menu or tool bar shows it: the update handlers of
// the route decide; without an update handler, an item without a command
// handler is disabled.
UI_API cmd_ui query_command_state(cmd_target &route, int id);

} // namespace ui
