#pragma once

#include "ui/dialog_template.h"
#include "ui/export.h"
#include "ui/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class dialog;
struct dispatch_properties; // ui/dispatch_slider.h

// Results of the list operations.
constexpr int LB_ERR = -1;

// Attributes of the folder listings.
constexpr unsigned DDL_READWRITE = 0x0000;
constexpr unsigned DDL_DIRECTORY = 0x0010;
constexpr unsigned DDL_DRIVES = 0x4000;
constexpr unsigned DDL_EXCLUSIVE = 0x8000;

// The state of one control of a shown (or once shown) dialog. Changes made here are
// changes "from code": they fire no notification, except an edit's text that differs.
class UI_API control {
  public:
    control(dialog *owner, const control_template &t);
    ~control();

    control_kind kind() const { return kind_; }
    int id() const { return id_; }
    unsigned styles() const { return styles_; }
    bool has_style(unsigned s) const { return (styles_ & s) != 0; }
    const std::string &label() const { return label_; }
    int group() const { return group_; }

    // Text: an edit's content, a button's caption, a combo's edit text (drop-down) or
    // selected item (drop list). Setting an edit's text fires a change when it differs.
    std::string text() const;
    void set_text(const std::string &text);
    // Maximum length of an edit (0: none); the text is not cut.
    void limit_text(int max_chars);
    int limit() const { return limit_; }

    bool enabled() const { return enabled_; }
    void enable(bool on);
    bool visible() const { return visible_; }
    void show(bool on);

    // Check boxes and radio buttons: 0 unchecked, 1 checked.
    int check() const { return check_; }
    void set_check(int state);

    // Combo and list box items.
    int count() const { return int(items_.size()); }
    int add_string(const std::string &s);               // sorted position when sorted
    int insert_string(int index, const std::string &s); // -1: at the end; never sorted
    int delete_string(int index);                       // count left, or LB_ERR
    void reset_content();
    std::string item_text(int index) const; // empty for a bad index
    int item_text_length(int index) const;  // LB_ERR for a bad index
    void set_item_data(int index, std::intptr_t data);
    std::intptr_t item_data(int index) const;
    // Case-insensitive prefix search from the item after `start` over the whole list
    // (wrapping); -1 starts at the top. LB_ERR when none matches.
    int find_string(int start, const std::string &prefix) const;
    int find_string_exact(int start, const std::string &text) const;
    // Selects the item found by find_string; LB_ERR (and no change) when none.
    int select_string(int start, const std::string &prefix);
    int cur_sel() const { return cur_sel_; } // LB_ERR when none is selected
    int set_cur_sel(int index);              // -1 clears; LB_ERR for a bad index

    // Extended-selection list boxes.
    int sel_count() const;
    std::vector<int> sel_items() const; // ascending
    bool is_selected(int index) const;
    int set_sel(int index, bool on); // -1: every item
    int caret_index() const { return caret_; }
    int set_caret_index(int index);
    int top_index() const { return top_; }

    // Redraw off while filling a list; on again repaints it.
    void set_redraw(bool on);
    bool redraw() const { return redraw_; }
    void set_fixed_font(bool on);
    bool fixed_font() const { return fixed_font_; }

    // Folder listing into a list box (the folder listing of a dialog), adding the
    // files of the folder that match the pattern; with DDL_DIRECTORY also the
    // subfolders as "[name]" and the parent as "[..]"; DDL_EXCLUSIVE lists only
    // what the other attributes name. Returns the index of the last item or LB_ERR.
    int dir(unsigned attributes, const std::string &pattern);

    // Sliders.
    int range_min() const { return min_; }
    int range_max() const { return max_; }
    void set_range(int lo, int hi);
    int pos() const { return pos_; }
    void set_pos(int p); // clamped to the range
    int tic_freq() const { return tic_freq_; }
    void set_tic_freq(int f);

    // Dispatch sliders: the properties kept beside range and position (made at
    // the first use; ui/dispatch_slider.h reads and writes them).
    dispatch_properties &dispatch_state();

    // Layout in the dialog's client pixels.
    const rect &frame() const { return frame_; }
    void move(const rect &r);

    // A repaint is due (sliders notify their owner at every repaint).
    bool paint_pending() const { return paint_pending_; }
    void request_paint() { paint_pending_ = true; }
    void clear_paint() { paint_pending_ = false; }

    // For backends and the owning dialog: changes without notification.
    void assign_text(const std::string &text) { text_ = text; }
    void assign_pos(int p);
    void assign_sel(int index) { cur_sel_ = index; }

  private:
    void changed();
    int insert_at(int index, const std::string &s);

    struct item {
        std::string text;
        std::intptr_t data = 0;
        bool selected = false;
    };

    dialog *owner_;
    control_kind kind_;
    int id_;
    unsigned styles_;
    std::string label_;
    int group_;
    std::string text_;
    int limit_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    int check_ = 0;
    std::vector<item> items_;
    int cur_sel_ = LB_ERR;
    int caret_ = 0;
    int top_ = 0;
    bool redraw_ = true;
    bool fixed_font_ = false;
    int min_ = 0, max_ = 100, pos_ = 0, tic_freq_ = 1;
    rect frame_;
    bool paint_pending_ = false;
    std::unique_ptr<dispatch_properties> dispatch_;
};

} // namespace ui
