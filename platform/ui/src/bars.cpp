/*
 * Holds what a frame's tool bar and status bar show, and calls the frame's bars_changed when that
 * content changes. A tool bar is a row of command ids, with 0 for a place that is no button, and a
 * state kept at the same index for each. update() fills the states from a command route, the
 * getters hand them out, and a click goes back to the frame as a command. Status panes likewise
 * pair an id with a text.
 */
#include "ui/bars.h"
#include "ui/frame.h"

namespace ui {

tool_bar::tool_bar(frame_window &owner, const std::string &title, int id)
    : owner_(owner), title_(title), id_(id) {}

void tool_bar::set_title(const std::string &t) {
    title_ = t;
    owner_.bars_changed();
}

void tool_bar::set_buttons(const std::vector<int> &ids) {
    ids_ = ids;
    // Kept as long as ids_, since update() uses one index for both. Old states are dropped, so
    // update() has to run again to fill them.
    states_.assign(ids.size(), {});
    owner_.bars_changed();
}

int tool_bar::command_to_index(int id) const {
    // An id of 0 is never found, because several places may share it.
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id && id != 0)
            return int(i);
    return -1;
}

void tool_bar::set_pictures(const std::vector<icon_picture> &pictures) {
    pictures_ = pictures;
    owner_.bars_changed();
}

const icon_picture *tool_bar::picture(int index) const {
    if (index < 0 || index >= int(ids_.size()) || ids_[size_t(index)] == 0)
        return nullptr;
    // With ids 10, 0, 11 the button at index 2 has one button before it, so it takes the second
    // picture.
    int n = 0; // pictures count buttons only
    for (int i = 0; i < index; ++i)
        n += ids_[size_t(i)] != 0;
    return n < int(pictures_.size()) ? &pictures_[size_t(n)] : nullptr;
}

bool tool_bar::enabled(int index) const {
    // False also for an index outside the row.
    return index >= 0 && index < int(states_.size()) && states_[size_t(index)].enabled;
}

bool tool_bar::checked(int index) const {
    return index >= 0 && index < int(states_.size()) && states_[size_t(index)].checked;
}

std::string tool_bar::tooltip(int index) const {
    if (index < 0 || index >= int(ids_.size()))
        return {};
    return tooltip_of(ids_[size_t(index)]);
}

void tool_bar::update(cmd_target &route) {
    bool changed = false;
    for (size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == 0)
            continue;
        cmd_ui st = query_command_state(route, ids_[i]);
        // A command whose handler sets no check keeps the check mark it had.
        button_state s{st.enabled(), st.check_changed() ? st.checked() != 0 : states_[i].checked};
        if (s.enabled != states_[i].enabled || s.checked != states_[i].checked) {
            states_[i] = s;
            changed = true;
        }
    }
    // The frame is told once for the whole pass, and not at all when nothing differs, so frequent
    // updates cost no repaint.
    if (changed)
        owner_.bars_changed();
}

void tool_bar::show(bool on) {
    if (visible_ == on)
        return;
    visible_ = on;
    // Comes after visible_ is set, so that the layout is worked out with the new state.
    owner_.recalc_layout();
    owner_.bars_changed();
}

void tool_bar::user_click(int index) {
    // Uses the state from the last update(); clicks on disabled buttons or empty places are
    // dropped.
    if (index < 0 || index >= int(ids_.size()) || ids_[size_t(index)] == 0 || !enabled(index))
        return;
    owner_.user_command(ids_[size_t(index)]);
}

void tool_bar::user_hover(int index) {
    // Leaving the buttons gives 0, the same value as when no menu item is highlighted.
    int id = index >= 0 && index < int(ids_.size()) ? ids_[size_t(index)] : 0;
    owner_.on_menu_select(id);
}

status_bar::status_bar(frame_window &owner) : owner_(owner) {}

void status_bar::set_indicators(const std::vector<int> &ids) {
    panes_.clear();
    for (int id : ids)
        panes_.push_back({id, id == 0 ? load_string(AFX_IDS_IDLEMESSAGE) : std::string()});
    owner_.bars_changed();
}

int status_bar::id(int index) const {
    // The answer for a bad index is -1 because 0 is a valid pane id.
    return index >= 0 && index < count() ? panes_[size_t(index)].id : -1;
}

bool status_bar::set_pane_text(int index, const std::string &text) {
    if (index < 0 || index >= count())
        return false;
    // Setting the same text again still returns true, as the pane exists, but does not disturb the
    // frame.
    if (panes_[size_t(index)].text != text) {
        panes_[size_t(index)].text = text;
        owner_.bars_changed();
    }
    return true;
}

std::string status_bar::pane_text(int index) const {
    return index >= 0 && index < count() ? panes_[size_t(index)].text : std::string();
}

void status_bar::set_lock_keys(bool caps, bool num, bool scroll) {
    for (size_t i = 0; i < panes_.size(); ++i) {
        int id = panes_[i].id;
        bool on = id == ID_INDICATOR_CAPS   ? caps
                  : id == ID_INDICATOR_NUM  ? num
                  : id == ID_INDICATOR_SCRL ? scroll
                                            : false;
        // Without this test the panes that belong to no lock key would be emptied, since `on` is
        // false for them.
        if (id == ID_INDICATOR_CAPS || id == ID_INDICATOR_NUM || id == ID_INDICATOR_SCRL)
            set_pane_text(int(i), on ? load_string(id) : std::string());
    }
}

void status_bar::show(bool on) {
    if (visible_ == on)
        return;
    visible_ = on;
    owner_.recalc_layout();
    owner_.bars_changed();
}

} // namespace ui
