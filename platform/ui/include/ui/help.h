#pragma once

#include "ui/export.h"

#include <string>

namespace ui {

// A help request (F1, the help commands): the main frame's win_help with the
// context data (0x10000 + command id, 0x20000 + dialog id) and the help command;
// without a main frame it is logged.
UI_API void request_help(unsigned long data, unsigned command);

// Help pages live in "<help folder>/<help file stem>/<page>.html"; the folder is
// the program folder's "help" unless set.
UI_API void set_help_folder(const std::string &folder);
UI_API std::string help_folder();

// The page of a topic: "Pictra.chm::/html/default.htm" gives
// "<folder>/Pictra/default.html"; a topic without "::" is a page of help_file.
UI_API std::string help_page_path(const std::string &help_file, const std::string &topic);

// Opens a page with xdg-open, started by fork and exec with the path as its one
// argument (never through a shell). A missing page or a launcher that cannot
// start is logged; false then.
UI_API bool open_help_page(const std::string &path);
// help_page_path, then open_help_page.
UI_API bool show_help(const std::string &help_file, const std::string &topic);

} // namespace ui
