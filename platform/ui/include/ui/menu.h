#pragma once

#include "ui/export.h"
#include "ui/types.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class window;

// Menu item flags (combined with |).
constexpr unsigned MF_BYCOMMAND = 0x0000;
constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_ENABLED = 0x0000;
constexpr unsigned MF_UNCHECKED = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_DISABLED = 0x0002;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_POPUP = 0x0010;
constexpr unsigned MF_BYPOSITION = 0x0400;
constexpr unsigned MF_SEPARATOR = 0x0800;

// track_popup_menu flags.
constexpr unsigned TPM_LEFTALIGN = 0x0000;
constexpr unsigned TPM_RIGHTBUTTON = 0x0002;
constexpr unsigned TPM_RETURNCMD = 0x0100;

// A menu built in code: items with "&" marking the mnemonic and "\t" before the
// key text ("&Open...\tCtrl+O"), separators and popups. Menu bars, popups and
// context menus are all menus; a change tells the window showing it.
class UI_API menu {
  public:
    struct item {
        std::string text;
        int id = 0;
        unsigned flags = 0; // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
        std::unique_ptr<menu> popup;
        bool separator() const { return (flags & MF_SEPARATOR) != 0; }
    };

    menu() = default;
    menu(const menu &) = delete;
    menu &operator=(const menu &) = delete;

    // Builders: a string item, a separator, a popup (owned from then on).
    menu &add(const std::string &text, int id);
    menu &separator();
    menu &popup(const std::string &text, std::unique_ptr<menu> sub);

    // Editing as the Parts do it at run time.
    bool append_menu(unsigned flags, int id = 0, const std::string &text = {});
    bool append_popup(const std::string &text, std::unique_ptr<menu> sub);
    // Inserts before the item at `position` (MF_BYPOSITION) or before the item with
    // that command (MF_BYCOMMAND); -1 or a position past the end appends.
    bool insert_menu(int position, unsigned flags, int id, const std::string &text);
    bool insert_popup(int position, const std::string &text, std::unique_ptr<menu> sub);
    bool remove_menu(int position_or_id, unsigned flags);
    bool modify_text(int position_or_id, unsigned flags, const std::string &text);

    int get_menu_item_count() const { return int(items_.size()); }
    int get_menu_item_id(int position) const; // -1 for a popup, 0 for a separator
    std::string get_menu_string(int position_or_id, unsigned flags = MF_BYPOSITION) const;
    // The item's text with every '&' removed ("&&" keeps one) and without key text.
    std::string plain_text(int position) const;
    menu *get_sub_menu(int position) const;
    // The first submenu whose item text equals `title` exactly; null when none.
    menu *find_submenu(const std::string &title) const;
    // The position of the top-level item whose text without '&' equals `plain`; -1.
    int find_plain(const std::string &plain) const;
    // The menu holding the command (this one or a submenu) and its position.
    menu *find_command(int id, int *position = nullptr);

    // States (the update handlers set them before a menu opens).
    unsigned enable_menu_item(int position_or_id, unsigned flags); // previous MF_GRAYED
    unsigned check_menu_item(int position_or_id, unsigned flags);  // previous MF_CHECKED
    unsigned get_menu_state(int position_or_id, unsigned flags) const;

    const std::vector<item> &items() const { return items_; }
    item *item_at(int position);

    // Shows it at a screen point; the chosen command goes to the owner's routing
    // (or comes back with TPM_RETURNCMD). 0 when nothing was chosen.
    int track_popup_menu(unsigned flags, point screen, window *owner);

    // Tells whoever shows this menu (or one of its submenus) about a change.
    void set_change_hook(std::function<void()> hook) { hook_ = std::move(hook); }
    void changed();

  private:
    int index_of(int position_or_id, unsigned flags) const;
    menu *parent_ = nullptr;
    std::vector<item> items_;
    std::function<void()> hook_;
};

// Text without '&' marks ("&&" stays one '&').
UI_API std::string strip_mnemonic(const std::string &text);

// Virtual key codes of the keyboard handlers and accelerators.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F6 = 0x75;
constexpr int VK_F10 = 0x79;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_APPS = 0x5D;

// Accelerator modifiers.
constexpr unsigned FVIRTKEY = 0x01;
constexpr unsigned FSHIFT = 0x04;
constexpr unsigned FCONTROL = 0x08;
constexpr unsigned FALT = 0x10;

// Key messages of pre_translate_message and the key handlers.
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_CHAR = 0x0102;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;

// A key as the framework delivers it: the virtual key (letters and digits are
// their upper-case ASCII codes) and the modifiers held (FSHIFT, FCONTROL, FALT).
struct msg {
    unsigned message = WM_KEYDOWN;
    int key = 0;
    unsigned modifiers = 0;
    window *target = nullptr;
    int repeat = 1;
};

// The state of Shift, Ctrl or Alt (VK_SHIFT, VK_CONTROL, VK_MENU) at the last key
// or mouse event: the high bit (0x8000) is set while the key is down.
UI_API short get_key_state(int vk);

// An accelerator table: keys with modifiers to commands.
class UI_API accel_table {
  public:
    struct entry {
        unsigned modifiers; // FSHIFT | FCONTROL | FALT
        int key;
        int command;
    };
    accel_table() = default;
    accel_table(std::initializer_list<entry> entries) : entries_(entries) {}
    void add(unsigned modifiers, int key, int command) {
        entries_.push_back({modifiers, key, command});
    }
    // The command of a key-down message, 0 when none.
    int translate(const msg &m) const;
    const std::vector<entry> &entries() const { return entries_; }

  private:
    std::vector<entry> entries_;
};

} // namespace ui
