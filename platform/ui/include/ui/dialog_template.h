#pragma once

#include "ui/export.h"

#include <string>
#include <vector>

namespace ui {

enum class control_kind {
    static_text,
    edit,
    button,
    check_box,
    radio,
    group_box,
    combo_box,
    list_box,
    picture,
    slider,
    dispatch_slider, // vertical, with a dispatch interface (ui/dispatch_slider.h)
};

// Control styles (combined with |).
namespace style {
constexpr unsigned disabled = 1u << 0;  // created disabled
constexpr unsigned hidden = 1u << 1;    // created invisible
constexpr unsigned group = 1u << 2;     // starts a new radio group
constexpr unsigned number = 1u << 3;    // edit: digits only
constexpr unsigned read_only = 1u << 4; // edit: no typing
constexpr unsigned multiline = 1u << 5; // edit
constexpr unsigned sort = 1u << 6;      // combo and list box: items kept sorted
constexpr unsigned drop_down = 1u << 7; // combo: editable text above the list
constexpr unsigned drop_list = 1u << 8; // combo: choice from the list only
constexpr unsigned extended = 1u << 9;  // list box: extended (multiple) selection
constexpr unsigned default_button = 1u << 10;
constexpr unsigned vertical = 1u << 11;      // slider
constexpr unsigned auto_ticks = 1u << 12;    // slider
constexpr unsigned beside = 1u << 13;        // layout: right of the previous control, same row
constexpr unsigned in_button_row = 1u << 14; // layout: in the bottom button row
constexpr unsigned fixed_font = 1u << 15;    // list box: fixed-pitch font
constexpr unsigned owner_draw = 1u << 16;    // button: drawn by the dialog's draw handler
constexpr unsigned simple = 1u << 17;        // combo (with drop_down): list always shown
} // namespace style

// One control of a dialog template. `label` is the static text laid out to the left
// of an edit, combo, list or slider (empty: none); `text` is the control's own text
// (a button's or check box's caption, a static's text, an edit's initial text).
// `group` is the id of the group box the control sits in (0: none).
struct control_template {
    control_kind kind = control_kind::static_text;
    int id = -1;
    std::string text;
    unsigned styles = 0;
    int group = 0;
    std::string label;
    int width = 0;  // layout hint in pixels (0: by kind)
    int height = 0; // layout hint in pixels (0: by kind)
    int x = -1;     // fixed place in client pixels (-1: laid out in rows); the rows
    int y = -1;     // then start right of the fixed controls
};

// A dialog as its class declares it, kept by the module owning the class.
// Captions are used as they stand (trailing blanks kept).
struct dialog_template {
    int id = 0;
    std::string caption;
    std::string font = "MS Sans Serif";
    int font_size = 8;
    std::vector<control_template> controls;

    const control_template *find(int control_id) const {
        for (const auto &c : controls)
            if (c.id == control_id)
                return &c;
        return nullptr;
    }
};

// A copy of every template a dialog of this process was made from (shown or
// not), one per id and caption, in that order: what the program and the
// plug-ins it loaded have made so far.
UI_API std::vector<dialog_template> made_templates();

// Shorthands for templates written as tables.
UI_API control_template static_text(int id, std::string text, int group = 0, unsigned styles = 0);
UI_API control_template edit(int id, std::string label, int group = 0, unsigned styles = 0);
UI_API control_template button(int id, std::string text, int group = 0, unsigned styles = 0);
UI_API control_template check_box(int id, std::string text, int group = 0, unsigned styles = 0);
UI_API control_template radio(int id, std::string text, int group = 0, unsigned styles = 0);
UI_API control_template group_box(int id, std::string text, unsigned styles = 0);
UI_API control_template combo_box(int id, std::string label, int group = 0,
                                  unsigned styles = style::drop_down);
UI_API control_template list_box(int id, std::string label, int group = 0, unsigned styles = 0);
UI_API control_template picture(int id, int group = 0, unsigned styles = 0);
UI_API control_template slider(int id, std::string label, int group = 0, unsigned styles = 0);
UI_API control_template dispatch_slider(int id, std::string label = {}, int group = 0,
                                        unsigned styles = 0);
// The usual OK (default) and Cancel buttons.
UI_API control_template ok_button();
UI_API control_template cancel_button();

} // namespace ui
