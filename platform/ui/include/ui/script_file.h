#pragma once

// The text form of the headless script, so that a program can be driven from
// a file. One step a line; a line starting with '#' is a comment:
//   menu Top/Sub/Item        the command of a menu item (texts without '&', the
//                            key text and the "# " of a plug-in operation)
//   file PATH...             answers the next file dialog
//   folder PATH              answers the next folder chooser
//   dialog CAPTION           answers the next dialog of that caption with the
//     set ID TEXT            indented lines under it, which end with ok or
//     check ID 0|1           cancel (none: the dialog is accepted)
//     select ID ITEM
//     ok | cancel
//   answer yes|no|ok|cancel  answers the next message box
//   save PATH                writes the program's active image
// Relative paths are taken from the script's folder. Answers wait for the
// thing of their kind that the next menu steps bring up.
#include "ui/export.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class menu;
class script;

struct script_line {
    enum class verb { menu, file, folder, dialog, answer, save, set, check, select, ok, cancel };
    verb what = verb::menu;
    int number = 0;   // 1-based line number in the file
    std::string text; // the line without its indentation, for the reports
    std::string name; // menu path, caption, path, item or text
    std::vector<std::string> paths;
    int id = 0;                       // set, check, select: the control
    int value = 0;                    // check: 0 or 1; answer: the button (IDYES ...)
    std::vector<script_line> actions; // dialog: its indented lines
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
    // Each report line (default: stderr, after the program's name).
    std::function<void(const std::string &line)> report;
};

// Runs the steps in order on the main window with the headless backend,
// stopping at the first failing step. Every message box shown and everything
// that came up unscripted is reported; so are the failing step and, at the end,
// every answer left unused. A message box with the error icon during a step
// fails it. True when every step ran and every answer was used.
UI_API bool run_script(const script_file &file, const script_hooks &hooks);

// The command of the menu path in the menu bar, 0 when there is none.
UI_API int find_menu_path(const menu &bar, const std::string &path);

} // namespace ui
