#pragma once

// The text form of the headless script, so that a program can be driven from
// a file. One step a line; a line starting with '#' is a comment:
//   menu Top/Sub/Item        the command of a menu item (texts without '&', the
//                            key text and the "# " of a plug-in operation)
//   command ID               a command by its id (tool bar buttons, accelerators)
//   file PATH...             answers the next file dialog
//   folder PATH              answers the next folder chooser
//   color R G B | cancel     answers the next colour chooser
//   font NAME SIZE           answers the next font chooser
//   dialog CAPTION           answers the next dialog of that caption with the
//     set ID TEXT            indented lines under it, which end with ok or
//     type ID TEXT           cancel (none: the dialog is accepted); `type`
//     check ID 0|1           types key by key where `set` sets the text, `tab`
//     select ID ITEM         shows a page of a property sheet, `mouse` works
//     click ID               on the dialog in the client pixels of a control
//     slide ID POS           (or of the dialog without an id)
//     tab N
//     mouse VERB [ID] X Y [shift] [ctrl]
//     ok | cancel
//   window LABEL             answers the next FLTK window of that label with
//     set "LABEL" VALUE      the indented lines under it (widgets by label;
//     check "LABEL" 0|1      ITEM: an item's text or its 0-based index; N:
//     choose "LABEL" ITEM    the N-th button of that label)
//     press "LABEL" [N]
//   answer yes|no|ok|cancel  answers the next message box
//   mouse VERB X Y [shift] [ctrl]  the mouse on the active view, in its client
//                            pixels: VERB move, down, up, rdown, rup, mdown, mup
//                            or dblclk; the buttons held since their press go
//                            with every later event
//   mouse VERB X Y FLAGS     the same with the whole MK_ flag word as given
//                            (5: left and Shift), buttons held or not
//   key NAME                 a key pressed on the active view ("Ctrl+Z", "Delete")
//   picture PATH [W H]       a PNG of the active view (first sized to W x H)
//   save PATH                writes the program's active image
// Relative paths are taken from the script's folder. Answers wait for the
// thing of their kind that the next menu steps bring up.
#include "ui/export.h"
#include "ui/menu.h"
#include "ui/types.h"
#include "ui/window.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class script;
class view;

struct script_line {
    enum class verb {
        menu,
        command,
        file,
        folder,
        color,
        font,
        dialog,
        window,
        answer,
        mouse,
        key,
        picture,
        save,
        // Indented under a dialog or a window.
        set,
        type,
        check,
        select,
        click,
        slide,
        tab,
        choose,
        press,
        ok,
        cancel,
    };
    verb what = verb::menu;
    int number = 0;    // 1-based line number in the file
    std::string text;  // the line without its indentation, for the reports
    std::string name;  // menu path, caption, label, item, text, key or font face
    std::string label; // window lines: the widget
    std::vector<std::string> paths;
    int id = 0;          // the control (0: a dialog's mouse without one), the command
    int value = 0;       // check: 0 or 1; answer: the button (IDYES ...); tab: the page;
                         // slide: the position; press: the count; font: the size;
                         // choose: the item's index, -1 when it is named by its text
    bool cancel = false; // color cancel
    colorref color = 0;  // color R G B
    mouse_event mouse;   // mouse: kind, point, MK_SHIFT and MK_CONTROL
    bool whole_flags = false; // mouse: its flags are the whole word
    msg key;             // key: the key and its modifiers
    size picture;        // picture: 0 x 0 keeps the view's size
    std::vector<script_line> actions; // dialog, window: their indented lines
};

struct script_file {
    std::string path; // as given, for the reports
    std::vector<script_line> steps;
};

// Why a line or step failed.
struct script_failure {
    int line = 0;
    std::string step;
    std::string reason;
};

// "<path>:<line>: <step>: <reason>", or the reason alone without a line.
UI_API std::string failure_line(const std::string &path, const script_failure &f);

// Parses the text; false with the first line that cannot be parsed. Relative
// paths are resolved against the folder of `path`.
UI_API bool parse_script(const std::string &text, const std::string &path, script_file &out,
                         script_failure &failure);
// Reads and parses the file (an unreadable file fails at line 0).
UI_API bool read_script(const std::string &path, script_file &out, script_failure &failure);

// What the program adds to the framework's steps.
struct script_hooks {
    // Writes the active image; throws the core's errors.
    std::function<void(const std::string &path)> save;
    // Puts the answer of a folder chooser into the headless script.
    std::function<void(script &, const std::string &folder)> folder;
    // Writes a PNG of the view as the program draws it, at its client size;
    // throws the core's errors.
    std::function<void(view &, const std::string &path)> picture;
    // Each report line (default: stderr, after the program's name).
    std::function<void(const std::string &line)> report;
};

// Runs the steps in order on the main window with the headless backend,
// stopping at the first failing step. Every message box shown and everything
// that came up unscripted is reported; so are the failing step and, at the end,
// every answer left unused. A message box with the error icon during a step
// fails it. True when every step ran and every answer was used.
UI_API bool run_script(const script_file &file, const script_hooks &hooks);

// A line for the report of the script file that runs (through its report
// hook); nothing when none runs. For what a step computes that the user of a
// script should see.
UI_API void script_report(const std::string &line);

// The command of the menu path in the menu bar, 0 when there is none.
UI_API int find_menu_path(const menu &bar, const std::string &path);

} // namespace ui
