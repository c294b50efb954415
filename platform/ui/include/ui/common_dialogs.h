#pragma once

#include "ui/dialog.h"
#include "ui/export.h"
#include "ui/log_font.h"
#include "ui/types.h"

#include <string>
#include <vector>

namespace ui {

// Message box: MB_OK, MB_OKCANCEL, MB_YESNO or MB_YESNOCANCEL with an MB_ICON...
// flag; gives IDOK, IDCANCEL, IDYES or IDNO. The caption defaults to the program's
// name (ui::app_name()). Without an icon flag an OK box gets the exclamation mark
// and a Yes/No box the question mark.
UI_API int message_box(const std::string &text, unsigned type = MB_OK,
                       const std::string &caption = {}, window *owner = nullptr);

// File dialog options (combined with |).
constexpr unsigned OFN_READONLY = 0x1;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_NOCHANGEDIR = 0x8;
constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;
constexpr unsigned OFN_NOREADONLYRETURN = 0x8000;
constexpr unsigned OFN_EXPLORER = 0x80000;
constexpr unsigned OFN_ENABLESIZING = 0x800000;

// One entry of a file type list: the label shown and its patterns ("*.raw").
struct filter_entry {
    std::string label;
    std::vector<std::string> patterns;
    bool operator==(const filter_entry &) const = default;
};

// Parses "label|pattern;pattern|label|pattern||": label and pattern alternate; an
// empty label ends the list, a label without pattern is dropped. Patterns split at
// ';' with blanks trimmed. A malformed string gives the pairs it holds in order.
UI_API std::vector<filter_entry> parse_filter(const std::string &filter);
// Case-insensitive wildcard match of a file name (no folder) against "*.ext" and the like.
UI_API bool match_pattern(const std::string &name, const std::string &pattern);

// Open or Save As. Fill the members, run do_modal; IDOK gives the chosen full
// paths in order (several only with OFN_ALLOWMULTISELECT). Cancel (IDCANCEL)
// changes no member. Unless OFN_NOCHANGEDIR, OK makes the file's folder current.
class UI_API file_dialog {
  public:
    file_dialog(bool open, const std::string &default_ext = {}, const std::string &file_name = {},
                unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const std::string &filter = {}, window *owner = nullptr);

    int do_modal();

    std::string path_name() const { return paths.empty() ? std::string() : paths.front(); }
    std::string file_name() const; // name and extension of the first path
    std::string file_ext() const;  // extension of the first path, without the dot

    bool open;
    std::vector<filter_entry> filters;
    int filter_index = 1;     // 1-based; the type chosen comes back here
    std::string initial_name; // "*", "*.pk", a name, or a path
    std::string initial_dir;  // empty: the folder of initial_name, else the current one
    std::string title;        // empty: "Open" or "Save As"
    std::string default_ext;  // appended to a name without extension ("txt" or "*.txt")
    unsigned flags;
    window *owner;
    std::vector<std::string> paths;
};

// Colour chooser: the colour as red + 256 green + 65536 blue.
class UI_API color_dialog {
  public:
    explicit color_dialog(colorref initial = 0, window *owner = nullptr);
    int do_modal();
    colorref get_color() const { return color; }

    colorref color;
    window *owner;
};

// Font chooser (a dialog of the framework: face, size, weight, italic).
class UI_API font_dialog : public dialog {
  public:
    explicit font_dialog(const log_font &initial = {}, window *owner = nullptr);
    static const dialog_template &template_of();
    static constexpr int id_face = 1136, id_height = 1138, id_weight = 1139, id_italic = 1140;

    bool on_init_dialog() override;
    void do_data_exchange(data_exchange &dx) override;
    void on_ok() override;

    log_font font;
};

// Page setup (a dialog of the framework): margins in thousandths of an inch.
class UI_API page_setup_dialog : public dialog {
  public:
    explicit page_setup_dialog(window *owner = nullptr);
    static const dialog_template &template_of();
    static constexpr int id_left = 1155, id_top = 1156, id_right = 1157, id_bottom = 1158;

    void do_data_exchange(data_exchange &dx) override;

    rect margins; // left, top, right, bottom
    size paper{8268, 11693};
};

} // namespace ui
