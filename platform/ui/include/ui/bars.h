#pragma once

#include "ui/dc.h"
#include "ui/export.h"

#include <string>
#include <vector>

namespace ui {

class frame_window;
class cmd_target;

// Identifiers of the frame's bars.
constexpr int AFX_IDW_TOOLBAR = 0xE800;
constexpr int AFX_IDW_STATUS_BAR = 0xE801;

// A tool bar: buttons by command id (0 is a separator) in one fixed row of the
// frame. A button's tooltip is the text of its command's string after "\n", its
// prompt the text before. States come from the update handlers.
class UI_API tool_bar {
  public:
    tool_bar(frame_window &owner, const std::string &title, int id = AFX_IDW_TOOLBAR);

    const std::string &title() const { return title_; }
    void set_title(const std::string &t);
    int id() const { return id_; }

    void set_buttons(const std::vector<int> &ids);
    const std::vector<int> &buttons() const { return ids_; }
    int command_to_index(int id) const; // -1 when absent
    // Pictures of the buttons (not separators) in order, as a bitmap strip gives them.
    void set_pictures(const std::vector<icon_picture> &pictures);
    const icon_picture *picture(int index) const;

    bool enabled(int index) const;
    bool checked(int index) const;
    std::string tooltip(int index) const;
    // Takes every button's state from the route's update handlers.
    void update(cmd_target &route);

    bool visible() const { return visible_; }
    void show(bool on);

    // The user's input (backends and tests).
    void user_click(int index);
    void user_hover(int index); // -1: the pointer left the bar

  private:
    struct button_state {
        bool enabled = true;
        bool checked = false;
    };
    frame_window &owner_;
    std::string title_;
    int id_;
    std::vector<int> ids_;
    std::vector<button_state> states_;
    std::vector<icon_picture> pictures_;
    bool visible_ = true;
};

// The status bar: a message pane (id 0) and indicator panes (CAP, NUM, SCRL)
// that show their text while the lock key is on.
class UI_API status_bar {
  public:
    explicit status_bar(frame_window &owner);

    void set_indicators(const std::vector<int> &ids);
    int count() const { return int(panes_.size()); }
    int id(int index) const;
    bool set_pane_text(int index, const std::string &text);
    std::string pane_text(int index) const;
    // The lock keys as the keyboard has them now.
    void set_lock_keys(bool caps, bool num, bool scroll);

    bool visible() const { return visible_; }
    void show(bool on);

  private:
    struct pane {
        int id;
        std::string text;
    };
    frame_window &owner_;
    std::vector<pane> panes_;
    bool visible_ = true;
};

} // namespace ui
