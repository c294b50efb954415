/*
 * Holds the state of one dialog control: its text, list items, selection, check state and position
 * in a range. Setters store the new state first and then call changed(), which hands the control
 * to its owner dialog if it has one, so the owner sees finished values. List calls keep the items,
 * the current selection and the caret in step, with LB_ERR (-1) standing for no selection. Data
 * exchange and list filling build on the same public calls, so their changes are reported in the
 * same way.
 */
#include "ui/control.h"
#include "ui/dialog.h"

#include "api/log.h"
#include "api/string_utils.h"
#include "dispatch_properties.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

namespace ui {

namespace {


// An empty prefix matches any text. The casts matter because std::tolower is undefined for
// negative char values.
bool starts_with_nocase(const std::string &s, const std::string &prefix) {
    if (prefix.size() > s.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool is_list(control_kind k) {
    return k == control_kind::combo_box || k == control_kind::list_box;
}

} // namespace

control::control(dialog *owner, const control_template &t)
    : owner_(owner), kind_(t.kind), id_(t.id), styles_(t.styles), label_(t.label), group_(t.group),
      text_(t.text), enabled_(!(t.styles & style::disabled)), visible_(!(t.styles & style::hidden)),
      fixed_font_((t.styles & style::fixed_font) != 0) {}

control::~control() = default;

// A control may live without an owner; its state then changes with nobody told.
void control::changed() {
    if (owner_)
        owner_->control_changed(*this);
}

// Without the drop_down style a combo box has no text of its own: the selected item supplies it,
// or an empty string when none is selected.
std::string control::text() const {
    if (kind_ == control_kind::combo_box && !has_style(style::drop_down))
        return item_text(cur_sel_);
    return text_;
}

void control::set_text(const std::string &text) {
    if (kind_ == control_kind::combo_box && !has_style(style::drop_down)) {
        // A drop list shows only its items.
        int i = find_string_exact(-1, text);
        // An unknown text gives -1 here and so clears the selection.
        if (i != cur_sel_) {
            cur_sel_ = i;
            changed();
        }
        return;
    }
    if (text == text_)
        return;
    text_ = text;
    changed();
    // Sent for edit controls only, and after text_ is stored, so a handler that reads the control
    // gets the new text. Setting the same text again returned earlier, which also stops a handler
    // that writes back an equal text from looping.
    if (kind_ == control_kind::edit && owner_)
        owner_->notify(event::change, id_);
}

// Negative limits become 0. Text already held is not shortened here.
void control::limit_text(int max_chars) {
    limit_ = max_chars < 0 ? 0 : max_chars;
    changed();
}

void control::enable(bool on) {
    if (enabled_ == on)
        return;
    enabled_ = on;
    request_paint();
    changed();
}

void control::show(bool on) {
    if (visible_ == on)
        return;
    visible_ = on;
    // Hiding asks for no paint of this control; the owner still hears of it through changed().
    if (on)
        request_paint();
    changed();
}

void control::set_check(int state) {
    if (check_ == state)
        return;
    check_ = state;
    changed();
}

// The caller must pass an index from 0 to the item count. A selection at or after that place moves
// along with its item: with item 2 selected, inserting at 1 makes it 3.
int control::insert_at(int index, const std::string &s) {
    items_.insert(items_.begin() + index, item{s, 0, false});
    if (cur_sel_ >= index)
        ++cur_sel_;
    changed();
    return index;
}

int control::add_string(const std::string &s) {
    if (!is_list(kind_))
        return LB_ERR;
    int index = int(items_.size());
    // Items are ordered without regard to case, and equal ones go after those already there. The
    // binary search relies on the list being in that order; insert_string puts items where it is
    // told and can break it.
    if (has_style(style::sort)) {
        std::string key = ascii_lower(s);
        auto at = std::upper_bound(
            items_.begin(), items_.end(), key,
            [](const std::string &k, const item &it) { return k < ascii_lower(it.text); });
        index = int(at - items_.begin());
    }
    return insert_at(index, s);
}

// A negative index appends. The sort style is not consulted.
int control::insert_string(int index, const std::string &s) {
    if (!is_list(kind_) || index > int(items_.size()))
        return LB_ERR;
    return insert_at(index < 0 ? int(items_.size()) : index, s);
}

// Returns the number of items left. Deleting the selected item clears the selection, and deleting
// one before it shifts it down: selected 3, deleted 1, now 2.
int control::delete_string(int index) {
    if (index < 0 || index >= int(items_.size()))
        return LB_ERR;
    items_.erase(items_.begin() + index);
    if (cur_sel_ == index)
        cur_sel_ = LB_ERR;
    else if (cur_sel_ > index)
        --cur_sel_;
    // The caret may have stood on the removed last item; it moves to the new last one, or to 0 in
    // an empty list.
    if (caret_ >= int(items_.size()))
        caret_ = items_.empty() ? 0 : int(items_.size()) - 1;
    changed();
    return int(items_.size());
}

void control::reset_content() {
    items_.clear();
    cur_sel_ = LB_ERR;
    caret_ = 0;
    top_ = 0;
    if (kind_ == control_kind::combo_box)
        text_.clear();
    changed();
}

std::string control::item_text(int index) const {
    if (index < 0 || index >= int(items_.size()))
        return {};
    return items_[index].text;
}

int control::item_text_length(int index) const {
    if (index < 0 || index >= int(items_.size()))
        return LB_ERR;
    return int(items_[index].text.size());
}

void control::set_item_data(int index, std::intptr_t data) {
    if (index >= 0 && index < int(items_.size()))
        items_[index].data = data;
}

// LB_ERR for a bad index looks the same as stored data of -1.
std::intptr_t control::item_data(int index) const {
    if (index < 0 || index >= int(items_.size()))
        return LB_ERR;
    return items_[index].data;
}

// The search starts after start, wraps round and tries start itself last: with 4 items and start 1
// the order is 2, 3, 0, 1. A start outside the list begins at 0.
int control::find_string(int start, const std::string &prefix) const {
    int n = int(items_.size());
    if (n == 0)
        return LB_ERR;
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (starts_with_nocase(items_[i].text, prefix))
            return i;
    }
    return LB_ERR;
}

// Searches in the same wrapped order as find_string, but the whole text must match, case ignored.
int control::find_string_exact(int start, const std::string &text) const {
    int n = int(items_.size());
    if (n == 0)
        return LB_ERR;
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    std::string key = ascii_lower(text);
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (ascii_lower(items_[i].text) == key)
            return i;
    }
    return LB_ERR;
}

int control::select_string(int start, const std::string &prefix) {
    int i = find_string(start, prefix);
    if (i == LB_ERR)
        return LB_ERR;
    set_cur_sel(i);
    return i;
}

// Passing -1 clears the selection and also returns LB_ERR, so that result alone does not mean the
// call was refused.
int control::set_cur_sel(int index) {
    if (index >= int(items_.size()) || index < -1) {
        return LB_ERR;
    }
    cur_sel_ = index;
    if (index >= 0) {
        caret_ = index;
        if (kind_ == control_kind::combo_box)
            text_ = items_[index].text;
        // Choosing a current item in an extended list leaves it as the only selected one.
        if (has_style(style::extended)) {
            for (auto &it : items_)
                it.selected = false;
            items_[index].selected = true;
        }
    } else if (kind_ == control_kind::combo_box && !has_style(style::drop_down)) {
        // With the drop_down style the typed text stays when the selection is cleared.
        text_.clear();
    }
    changed();
    return index < 0 ? LB_ERR : index;
}

// Extended lists count the flags kept per item; others can have only the one item in cur_sel_.
int control::sel_count() const {
    if (!has_style(style::extended))
        return cur_sel_ < 0 ? 0 : 1;
    return int(
        std::count_if(items_.begin(), items_.end(), [](const item &i) { return i.selected; }));
}

std::vector<int> control::sel_items() const {
    std::vector<int> out;
    if (!has_style(style::extended)) {
        if (cur_sel_ >= 0)
            out.push_back(cur_sel_);
        return out;
    }
    for (int i = 0; i < int(items_.size()); ++i)
        if (items_[i].selected)
            out.push_back(i);
    return out;
}

bool control::is_selected(int index) const {
    if (index < 0 || index >= int(items_.size()))
        return false;
    return has_style(style::extended) ? items_[index].selected : cur_sel_ == index;
}

// For extended lists only. Index -1 sets or clears every item, and cur_sel_ is not touched.
int control::set_sel(int index, bool on) {
    if (!has_style(style::extended))
        return LB_ERR;
    if (index == -1) {
        for (auto &it : items_)
            it.selected = on;
    } else if (index < 0 || index >= int(items_.size())) {
        return LB_ERR;
    } else {
        items_[index].selected = on;
    }
    changed();
    return 0;
}

int control::set_caret_index(int index) {
    if (index < 0 || index >= int(items_.size()))
        return LB_ERR;
    caret_ = index;
    // Scrolls up to a caret above the first shown item; a caret further down leaves top_ alone.
    if (index < top_)
        top_ = index;
    changed();
    return 0;
}

void control::set_redraw(bool on) {
    if (redraw_ == on)
        return;
    redraw_ = on;
    // One report on switching back on lets the owner catch up with what changed meanwhile.
    if (on)
        changed();
}

void control::set_fixed_font(bool on) {
    fixed_font_ = on;
    changed();
}

// Adds the matching names of the current folder to the list, folders in brackets, and returns the
// index of the last item.
int control::dir(unsigned attributes, const std::string &pattern) {
    namespace fs = std::filesystem;
    if (!is_list(kind_))
        return LB_ERR;
    if (attributes & DDL_DRIVES) {
        // One file system root stands for the drives.
        add_string("[-/-]");
        if (attributes & DDL_EXCLUSIVE)
            return count() - 1;
    }
    std::error_code ec;
    fs::path folder = fs::current_path(ec);
    std::string pat = pattern.empty() ? std::string("*") : pattern;
    std::vector<std::string> files, folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // A separate error code, so that one unreadable entry does not end the listing;
        // is_directory then returns false and the entry is treated as a file.
        std::error_code ec2;
        bool is_dir = it->is_directory(ec2);
        // The pattern applies to files only, and DDL_EXCLUSIVE leaves ordinary files out.
        if (is_dir) {
            if (attributes & DDL_DIRECTORY)
                folders.push_back("[" + name + "]");
        } else if (!(attributes & DDL_EXCLUSIVE) &&
                   fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            files.push_back(name);
        }
    }
    // Names are gathered before they are added, so a listing that fails halfway puts none of them
    // in the list.
    if (ec) {
        get_log().set_level(3).write("Folder listing failed: ").write(folder.string());
        return LB_ERR;
    }
    // The directory iterator does not yield "..", so it is added by hand, except at the root,
    // which has no parent to go to.
    if ((attributes & DDL_DIRECTORY) && folder.has_parent_path() && folder != folder.root_path())
        folders.push_back("[..]");
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    // The earlier value is put back afterwards, so a caller who had switched redraw off finds it
    // still off.
    bool was = redraw_;
    redraw_ = false;
    for (const auto &f : folders)
        add_string(f);
    for (const auto &f : files)
        add_string(f);
    redraw_ = was;
    changed();
    return count() - 1;
}

// The bounds may come in either order, hence the min and max: with 10 to 0 a position of 15
// becomes 10.
void control::set_range(int lo, int hi) {
    min_ = lo;
    max_ = hi;
    int p = std::clamp(pos_, std::min(lo, hi), std::max(lo, hi));
    pos_ = p;
    request_paint();
    changed();
}

void control::set_pos(int p) {
    p = std::clamp(p, std::min(min_, max_), std::max(min_, max_));
    if (p == pos_)
        return;
    pos_ = p;
    request_paint();
    changed();
}

// Clamps like set_pos but asks for no paint and does not tell the owner.
void control::assign_pos(int p) {
    pos_ = std::clamp(p, std::min(min_, max_), std::max(min_, max_));
}

void control::set_tic_freq(int f) {
    tic_freq_ = f < 1 ? 1 : f;
    changed();
}

void control::move(const rect &r) {
    frame_ = r;
    changed();
}

} // namespace ui
