#pragma once

// The state of a file dialog while the user works in it, and what a name typed
// into it means: a file (absolute, relative to the folder shown, or from "~"),
// a folder to enter, a pattern to list by, or several quoted names. A backend
// shows it; every rule lives here.
#include "ui/common_dialogs.h"
#include "ui/export.h"

#include <string>
#include <vector>

namespace ui {

struct file_entry {
    std::string name; // without folder
    bool folder = false;
    bool operator==(const file_entry &) const = default;
};

class UI_API file_chooser {
  public:
    // The folder shown first (the current one when empty or missing) and the
    // name box's first text; a name with a wildcard lists by it.
    file_chooser(bool open, bool multi, std::vector<filter_entry> filters, int filter_index,
                 const std::string &folder, const std::string &name);

    bool open() const { return open_; }
    bool multi() const { return multi_; }
    // Absolute, composed with '/', no trailing '/' but for the root.
    const std::string &folder() const { return folder_; }
    const std::vector<filter_entry> &filters() const { return filters_; }
    int filter_index() const { return filter_index_; } // 1-based, 0 without filters
    // The type list's choice: the entries follow it; a typed pattern is dropped.
    void choose_filter(int index);
    // What the entries are listed by: a typed pattern, else the chosen type's.
    std::vector<std::string> patterns() const;

    // Sub-folders first, then the files that match, each by name without
    // regard to case; names starting with '.' are left out.
    const std::vector<file_entry> &entries() const { return entries_; }
    // Enters a folder (absolute, or relative to the one shown); false when it
    // cannot be read, and the folder shown stays.
    bool enter(const std::string &folder);
    bool up();

    const std::string &name_text() const { return name_; }
    void set_name_text(const std::string &text) { name_ = text; }
    // Rows of the list picked by the user: the name box shows the files among
    // them (quoted when several).
    void pick(const std::vector<int> &rows);

    struct outcome {
        enum kind { stay, entered, listed, accepted };
        kind what = stay;
        std::vector<std::string> paths; // accepted: absolute paths in order
    };
    // The name box's text submitted (Enter or the Open or Save button).
    outcome submit(const std::string &typed);
    // A row activated (double click): a folder is entered, a file accepted.
    outcome activate(int row);

    // The names in a typed text: several in double quotes, else the whole
    // text trimmed.
    static std::vector<std::string> split_names(const std::string &typed);
    // A typed name as a path: '\\' read as '/', "~" as the home folder, a
    // relative name taken in `folder`; the result composed lexically.
    static std::string resolve(const std::string &typed, const std::string &folder);

  private:
    void refresh();
    // A folder entered, or a file accepted.
    outcome take(const std::string &full, bool folder);

    bool open_, multi_;
    std::vector<filter_entry> filters_;
    int filter_index_;
    std::string folder_;
    std::string pattern_; // typed, e.g. "*.txt"; empty: the type's
    std::string name_;
    std::vector<file_entry> entries_;
};

} // namespace ui
